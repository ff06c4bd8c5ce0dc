// The recent projects list of the main window's menu, kept in the global settings.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class RecentProjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearRecentProjects(Global());
        Global().SetSetting("DefaultPath", "");
    }

    void TearDown() override { ClearRecentProjects(Global()); }
};

TEST_F(RecentProjectsTest, NewestFirstOnceEachAtMostEight)
{
    const std::string dir = FreshDir("recent");
    for (int i = 1; i <= 10; ++i)
        AddRecentProject(Global(), dir + "/p" + std::to_string(i) + ".tmb");
    std::vector<std::string> list = RecentProjects(Global());
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front(), dir + "/p10.tmb");
    EXPECT_EQ(list.back(), dir + "/p3.tmb");

    // The same file under another spelling moves to the front instead of coming twice.
    AddRecentProject(Global(), dir + "/sub/../p5.tmb");
    list = RecentProjects(Global());
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front(), dir + "/p5.tmb");
    EXPECT_EQ(std::count(list.begin(), list.end(), dir + "/p5.tmb"), 1);
    EXPECT_EQ(list[1], dir + "/p10.tmb");

    RemoveRecentProject(Global(), dir + "/p10.tmb");
    list = RecentProjects(Global());
    EXPECT_EQ(list.size(), 7u);
    EXPECT_EQ(list[1], dir + "/p9.tmb");

    // A relative name is kept with its folder.
    AddRecentProject(Global(), "relative.tmb");
    EXPECT_TRUE(std::filesystem::path(RecentProjects(Global()).front()).is_absolute());
}

TEST_F(RecentProjectsTest, OpenStartsInTheFolderOfTheLastProject)
{
    EXPECT_EQ(OpenDialogFolder(Global()), "");
    Global().SetSetting("DefaultPath", "/srv/projects");
    EXPECT_EQ(OpenDialogFolder(Global()), "/srv/projects");

    const std::string dir = FreshDir("last-folder");
    AddRecentProject(Global(), dir + "/Riverside.tmb");
    EXPECT_EQ(OpenDialogFolder(Global()), dir);

    // A folder that is gone is no place to start.
    AddRecentProject(Global(), dir + "/gone/Old.tmb");
    EXPECT_EQ(OpenDialogFolder(Global()), "/srv/projects");
}

} // namespace

/*
 * Checks that the main window shows the translated caption as its title. A global gtest
 * environment creates one QApplication before any test runs and destroys it after all of them.
 */
#include "core/common/TumbralTranslate.h"
#include "ui/shell/ufrmTumbralMain.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// One application object for the whole UI test program (gtest_main provides main()).
class TQtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // These are static because QApplication keeps references to argc and argv for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "tumbral_ui_tests";
        static char* argv[] = {name, nullptr};
        // If an application already exists it is reused, m_app stays empty, and TearDown then
        // destroys nothing.
        if (!QApplication::instance())
            m_app = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

TEST(MainWindow, ShowsTheTranslatedTitle)
{
    ASSERT_EQ(Translate("frmTumbralMain.Caption"), "Tumbral");
    auto window = std::make_unique<TfrmTumbralMain>();
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Tumbral");
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

} // namespace

/*
 * Keeps the list of recent projects in the numbered global settings. Each change reads the list,
 * edits it in memory, and rewrites every slot through Store in one settings transaction. Names
 * that are added or removed are first made absolute and lexically normal, so two spellings of one
 * file match.
 */
#include "core/shell/uRecentProjects.h"

#include "core/shell/uGlobal.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string SettingName(int index)
{
    // Slots are numbered from 1, so index 0 is "RecentProject1".
    return "RecentProject" + std::to_string(index + 1);
}

// One spelling per file, so that the same project is listed once.
std::string Normalized(const std::string& fileName)
{
    std::error_code ec;
    // When the absolute path cannot be formed, the name is used exactly as given.
    fs::path path = fs::absolute(fs::path(fileName), ec);
    if (ec)
        return fileName;
    return path.lexically_normal().string();
}

void Store(TGlobal& global, const std::vector<std::string>& list)
{
    global.BeginSettings();
    try {
        // Every slot is written. Slots past the end of the list are set empty, which drops the
        // entries that were cut from the list.
        for (int i = 0; i < kRecentProjectCount; ++i)
            global.SetSetting(SettingName(i),
                              i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)]
                                                                : std::string());
    } catch (...) {
        // The transaction is closed before the error goes on, as in the locksmith settings.
        global.CommitSettings();
        throw;
    }
    global.CommitSettings();
}

} // namespace

std::vector<std::string> RecentProjects(TGlobal& global)
{
    std::vector<std::string> list;
    for (int i = 0; i < kRecentProjectCount; ++i) {
        std::string name = global.GetSetting(SettingName(i));
        // Empty slots and repeated names are skipped. The stored texts are compared as stored,
        // without normalizing them again.
        if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(std::move(name));
    }
    return list;
}

void AddRecentProject(TGlobal& global, const std::string& fileName)
{
    if (fileName.empty())
        return;
    const std::string name = Normalized(fileName);
    std::vector<std::string> list = RecentProjects(global);
    // Older copies of the same path are removed before it is put in front, so a project reopened
    // from slot 5 moves to slot 1 with no duplicate.
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    list.insert(list.begin(), name);
    // When a ninth name is added, the oldest one falls off the end.
    if (list.size() > static_cast<size_t>(kRecentProjectCount))
        list.resize(static_cast<size_t>(kRecentProjectCount));
    Store(global, list);
}

void RemoveRecentProject(TGlobal& global, const std::string& fileName)
{
    const std::string name = Normalized(fileName);
    std::vector<std::string> list = RecentProjects(global);
    const auto end = std::remove(list.begin(), list.end(), name);
    // When the file is not in the list, nothing is rewritten.
    if (end == list.end())
        return;
    list.erase(end, list.end());
    Store(global, list);
}

void ClearRecentProjects(TGlobal& global)
{
    Store(global, {});
}

std::string OpenDialogFolder(TGlobal& global)
{
    const std::vector<std::string> list = RecentProjects(global);
    if (!list.empty()) {
        std::error_code ec;
        const fs::path folder = fs::path(list.front()).parent_path();
        // The error_code form of is_directory returns false on failure instead of throwing, so a
        // missing or unreadable folder falls back to "DefaultPath".
        if (!folder.empty() && fs::is_directory(folder, ec))
            return folder.string();
    }
    return global.GetSetting("DefaultPath");
}

#pragma once

#include <string>
#include <vector>

class TGlobal;

// The projects last opened or saved, newest first, at most kRecentProjectCount of them, kept in
// the global settings "RecentProject1" to "RecentProject8" as absolute paths.
constexpr int kRecentProjectCount = 8;

std::vector<std::string> RecentProjects(TGlobal& global);
// Puts a project first (once: an older entry of the same file goes).
void AddRecentProject(TGlobal& global, const std::string& fileName);
void RemoveRecentProject(TGlobal& global, const std::string& fileName);
void ClearRecentProjects(TGlobal& global);

// Where the Open dialog starts: the folder of the last project while it exists, else the setting
// "DefaultPath"; empty when neither is set.
std::string OpenDialogFolder(TGlobal& global);

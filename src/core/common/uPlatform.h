#pragma once

#include <string>

// The per-user configuration directory with a trailing "/": HOME, else TEMP, TMP, TMPDIR,
// else "/tmp/", followed by ".Tumbral/". Created (with missing parents) when asked to.
// Under a shared temporary folder the directory is made private (0700) and refused when it
// is a symbolic link or belongs to another user.
std::string GetConfigDir(bool create);

// The directory holding the running executable, with a trailing "/".
std::string GetProgramDir();

bool FileExists(const std::string& path);

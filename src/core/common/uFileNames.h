#pragma once

#include <string>

// Makes a suggested file name safe on every file system the users share projects on: removes
// ! # $ % & ( ) * / \ ^ ? @, the double quote and every byte outside ASCII (so a multi-byte
// UTF-8 character goes as a whole).
std::string CleanFileName(const std::string& name);

// The name a project is saved under when it has no file yet: the system number and name joined
// with "-", or just the one that is set; empty when both are empty.
std::string ProjectFileSuggestion(const std::string& systemNumber, const std::string& systemName);

// True when both names reach one existing file (the same device and inode, through links and
// other spellings of the path); false when either does not exist.
bool IsSameFile(const std::string& a, const std::string& b);

// True when the name can be the path of a file to write: not empty, not the in-memory name
// ":memory:" and not a name that ends in a folder ("dir/", ".", "..").
bool IsFileNameToWrite(const std::string& name);

// Writes the bytes to a fresh file beside the named one and renames it into place, so the
// target holds either its old or its new content. A symbolic link stays and its target is
// replaced. Throws std::system_error naming the file when it cannot be written.
void WriteFileReplacing(const std::string& name, const std::string& bytes);

#pragma once

#include <string>

// What is wrong with the file itself, in words: it is missing, a folder, unreadable, empty or no
// database at all. Empty when it is a database (what is in it is the project file's business).
// Translated.
std::string ProjectFileProblem(const std::string& fileName);

// Why a file could not be opened as a project, in words a user understands: it is missing, a
// folder, unreadable, empty, no database at all or a database of another program. Looks at the
// file itself; when none of these applies, the lower layer's message without its
// "[Class.Operation](code)" prefix. Translated.
std::string OpenFailureReason(const std::string& fileName, const std::string& detail);

// A lower layer's message without the context prefix that names its class and call.
std::string WithoutContextPrefix(const std::string& message);

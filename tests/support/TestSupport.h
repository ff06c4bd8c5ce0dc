#pragma once

#include <string>

// Every test runs with HOME in a fresh temporary folder, so the global database and
// "Missing.txt" never touch a real home. The folder is removed at exit.
const std::string& TestHome();

// A fresh empty folder for one test's files (under the test home).
std::string FreshDir(const std::string& name);

// Runs a command, returns its exit code and fills its standard output and error.
int RunCommand(const std::string& command, std::string* out = nullptr, std::string* err = nullptr);

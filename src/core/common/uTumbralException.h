#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Formats a pattern that comes from data (a translated phrase): "%s", "%d" and similar take the
// next argument as text, "%%" is a percent sign. Missing arguments read as empty; anything the
// formatter does not understand is copied as it stands, so no pattern can crash the program.
std::string TumbralFormat(const std::string& pattern, const std::vector<std::string>& args);

// The program's own error kind: a phrase code and its arguments, translated when raised.
class TTumbralException : public std::runtime_error
{
public:
    explicit TTumbralException(const std::string& code, std::vector<std::string> args = {});

    const std::string& Code() const { return m_code; }

    const std::vector<std::string>& Args() const { return m_args; }

private:
    std::string m_code;
    std::vector<std::string> m_args;
};

// Raised to end a long operation silently (a cancelled generation). Never shown.
class TAbortException : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

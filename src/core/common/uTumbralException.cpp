#include "common/uTumbralException.h"

#include "shell/TumbralTranslate.h"

#include <cctype>

std::string TumbralFormat(const std::string& pattern, const std::vector<std::string>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[index:][-][width][.precision]conversion
        size_t j = i + 1;
        while (j < pattern.size() && (std::isdigit(static_cast<unsigned char>(pattern[j])) ||
                                      pattern[j] == '-' || pattern[j] == '.' || pattern[j] == ':'))
            ++j;
        if (j < pattern.size() && std::string_view("sdugfexSDUGFEX").find(pattern[j]) !=
                                      std::string_view::npos) {
            if (next < args.size())
                out += args[next];
            ++next;
            i = j;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

std::string Translated(const std::string& code)
{
    std::string text = TumbralTranslator().Translate(code);
    return text.empty() ? code : text;
}

} // namespace

TTumbralException::TTumbralException(const std::string& code, std::vector<std::string> args)
    : std::runtime_error(TumbralFormat(Translated(code), args))
    , m_code(code)
    , m_args(std::move(args))
{
}

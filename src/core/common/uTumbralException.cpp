/*
 * Builds exception messages by translating a message code and filling its placeholders with string
 * arguments.
 */
#include "core/common/uTumbralException.h"

#include "core/common/TumbralTranslate.h"

#include <algorithm>
#include <cctype>
#include <string_view>

// Every conversion letter takes its argument text as it is; flags, width and precision are
// skipped, not applied. A missing argument adds nothing but still advances the count. Example:
// "%1:s %s %0:s" with a, b, c gives "b c a".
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
        // %[index:][-][width][.precision]conversion; an index picks the argument and the
        // following ones continue from it.
        size_t j = i + 1;
        size_t indexEnd = j;
        while (indexEnd < pattern.size()
               && std::isdigit(static_cast<unsigned char>(pattern[indexEnd])))
            ++indexEnd;
        size_t argIndex = next;
        if (indexEnd > j && indexEnd < pattern.size() && pattern[indexEnd] == ':') {
            // Reading at most six digits keeps stoul within range for overlong indexes.
            argIndex = std::stoul(pattern.substr(j, std::min<size_t>(indexEnd - j, 6)));
            j = indexEnd + 1;
        }
        while (j < pattern.size()
               && (std::isdigit(static_cast<unsigned char>(pattern[j])) || pattern[j] == '-'
                   || pattern[j] == '.'))
            ++j;
        if (j < pattern.size()
            && std::string_view("sdugfexSDUGFEX").find(pattern[j]) != std::string_view::npos) {
            if (argIndex < args.size())
                out += args[argIndex];
            next = argIndex + 1;
            i = j;
        } else {
            // An unknown conversion keeps the '%', and the characters after it are copied as plain
            // text. A trailing '%' is kept too.
            out += c;
        }
    }
    return out;
}

namespace {

std::string Translated(const std::string& code)
{
    std::string text = TumbralTranslator().Translate(code);
    // A code without a translation (empty text) is its own message.
    return text.empty() ? code : text;
}

} // namespace

// The base is built before the members, so args is formatted before it is moved into m_args.
TTumbralException::TTumbralException(const std::string& code, std::vector<std::string> args)
    : std::runtime_error(TumbralFormat(Translated(code), args))
    , m_code(code)
    , m_args(std::move(args))
{}

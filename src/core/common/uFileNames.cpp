#include "core/common/uFileNames.h"

#include <string_view>

std::string CleanFileName(const std::string& name)
{
    static constexpr std::string_view kRemoved = "!#$%&()*/\\^?@\"";
    std::string result;
    result.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || kRemoved.find(c) != std::string_view::npos)
            continue;
        result += c;
    }
    return result;
}

std::string ProjectFileSuggestion(const std::string& systemNumber, const std::string& systemName)
{
    if (systemNumber.empty())
        return systemName;
    if (systemName.empty())
        return systemNumber;
    return systemNumber + "-" + systemName;
}

/*
 * Reads a file's raw bytes and turns text into UTF-8. ReadFileBytes reports a missing path
 * separately from other failures. TextAsUtf8 drops a leading three-byte marker, keeps input that
 * IsValidUtf8 accepts, and otherwise decodes every byte as Windows-1252 through Windows1252ToUtf8.
 */
#include "core/io/uTextFile.h"

#include "core/common/uTumbralException.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
        // Lead bytes 0xC0, 0xC1 and above 0xF4 match no branch and are rejected. Only the second
        // byte has a narrowed range; the later bytes just need the 10xxxxxx form.
        if (b0 >= 0xC2 && b0 <= 0xDF)
            len = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            if (b0 == 0xE0)
                lo = 0xA0; // overlong
            else if (b0 == 0xED)
                hi = 0x9F; // surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            if (b0 == 0xF0)
                lo = 0x90; // overlong
            else if (b0 == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else
            return false;
        // A sequence cut off by the end of the input makes the whole text invalid.
        if (i + len > s.size())
            return false;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi)
            return false;
        for (size_t k = 2; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += len;
    }
    return true;
}

namespace {

void AppendUtf8(std::string& out, char32_t cp)
{
    // Three bytes at most are enough, because every value passed here is below 0x10000.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// 0x80 ... 0x9F of Windows-1252; 0xFFFD where the code page defines nothing.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Bytes from 0x80 upward take two or three bytes in UTF-8, so a little room is reserved beyond
    // the input size.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string TextAsUtf8(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Input valid as UTF-8 is returned unchanged; only invalid input is reread as Windows-1252.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

std::string ReadFileBytes(const std::string& path)
{
    struct stat st = {};
    // stat runs first so a missing path or directory component raises "File Not Found", while any
    // other failure raises the generic error.
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw TTumbralException("File Not Found", {path});
        throw TTumbralException("Failed to open file", {path});
    }
    // Directories are refused here, as the stream open alone may not fail for them.
    if (S_ISDIR(st.st_mode))
        throw TTumbralException("Failed to open file", {path});
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw TTumbralException("Failed to open file", {path});
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() is checked, because reaching the end of the file sets eof and fail, which are
    // expected after a full read.
    if (in.bad())
        throw TTumbralException("Failed to open file", {path});
    return bytes;
}

#pragma once

#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string Windows1252ToUtf8(std::string_view bytes);

// Text read from outside as UTF-8: kept when it is UTF-8, otherwise taken as Windows-1252
// (the one 8-bit code page the program's users write). A leading UTF-8 byte order mark is
// dropped.
std::string TextAsUtf8(std::string_view bytes);

// The whole file's bytes. Raises TTumbralException "File Not Found" when there is no such file
// and "Failed to open file" when it cannot be read (a folder, no permission), with the name.
std::string ReadFileBytes(const std::string& path);

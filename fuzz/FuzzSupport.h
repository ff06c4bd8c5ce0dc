#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TTumbralFile;
class TSystemType_GenericInline;

// The environment every fuzz target runs in: HOME in a fresh private folder (the per-user
// database and "Missing.txt" go there, never into a real home), the registries filled, the
// global object made, fixed random seeds and prompts that show nothing.
void FuzzSetUp();

// A folder of the fuzz run for files the target writes (inside the fuzz HOME).
const std::string& FuzzDir();

// The one project of the process, fresh in memory, of the generic in-line type.
TTumbralFile& FreshProject();
TSystemType_GenericInline& InlineType(TTumbralFile& file);

// Stops the run with a report: libFuzzer keeps the input that broke a rule the code promises.
[[noreturn]] void FuzzFail(const std::string& what);

#define FUZZ_CHECK(cond, what)                                                                     \
    do {                                                                                           \
        if (!(cond))                                                                               \
            FuzzFail(std::string(#cond) + ": " + (what));                                          \
    } while (0)

std::string InputText(const uint8_t* data, size_t size);
// The sections of an input made of several texts: they are separated by lines that hold only
// "%%". Always at least one section.
std::vector<std::string> Sections(const std::string& text);
// The lines of a text, split at LF (a CR stays part of its line).
std::vector<std::string> Lines(const std::string& text);

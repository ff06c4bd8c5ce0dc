#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSystemType;
class TTumbralFile;

// A count with its noun in the right number: the phrase code + ".One" for exactly one, else
// code + ".Other", each with "%s" for the number ("1 key", "2 keys"). Translated.
std::string TranslateCount(const std::string& code, int64_t count);

// The status bar's texts, translated.
// "16 keys, 12 cylinders"
std::string ProjectCountsText(int keys, int locks);
// After Code System: the keys and cylinders the coding covers (new or changed since the last
// release) and the time it took.
std::string CodedText(TTumbralFile& file, double seconds);
// After the phantom check: "No phantoms" or how many keys open cylinders they should not.
std::string PhantomStatusText(int keysWithPhantoms);

// The phantom check's findings, one line per key in key order: its number, its cuts and the
// cylinders it opens without being meant to ("K12 [135246] opens L3, L7").
std::vector<std::string> PhantomLines(TTumbralFile& file, TSystemType& type);

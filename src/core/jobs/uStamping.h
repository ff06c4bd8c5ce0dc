#pragma once

#include <string>
#include <vector>

class TTumbralFile;

// How instances made by jobs are stamped: "0" SYS-KEY-###, "1" SYS-###, "2" KEY-###.
enum class TStampingScheme
{
    SystemItemCounter = 0,
    SystemCounter = 1,
    ItemCounter = 2,
};

// The stored choice: "1" and "2" select the second and third scheme, anything else the first.
TStampingScheme ReadStampingScheme(const std::string& stored);
std::string StampingSchemeText(TStampingScheme scheme);

// The list items of the General page, in stored order.
std::vector<std::string> StampingItems(bool locks);

// Five example stampings joined with CR LF: the first five item numbers (or letter + position
// where there are fewer items) with counter 1, or counters 1 to 5 for the system-only scheme.
std::string StampingPreview(const std::string& systemNumber,
                            TStampingScheme scheme,
                            const std::vector<std::string>& itemNumbers,
                            char letter);

// The text a new instance's stamping starts with, before its counter: the system number and "-"
// (schemes 0 and 1, when the system number is not empty), then the item's number and "-"
// (schemes 0 and 2).
std::string StampingPrefix(TStampingScheme scheme,
                           const std::string& systemNumber,
                           const std::string& itemNumber);

// Natural stamping order: the text before the trailing run of digits compared byte by byte, then
// those digits as a number of any length (none counts as 0), then the whole text byte by byte, so
// "A-2" < "A-10" < "B-1" and "S12-1" < "S9-1".
bool NaturalStampingLess(const std::string& a, const std::string& b);

// The preview from the project's saved values ("SystemNumber", "KeyStamping"/"LockStamping")
// and its keys or locks in order.
std::string ProjectStampingPreview(TTumbralFile& file, bool locks);

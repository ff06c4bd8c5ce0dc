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

// The preview from the project's saved values ("SystemNumber", "KeyStamping"/"LockStamping")
// and its keys or locks in order.
std::string ProjectStampingPreview(TTumbralFile& file, bool locks);

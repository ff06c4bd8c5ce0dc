#pragma once

#include "core/common/TumbralTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class TTumbralFile;

// One release as its window shows and prints it: the keys and locks that this release froze
// (not its deletions), in their display order.
struct RReleaseContent
{
    int32_t Number = 0;
    std::string Date;  // "dd mmm yyyy"
    std::string Notes; // without surrounding blanks and control characters
    std::vector<RKey> Keys;
    std::vector<RLock> Locks;
};

// Reads release N of the open project; "Error_ReleaseNotFound" when it has none of that
// number.
RReleaseContent ReadReleaseContent(TTumbralFile& file, int32_t release);

#pragma once

#include "core/common/TumbralTypes.h"

#include <string>

class TTumbralFile;

// The entries of the lookup dialog that adds keys or locks to a job: the project's keys (locks)
// in display order, with releasedOnly only those frozen in a release, and with a search text only
// those whose number or description contains it (both compared in upper case). Each entry is
// "[number] description", or the number alone when there is no description, with the record's id.
AIDCaptions
JobLookupEntries(TTumbralFile& file, bool locks, bool releasedOnly, const std::string& search);

// The text in upper case: ASCII letters and the letters of Latin-1 and Latin Extended-A, as far
// as they have a single upper-case form; other characters stay as they are.
std::string UpperCaseText(const std::string& text);

#pragma once

#include "core/common/TumbralTypes.h"

#include <cstdint>
#include <string>

class TDataReaderWriter;
class TTumbralFile;

// The release window's CSV of what a release froze. Keys: number, description and the cuts as
// stored. Locks: number, description, the part number of the lock's hardware (empty without
// one), the system type's pin chart text and the part description. Rows in key (lock) order.
void WriteReleaseKeysCsv(const AKeys& keys, TDataReaderWriter& out);
void WriteReleaseLocksCsv(TTumbralFile& file, const ALocks& locks, TDataReaderWriter& out);

// Reads the release's keys or locks and writes them to a file, beside it and renamed into
// place; never onto the open project's file. "Error_NoSuchRelease" for a release that is not
// there.
void ExportReleaseCsv(TTumbralFile& file, int32_t release, bool locks, const std::string& path);

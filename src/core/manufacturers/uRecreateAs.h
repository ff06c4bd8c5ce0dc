#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TTumbralFile;

// Every preset of every registered system type (name, id), as the new-project dialog lists them:
// sorted by name, case ignored.
std::vector<std::pair<std::string, int64_t>> SystemTypePresetEntries();

// Starts the open project again under the preset's system type, keeping its keys, locks and
// matrix: it continues in memory without its file, loses its jobs, releases, cuts, pinnings and
// system type settings (one transaction), gets a new "UUID", the preset's type and settings and a
// valid top master key, and is loaded again. The preset is resolved first: "Invalid Preset" when
// the id names none (or a type this program lacks), with the project unchanged.
void RecreateProject(TTumbralFile& file, int64_t presetId);

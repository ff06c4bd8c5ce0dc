#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uCanvas.h"
#include "core/engine/uSystemType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTumbralFile;

// The key matrix without a display: which key and lock a grid cell shows, the texts and colours
// it is drawn with, and the edits a user makes in it. Line 0 of the grid is the header; rows
// are keys and columns locks, or the reverse when swapped.

int MatrixKeyPosition(bool swap, int col, int row);
int MatrixLockPosition(bool swap, int col, int row);
// The key or lock at a cell (null on the header line of the other kind and outside the lists).
PKey MatrixKeyAt(const TTumbralFile& file, bool swap, int col, int row);
PLock MatrixLockAt(const TTumbralFile& file, bool swap, int col, int row);

// Header text: the number, or with descriptions the description ("[number]" when empty).
std::string
MatrixHeaderText(const std::string& number, const std::string& description, bool showDescriptions);
// Header font colour by version: new or changed green, released black, typed by hand blue.
TColor MatrixHeaderColour(int64_t version);
// Light stripes on even columns and rows, everything darker in a released lock's line.
TColor MatrixCellBackground(int col, int row, int64_t lockVersion);
// The X of an assignment: black, or dark red-brown in a released lock.
TColor MatrixCrossColour(int64_t lockVersion);
constexpr TColor kMatrixConflictColour = RGBColor(0xFF, 0x00, 0x00);
constexpr TColor kMatrixSelectionColour = RGBColor(0x00, 0xA0, 0xA0);

// Which context menu items apply at a cell.
struct TMatrixMenuState
{
    bool InsertKey = true;
    bool InsertLock = true;
    bool DeleteKey = false;
    bool DeleteLock = false;
    bool UnlockLock = false;
    bool RevertLock = false;
};

using THasReleasedState = std::function<bool(const RLock& lock)>;

TMatrixMenuState MatrixMenuState(const TTumbralFile& file,
                                 bool swap,
                                 int col,
                                 int row,
                                 const THasReleasedState& hasReleasedState);

// Whether a key opens a lock, for many cells in a row: what the system type can work out once
// per lock or key is kept per instance (keep one for one paint; records must not change
// meanwhile).
class TMatrixOpenings
{
public:
    explicit TMatrixOpenings(TSystemType* type);
    bool Opens(const RKey* key, const RLock* lock);

private:
    std::unique_ptr<TOpeningsCache> m_cache;
};

// Flips one assignment and re-pins the lock; a released lock is left alone. True on a change.
bool ToggleMatrixAssignment(TTumbralFile& file, PKey key, PLock lock);

// Sets or clears a run of crossings in one row or column (from and to are grid cells). The run
// is assigned when some unreleased item of it is not yet assigned, else cleared; released items
// keep their state. A run over keys of a released lock changes nothing. True on a change.
bool ToggleMatrixRange(TTumbralFile& file,
                       bool swap,
                       PKey selectedKey,
                       PLock selectedLock,
                       int fromCol,
                       int fromRow,
                       int toCol,
                       int toRow);

// A header line dragged from grid line "from" to "to": moves the key or lock it shows.
void MoveMatrixLine(TTumbralFile& file, bool swap, bool column, int from, int to);

// Deletes a key with its links and re-pins the unreleased locks it opened.
void DeleteMatrixKey(TTumbralFile& file, PKey key);

// Cuts typed in the details panel (display order). Empty or valid cuts are stored (version 0
// when emptied, -1 when typed differently) and the key's locks re-pinned; invalid ones leave
// everything as it was.
enum class TTypedCutsResult
{
    Accepted,
    Invalid,
    Frozen, // the key is released: nothing may change
};
TTypedCutsResult ApplyTypedCuts(TTumbralFile& file, PKey key, const std::string& displayedText);

#pragma once

#include "core/common/uClock.h"

#include <cstdint>
#include <string>

// One row of the release list, with what the release changed: its key and lock rows, deletion
// markers included (as the releases page counts them).
struct RRelease
{
    int32_t release_id = 0;
    std::string release_date; // as stored: "yyyy-mm-dd HH:nn:ss"
    TDateTime date = 0;       // the same, read; 0 when the text is not a date
    std::string release_notes;
    int64_t key_count = 0;
    int64_t lock_count = 0;
};

// What a new release would take, as the create dialog shows it.
struct RReleaseCounts
{
    int64_t NewKeys = 0;
    int64_t AlteredKeys = 0;
    int64_t NewLocks = 0;
    int64_t RePinLocks = 0;
    int64_t BadKeys = 0;
    int64_t BadLocks = 0;

    // The dialog's rule: no record without cuts or pinning, and some key or lock to release.
    bool CanRelease() const
    {
        return BadKeys == 0 && BadLocks == 0 && NewKeys + AlteredKeys + NewLocks + RePinLocks > 0;
    }
};

// One difference between two states of a project (a release's, or the project now).
struct RReleaseChange
{
    enum TKind
    {
        rcKey,
        rcLock,
        rcLink
    };

    enum TChange
    {
        rcAdded,
        rcRemoved,
        rcChanged
    };

    TKind Kind = rcKey;
    TChange Change = rcAdded;
    std::string Number;     // the key's or lock's; a link's key
    std::string LockNumber; // a link's lock
};

// The release date in the fixed English form of the CLI and the files ("05 Mar 2024"); the stored
// text itself when it is not a date.
std::string ReleaseDateText(const RRelease& release);

#pragma once

#include "core/common/TumbralTypes.h"

// The frozen rule of released records for a user's edits. SetKeyLock itself stays the storage of
// links that bulk builds use; a user's link or unlink asks here first: a released lock keeps its
// keys until it is unlocked ("Error_LockReleased").
void CheckLinksEditable(const RLock* lock);

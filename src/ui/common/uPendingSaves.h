#pragma once

#include <functional>

// A debounced save was armed (a settings panel, the General page): there are edits that are not
// in the project yet. The main window offers Save at once (Save writes them first).
void NotifySavePending();
// Installs the one listener (an empty one removes it); returns the one it replaces.
std::function<void()> SetSavePendingHandler(std::function<void()> handler);

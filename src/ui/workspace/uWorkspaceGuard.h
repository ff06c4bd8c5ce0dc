#pragma once

#include <functional>

// Runs a command of a workspace control; an error is shown in a message box instead of
// travelling into the event loop.
void RunGuarded(const std::function<void()>& command);

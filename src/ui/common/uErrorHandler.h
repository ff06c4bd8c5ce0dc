#pragma once

#include <functional>
#include <string>

// What the desktop does with an error that reached the event loop: by default a modal error box
// titled Translate("Error_Title"). The main window installs its own while it lives.
using TErrorHandler = std::function<void(const std::string& message)>;

// Installs a handler (an empty one restores the default); returns the one it replaces.
TErrorHandler SetErrorHandler(TErrorHandler handler);
// Hands a message to the installed handler. Never throws.
void HandleError(const std::string& message);
// The default handler: the error box through the prompts seam.
void ShowErrorBox(const std::string& message);

// The one guard of the desktop program. Runs work and keeps every exception out of the caller
// (the event loop, a slot, the start-up): an aborted operation ends silently, any other error
// goes to HandleError. True when the work finished.
bool Guarded(const std::function<void()>& work);

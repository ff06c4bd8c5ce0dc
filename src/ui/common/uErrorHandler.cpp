/*
 * Keeps one process-wide error handler in a function-local static. SetErrorHandler swaps it, and
 * HandleError calls it, or the prompts' error box when it is empty. Guarded runs work and turns
 * anything it throws into a HandleError call or, for an abort, into silence.
 */
#include "ui/common/uErrorHandler.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"

#include <cstdio>

namespace {

TErrorHandler& InstalledHandler()
{
    static TErrorHandler handler;
    return handler;
}

} // namespace

TErrorHandler SetErrorHandler(TErrorHandler handler)
{
    // The old handler is moved out before the new one is stored, so a caller can hand it back
    // later to restore it.
    TErrorHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

void ShowErrorBox(const std::string& message)
{
    GlobalPrompts().Error(Translate("Error_Title"), message);
}

void HandleError(const std::string& message)
{
    // Whatever the handler or the box throws is caught below, so the message at least reaches
    // stderr.
    try {
        if (InstalledHandler())
            InstalledHandler()(message);
        else
            ShowErrorBox(message);
    } catch (const std::exception& e) {
        // Showing the error failed too; the terminal is all that is left.
        std::fprintf(stderr, "%s\n%s\n", message.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

bool Guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const TAbortException&) {
    } catch (const std::exception& e) {
        HandleError(e.what());
    } catch (...) {
        HandleError(Translate("Error_Unknown"));
    }
    // Reached after any caught exception, including TAbortException, which shows nothing.
    return false;
}

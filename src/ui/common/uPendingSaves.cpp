/*
 * Keeps one save-pending listener in a static: NotifySavePending calls it when set, and
 * SetSavePendingHandler swaps it.
 */
#include "ui/common/uPendingSaves.h"

namespace {

std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void NotifySavePending()
{
    if (Handler())
        Handler()();
}

std::function<void()> SetSavePendingHandler(std::function<void()> handler)
{
    std::function<void()> previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

/*
 * Keeps the process-wide prompts pointer and the notices that wait for real prompts. While the
 * default scripted prompts are current, PostNotice queues each notice. Installing non-null prompts
 * delivers the queue to them as warnings, in posting order, and empties it.
 */
#include "core/common/uPrompts.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

TScriptedPrompts& DefaultPrompts()
{
    static TScriptedPrompts prompts;
    return prompts;
}

TPrompts*& CurrentPrompts()
{
    static TPrompts* current = &DefaultPrompts();
    return current;
}

// Notices no installed prompts have taken yet.
struct TWaitingNotices
{
    std::vector<std::pair<std::string, std::string>> items;

    ~TWaitingNotices()
    {
        // Runs at static destruction, so notices that were never delivered reach stderr at exit.
        for (const auto& [title, text] : items)
            std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
};

TWaitingNotices& Waiting()
{
    static TWaitingNotices notices;
    return notices;
}

} // namespace

TPrompts& GlobalPrompts()
{
    return *CurrentPrompts();
}

void SetGlobalPrompts(TPrompts* prompts)
{
    // Null reinstates the default prompts, after which new notices queue again.
    CurrentPrompts() = prompts ? prompts : &DefaultPrompts();
    if (!prompts)
        return;
    auto waiting = std::move(Waiting().items);
    // A moved-from vector is valid but in an unspecified state; clearing it makes it empty for
    // later notices.
    Waiting().items.clear();
    for (const auto& [title, text] : waiting)
        prompts->Warning(title, text);
}

void PostNotice(const std::string& title, const std::string& text)
{
    if (CurrentPrompts() != &DefaultPrompts())
        CurrentPrompts()->Warning(title, text);
    else
        Waiting().items.emplace_back(title, text);
}

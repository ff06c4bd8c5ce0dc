#include "core/common/uPrompts.h"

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

} // namespace

TPrompts& GlobalPrompts()
{
    return *CurrentPrompts();
}

void SetGlobalPrompts(TPrompts* prompts)
{
    CurrentPrompts() = prompts ? prompts : &DefaultPrompts();
}

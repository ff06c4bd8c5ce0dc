/*
 * Runs a command, showing any std::exception it throws as an error prompt with its text.
 */
#include "ui/workspace/uWorkspaceGuard.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"

#include <exception>

void RunGuarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        GlobalPrompts().Error(Translate("Error_Title"), e.what());
    }
}

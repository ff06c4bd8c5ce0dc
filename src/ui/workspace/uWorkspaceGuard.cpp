#include "workspace/uWorkspaceGuard.h"

#include "common/uPrompts.h"
#include "shell/TumbralTranslate.h"

#include <exception>

void RunGuarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        GlobalPrompts().Error(Translate("Error_Title"), e.what());
    }
}

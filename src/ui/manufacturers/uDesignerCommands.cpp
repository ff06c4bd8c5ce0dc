#include "ui/manufacturers/uDesignerCommands.h"

TDesignerCommands DesignerCommands()
{
    // The designer and the recreate dialog are not built yet.
    return {};
}

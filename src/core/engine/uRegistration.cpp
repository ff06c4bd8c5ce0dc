#include "engine/uRegistration.h"

void RegisterBuiltIns()
{
    static bool done = false;
    if (done)
        return;
    done = true;
}

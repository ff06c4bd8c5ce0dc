#include "engine/uRegistration.h"

#include "engine/uNumbering.h"
#include "engine/uSystemType_GenericInline.h"
#include "engine/uWizards.h"

void RegisterBuiltIns()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // System types, in the order every list of them shows.
    RegisterGenericInline();
    RegisterNumberingSystems();
    RegisterWizards();
}

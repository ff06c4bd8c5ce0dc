#include "core/engine/uRegistration.h"

#include "core/engine/uNumbering.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/engine/uWizards.h"
#include "core/io/uFileFormats.h"
#include "core/manufacturers/uSystemType_InlineMakes.h"
#include "core/manufacturers/uSystemType_MCH_Matrix.h"

void RegisterBuiltIns()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // System types, in the order every list of them shows.
    RegisterGenericInline();
    // (the interchangeable-core types come here)
    RegisterMCHTypes();
    // (the composite Custom type comes here)
    RegisterInlineMakes();
    RegisterNumberingSystems();
    RegisterWizards();
    RegisterFileFormats();
}

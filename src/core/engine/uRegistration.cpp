/*
 * Registers every built-in system type, axis kind, numbering system, wizard and file format, once
 * per process and in a fixed order.
 */
#include "core/engine/uRegistration.h"

#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uSystemType_Custom.h"
#include "core/engine/ic/uSystemType_GenericIC.h"
#include "core/engine/uNumbering.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/engine/uWizards.h"
#include "core/io/uFileFormats.h"
#include "core/manufacturers/uSystemType_InlineMakes.h"
#include "core/manufacturers/uSystemType_MCH_Matrix.h"

void RegisterBuiltIns()
{
    // Later calls return at once, so nothing is registered twice. The flag is set before the calls
    // run.
    static bool done = false;
    if (done)
        return;
    done = true;
    // System types, in the order every list of them shows.
    RegisterGenericInline();
    RegisterGenericIC();
    RegisterMCHTypes();
    RegisterCustom();
    RegisterInlineMakes();
    RegisterAxisKinds();
    RegisterNumberingSystems();
    RegisterWizards();
    RegisterFileFormats();
}

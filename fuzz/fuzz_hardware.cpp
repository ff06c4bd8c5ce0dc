// The hardware catalogue text (clipboard, hardware groups, "hardware --apply").
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/storage/uTumbralFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TTumbralFile& file = FreshProject();
    try {
        file.ApplyHardwareText(InputText(data, size));
    } catch (const TTumbralException&) {
        // An empty part number stops the text; the lines before it stay applied.
    }
    // Whatever was applied travels as text to another project unchanged.
    const std::string text = file.HardwareText();
    for (int i = 0; i < file.HardwareCount(); ++i)
        FUZZ_CHECK(file.FindHardwareByPartNumber(file.HardwareAt(i)->part_number)
                       == file.HardwareAt(i),
                   "part " + file.HardwareAt(i)->part_number + " not found by its number");
    TTumbralFile& other = FreshProject();
    try {
        other.ApplyHardwareText(text);
    } catch (const TTumbralException& e) {
        FuzzFail(std::string("own text refused: ") + e.what());
    }
    FUZZ_CHECK(other.HardwareText() == text, "the text changed on its way to another project");
    return 0;
}

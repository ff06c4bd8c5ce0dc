// The project loader: the input's bytes as a project file, opened as the program opens a file
// (lock, copy into memory, upgrade, load of settings, hardware, keys, locks and links), then
// read by what shows a project, saved elsewhere and opened again.
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinDatabase.h"
#include "core/storage/uTumbralFile.h"

#include <cstdio>
#include <fstream>

namespace {

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        FuzzFail("cannot write " + path);
}

// SQLite's "database disk image is malformed".
bool IsDamage(const EMinDatabaseError& e)
{
    return std::string(e.what()).find("(11)") != std::string::npos;
}

// What the windows and the command-line tool read of an open project.
void ReadProject(TTumbralFile& file)
{
    TSystemType* type = file.GetSystemType();
    FUZZ_CHECK(type != nullptr, "an open project without a system type");
    (void)file.GetAllInfo();
    (void)file.HardwareText();
    for (PKey key : file.KeysByOrder()) {
        (void)type->ValidateKeyCuts(key->key_cuts);
        (void)type->KeyCutsDisplayText(key->key_cuts);
        (void)file.FindKey(key->key_id);
    }
    for (PLock lock : file.LocksByOrder()) {
        (void)type->GetPinningRows(lock);
        (void)type->PinningChartText(lock);
        (void)file.GetLockHardware(lock);
    }
    (void)type->FindKeysWithPhantoms();
    for (const auto& setting : type->Settings())
        (void)type->GetSetting(setting.Name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzDir() + "/project.tmb";
    const std::string copy = FuzzDir() + "/copy.tmb";
    WriteFile(path, data, size);
    std::remove(copy.c_str());
    TTumbralFile& file = Global().ProjectFile();
    try {
        file.OpenFile(path);
    } catch (const TTumbralException&) {
        return 0; // refused with a message the user understands
    } catch (const EMinDatabaseError&) {
        return 0; // not a database, or one SQLite cannot read
    }
    try {
        ReadProject(file);
        const int keys = file.KeyCount(), locks = file.LockCount(), links = file.KeyLockCount();
        // A project the program opened and saved opens again, with the same content.
        file.SaveAS(copy);
        file.OpenFile(copy);
        FUZZ_CHECK(file.KeyCount() == keys && file.LockCount() == locks
                       && file.KeyLockCount() == links,
                   "the copy holds other records");
        ReadProject(file);
    } catch (const EMinDatabaseError& e) {
        // Pages the load did not read may still be damaged: SQLite finds them when a later
        // read or the copy reaches them, and the command fails with its message.
        FUZZ_CHECK(IsDamage(e), std::string("after the open: ") + e.what());
    } catch (const std::exception& e) {
        FuzzFail(std::string("after the open: ") + e.what());
    }
    file.Close();
    return 0;
}

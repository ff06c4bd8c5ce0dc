// The backup reader of the other calculator: blocks, markers, JSON settings and the key
// hierarchy, then the whole import into a new project. Whatever the bytes, the import makes a
// whole project or leaves none open, and the hierarchy it makes follows the selected keys.
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uCutwiseImport.h"
#include "core/io/uImportKeys.h"
#include "core/io/uTextFile.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <exception>
#include <set>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = InputText(data, size);
    RCutwiseBackup backup;
    try {
        backup = ReadCutwiseBackup(TextAsUtf8(bytes));
    } catch (const TTumbralException&) {
        return 0; // a block too long
    }
    SelectCutwiseKeys(backup.Keys);
    size_t selected = 0;
    for (const auto& key : backup.Keys) {
        FUZZ_CHECK(key.KeyId != 0 && !key.Number.empty() && !key.Cuts.empty(), "a key kept");
        selected += key.Selected;
    }
    const std::vector<RImportRow> rows = CutwiseImportRows(backup.Keys);
    FUZZ_CHECK(rows.size() == selected, "rows of unselected keys");

    TTumbralFile& file = Global().ProjectFile();
    file.Close();
    try {
        ImportCutwiseText(bytes, file);
    } catch (const std::exception&) {
        FUZZ_CHECK(!file.IsOpen(), "a failed import left a project");
        return 0;
    }
    FUZZ_CHECK(file.IsOpen(), "no project after the import");
    FUZZ_CHECK(file.KeyCount() == static_cast<int>(rows.size()), "keys lost or added");
    std::set<std::string> numbers;
    for (const auto& row : rows)
        numbers.insert(row.KeyNumber);
    for (PKey key : file.KeysByOrder()) {
        FUZZ_CHECK(numbers.count(key->key_number) == 1, "a key of no row");
        FUZZ_CHECK(key->key_version == -1, "cuts not marked as given");
    }
    for (PLock lock : file.LocksByOrder())
        FUZZ_CHECK(file.FirstKeyLockOfLock(lock->lock_id) >= 0, "a lock no key operates");
    file.Close();
    return 0;
}

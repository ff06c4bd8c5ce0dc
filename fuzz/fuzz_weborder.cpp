// The web order reader: an order from a web shop, as any bytes. A read order keeps the rules the
// import relies on, and a small one is made into a project.
#include "FuzzSupport.h"
#include "core/common/uTumbralException.h"
#include "core/io/uTextFile.h"
#include "core/io/uWebOrderImport.h"
#include "core/storage/uTumbralFile.h"

#include <set>

// Called once by libFuzzer before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = InputText(data, size);
    RWebOrder order;
    try {
        // A TTumbralException here only means the input was refused, which is not a failure.
        order = ReadWebOrder(bytes, "order.json");
    } catch (const TTumbralException&) {
        return 0;
    }
    FUZZ_CHECK(IsValidUtf8(order.Text), "the kept order is no UTF-8");
    // Each list is checked on its own, so the same number may appear on a key and on a lock.
    for (const auto* items : {&order.Keys, &order.Locks}) {
        std::set<std::string> numbers;
        for (const RWebOrderItem& item : *items) {
            FUZZ_CHECK(!item.Number.empty(), "an empty number passed");
            FUZZ_CHECK(numbers.insert(item.Number).second, "a repeated number passed");
        }
    }
    // Orders with more than 200 items in all are not built, which keeps each input quick; for
    // example 150 keys plus 60 locks gives 210 and is skipped.
    if (order.Keys.size() + order.Locks.size() + order.Links.size() > 200)
        return 0;
    RPreset preset;
    try {
        preset = FindWebOrderPreset(order.PresetId);
    } catch (const TTumbralException&) {
        return 0;
    }
    TTumbralFile& file = FreshProject();
    try {
        BuildWebOrderProject(file, order, preset);
    } catch (const TTumbralException&) {
        // A build that fails must leave the project closed.
        FUZZ_CHECK(!file.IsOpen(), "a failed import left a project open");
        return 0;
    }
    // After a build, every key and lock must be in the project and the stored "JSON" info must
    // equal the order text that was read.
    FUZZ_CHECK(file.KeyCount() == static_cast<int>(order.Keys.size()), "keys lost");
    FUZZ_CHECK(file.LockCount() == static_cast<int>(order.Locks.size()), "locks lost");
    FUZZ_CHECK(file.GetInfo("JSON") == order.Text, "the order text changed");
    file.Close();
    return 0;
}

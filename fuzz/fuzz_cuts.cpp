// The in-line type's cut and pinning texts: key cuts, the master key and the cylinder order
// under the rules of a settings text, and lock pinnings as a file stores them.
//
// Input: sections separated by lines "%%": the settings text, then key cuts (one a line), then
// lock pinnings (one a line).
#include "FuzzSupport.h"
#include "core/common/uCanvas.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/storage/uMinDatabase.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>

namespace {

// Enough keys on one lock to reach every chamber's shear lines; more add nothing new.
constexpr size_t kMaxKeys = 40;

void CheckOrder(const TSystemType_GenericInline& type, const std::string& text)
{
    const size_t n = static_cast<size_t>(type.NumberPins);
    FUZZ_CHECK(type.CylinderOrder.size() == n && type.InverseOrder.size() == n, text);
    for (size_t p = 0; p < n; ++p)
        FUZZ_CHECK(type.CylinderOrder[p] < n && type.InverseOrder[type.CylinderOrder[p]] == p,
                   "order of \"" + text + "\" is no permutation");
}

void ReadPinning(TSystemType_GenericInline& type, const std::string& pinning)
{
    RLock lock;
    lock.lock_number = "P";
    lock.lock_pinning = pinning;
    APinningRows rows = type.GetPinningRows(&lock);
    for (const auto& row : rows)
        FUZZ_CHECK(row.Values.size() == rows[0].Values.size(), "ragged pin chart");
    (void)type.PinningChartText(&lock);
    TRecordingCanvas canvas;
    TRect rect{0, 0, 0, 0};
    (void)type.DrawLockPins(canvas, &lock, rect);
    THardwareCounter counter;
    type.AddLockToTotals(&lock, 1, counter);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> sections = Sections(InputText(data, size));
    TTumbralFile& file = FreshProject();
    TSystemType_GenericInline& type = InlineType(file);
    file.SetInfo("TSystemType_GenericInline", sections[0]);
    type.LoadSettings();

    std::vector<std::string> cuts = sections.size() > 1 ? Lines(sections[1]) : Lines({});
    if (cuts.size() > kMaxKeys)
        cuts.resize(kMaxKeys);
    const size_t n = static_cast<size_t>(type.NumberPins);

    // Each text alone: cuts read back to the very text, the rules and the picture.
    for (const std::string& text : cuts) {
        TCuts c = type.StringToCuts(text);
        FUZZ_CHECK(c.empty() || type.CutsToString(c) == text, "cuts of \"" + text + "\"");
        (void)type.ValidateKeyCuts(text);
        (void)type.KeyCutsDisplayText(text);
        RKey key;
        key.key_number = "K";
        key.key_cuts = text;
        TRecordingCanvas canvas;
        TRect rect{0, 0, 0, 0};
        (void)type.DrawKey(canvas, &key, rect);
    }

    // The keys on one lock, and a lock with none: the pinning follows the keys, every key
    // with cuts for all chambers opens its lock, and nothing opens the empty one.
    PLock shared = nullptr;
    PLock empty = nullptr;
    std::vector<PKey> keys;
    try {
        RLock l;
        l.lock_number = "L1";
        shared = file.InsertLock(l);
        l.lock_number = "L2";
        l.lock_order = 1;
        empty = file.InsertLock(l);
        for (size_t i = 0; i < cuts.size(); ++i) {
            RKey k;
            k.key_number = "K" + std::to_string(i);
            k.key_cuts = cuts[i];
            k.key_order = static_cast<int32_t>(i);
            PKey key = file.InsertKey(k);
            file.SetKeyLock(key->key_id, shared->lock_id, true);
            keys.push_back(key);
        }
    } catch (const TTumbralException& e) {
        FuzzFail(std::string("refused: ") + e.what());
    }
    type.RecalculateAllPinnings();
    FUZZ_CHECK(type.GetPinningRows(shared).empty()
                   || type.GetPinningRows(shared)[0].Values.size() == n,
               "pinning " + shared->lock_pinning);
    for (PKey key : keys) {
        TCuts c = type.StringToCuts(key->key_cuts);
        if (c.size() >= n)
            FUZZ_CHECK(type.KeyOpensLock(key, shared),
                       key->key_cuts + " on " + shared->lock_pinning);
        FUZZ_CHECK(!type.KeyOpensLock(key, empty), key->key_cuts + " opens " + empty->lock_pinning);
    }
    FUZZ_CHECK(type.FindKeysWithPhantoms() == 0, "a phantom without another lock to open");
    ReadPinning(type, shared->lock_pinning);

    // Pinnings as stored texts.
    if (sections.size() > 2)
        for (const std::string& pinning : Lines(sections[2]))
            ReadPinning(type, pinning);

    // Every text as a master key and as a cylinder order.
    for (const std::string& text : cuts) {
        std::string before = type.MasterKey;
        if (type.SetMasterKey(text)) {
            FUZZ_CHECK(type.MasterKeyValid() && type.CutsToString(type.TopMasterCuts) == text,
                       "master key " + text);
        } else {
            FUZZ_CHECK(type.TopMasterCuts.empty(), "invalid master key " + text + " kept cuts");
        }
        type.SetMasterKey(before);
        type.SetCylinderOrder(text);
        CheckOrder(type, text);
    }
    file.FlushPendingSaves();
    return 0;
}

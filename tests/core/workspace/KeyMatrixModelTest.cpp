/*
 * Tests the free functions behind the key/lock matrix: which key and lock a grid cell shows in
 * either orientation, toggling links over a dragged one-line range, the cached openings table,
 * colours, header texts, menu states and typed cuts. Each test builds keys and locks through the
 * engine fixture, calls one model function, and then checks the link table through IsKeyLock.
 * Where pinning matters, it also reads the locks table, so a change that only reached memory still
 * fails.
 */
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/storage/uMinSqlite3.h"
#include "core/workspace/uKeyMatrixModel.h"

#include <gtest/gtest.h>

namespace {

class KeyMatrixModel : public EngineTest
{
protected:
    // Six pins with symbols 0 to 9 give one digit per chamber, so the pinnings checked below have
    // six slash-separated fields.
    void SetUp() override
    {
        EngineTest::SetUp();
        type().SetNumberPins(6);
        type().SetCutSymbols("0123456789");
    }

    // Asks the file's link table rather than any field of the objects, so it sees what a toggle
    // really stored.
    bool Linked(PKey k, PLock l) const { return file().IsKeyLock(k->key_id, l->lock_id); }

    // The pinning the database holds (what was really written).
    std::string StoredPinning(const std::string& number)
    {
        auto q = file().Database().CreateQuery();
        q->SetSQL("select lock_pinning from locks where lock_number = '" + number + "'");
        q->Open();
        return q->Next() ? q->GetField(0).AsString() : "(none)";
    }
};

TEST_F(KeyMatrixModel, CellsMapToKeysAndLocksInBothOrientations)
{
    PKey k1 = AddKey("K1"), k2 = AddKey("K2");
    PLock l1 = AddLock("L1"), l2 = AddLock("L2"), l3 = AddLock("L3");

    // Unswapped, row 0 and column 0 are headers, rows 1.. are keys and columns 1.. are locks;
    // swapped, the two trade places. A cell past the last lock or key still yields the item of its
    // other line: column 4 of row 1 gives K1 but no lock, because only three locks exist.
    struct
    {
        bool swap;
        int col, row;
        PKey key;
        PLock lock;
    } cases[] = {
        {false, 0, 0, nullptr, nullptr},
        {false, 2, 1, k1, l2},
        {false, 3, 2, k2, l3},
        {false, 0, 2, k2, nullptr},
        {false, 1, 0, nullptr, l1},
        {false, 4, 1, k1, nullptr},
        {false, 1, 3, nullptr, l1},
        {true, 0, 0, nullptr, nullptr},
        {true, 1, 2, k1, l2},
        {true, 2, 3, k2, l3},
        {true, 2, 0, k2, nullptr},
        {true, 0, 1, nullptr, l1},
        {true, 3, 1, nullptr, l1},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(MatrixKeyAt(file(), c.swap, c.col, c.row), c.key)
            << c.swap << " " << c.col << "," << c.row;
        EXPECT_EQ(MatrixLockAt(file(), c.swap, c.col, c.row), c.lock)
            << c.swap << " " << c.col << "," << c.row;
    }
    // Moving a header line moves the item it shows, whatever the orientation.
    MoveMatrixLine(file(), false, false, 1, 2); // row: keys
    EXPECT_EQ(file().KeyByOrder(0), k2);
    MoveMatrixLine(file(), true, false, 3, 1); // swapped row: locks
    EXPECT_EQ(file().LockByOrder(0), l3);
}

TEST_F(KeyMatrixModel, RangeOverLocksAssignsOrClearsAndLeavesReleasedLocks)
{
    PKey key = AddKey("K1", "135246");
    std::vector<PLock> locks;
    for (int i = 1; i <= 5; ++i)
        locks.push_back(AddLock("L" + std::to_string(i)));
    // The range must neither link this lock nor change its version.
    locks[2]->lock_version = 3; // released, unassigned
    file().UpdateLock(*locks[2]);
    Link(key, locks[1]);

    // Columns 1..5 of row 1, dragged either way: one unassigned unreleased lock means assign.
    ASSERT_TRUE(ToggleMatrixRange(file(), false, key, nullptr, 5, 1, 1, 1));
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(Linked(key, locks[i])) << i;
        EXPECT_EQ(locks[i]->lock_pinning, "1/3/5/2/4/6") << i;
    }
    EXPECT_FALSE(Linked(key, locks[2]));
    EXPECT_EQ(locks[2]->lock_version, 3);
    EXPECT_EQ(StoredPinning("L4"), "1/3/5/2/4/6");

    // Now every unreleased lock is assigned: the same run clears them, the released one stays.
    file().SetKeyLock(key->key_id, locks[2]->lock_id, true);
    ASSERT_TRUE(ToggleMatrixRange(file(), false, key, nullptr, 1, 1, 5, 1));
    for (int i : {0, 1, 3, 4})
        EXPECT_FALSE(Linked(key, locks[i])) << i;
    EXPECT_TRUE(Linked(key, locks[2]));
    // A lock left with no key is stored with one ! per chamber.
    EXPECT_EQ(StoredPinning("L4"), "!/!/!/!/!/!");
}

TEST_F(KeyMatrixModel, RangeOverKeysNeverChangesAReleasedLock)
{
    PKey a = AddKey("A", "135246"), b = AddKey("B", "135247"), c = AddKey("C");
    PLock lock = AddLock("L1");
    // Swapped: rows are locks, columns keys; a run along row 1 goes over keys.
    ASSERT_TRUE(ToggleMatrixRange(file(), true, nullptr, lock, 1, 1, 3, 1));
    EXPECT_TRUE(Linked(a, lock) && Linked(b, lock) && Linked(c, lock));
    EXPECT_EQ(StoredPinning("L1"), "1/3/5/2/4/61");

    lock->lock_version = 2;
    file().UpdateLock(*lock);
    // Once the lock is released, both the range and the single-cell toggle return false and change
    // nothing.
    EXPECT_FALSE(ToggleMatrixRange(file(), true, nullptr, lock, 1, 1, 3, 1));
    EXPECT_TRUE(Linked(a, lock) && Linked(b, lock) && Linked(c, lock));
    EXPECT_EQ(lock->lock_version, 2);
    EXPECT_FALSE(ToggleMatrixAssignment(file(), a, lock));
    EXPECT_TRUE(Linked(a, lock));
}

TEST_F(KeyMatrixModel, RangesThatAreNotOneLineOrTouchHeadersChangeNothing)
{
    PKey key = AddKey("K1");
    for (int i = 1; i <= 5; ++i)
        AddLock("L" + std::to_string(i));

    struct
    {
        int fc, fr, tc, tr;
        PKey key;
    } cases[] = {
        {3, 2, 5, 4, key},     // neither one row nor one column
        {0, 1, 3, 1, key},     // from a header
        {1, 1, 9, 1, key},     // past the last lock
        {1, 1, 3, 1, nullptr}, // no fixed key
    };

    for (const auto& c : cases)
        EXPECT_FALSE(ToggleMatrixRange(file(), false, c.key, nullptr, c.fc, c.fr, c.tc, c.tr));
    EXPECT_EQ(file().KeyLockCount(), 0);
}

TEST_F(KeyMatrixModel, CachedOpeningsAgreeWithTheSystemType)
{
    PKey master = AddKey("M", "135246"), change = AddKey("C", "135247"),
         twin = AddKey("T", "135246"), blank = AddKey("B");
    PLock l1 = AddLock("L1"), l2 = AddLock("L2");
    for (PLock l : {l1, l2})
        Link(master, l);
    Link(change, l1);
    Link(blank, l2);
    type().UpdateLockPinning(l1, true);
    type().UpdateLockPinning(l2, true);

    TMatrixOpenings openings(&type());
    // The second pass repeats every query, so any answer that changes after its first lookup
    // fails.
    for (int pass = 0; pass < 2; ++pass)
        for (PKey k : {master, change, twin, blank})
            for (PLock l : {l1, l2})
                EXPECT_EQ(openings.Opens(k, l), type().KeyOpensLock(k, l))
                    << k->key_number << " " << l->lock_number;
    // T has M's cuts, so it opens L1 unlinked; B has no cuts, so its link to L2 opens nothing.
    EXPECT_TRUE(openings.Opens(twin, l1)); // a phantom: opens without being assigned
    EXPECT_FALSE(openings.Opens(blank, l2));
}

TEST_F(KeyMatrixModel, ColoursTextsAndMenuRules)
{
    // Column 2 lowers red and row 2 lowers blue to D0, so alternate lines tint; a third argument
    // of 1 darkens, e.g. white becomes CF CF CF.
    EXPECT_EQ(MatrixCellBackground(1, 1, 0), RGBColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(MatrixCellBackground(2, 1, 0), RGBColor(0xD0, 0xFF, 0xFF));
    EXPECT_EQ(MatrixCellBackground(1, 2, 0), RGBColor(0xFF, 0xFF, 0xD0));
    EXPECT_EQ(MatrixCellBackground(2, 2, 0), RGBColor(0xD0, 0xFF, 0xD0));
    EXPECT_EQ(MatrixCellBackground(2, 2, 1), RGBColor(0xC0, 0xCF, 0xC0));
    EXPECT_EQ(MatrixCellBackground(1, 1, 1), RGBColor(0xCF, 0xCF, 0xCF));
    EXPECT_EQ(MatrixHeaderColour(0), RGBColor(0, 0x80, 0));
    EXPECT_EQ(MatrixHeaderColour(4), kClBlack);
    EXPECT_EQ(MatrixHeaderColour(-1), RGBColor(0, 0, 0xFF));
    EXPECT_EQ(MatrixCrossColour(1), RGBColor(0x40, 0x20, 0x20));
    EXPECT_EQ(MatrixHeaderText("K1", "", true), "[K1]");
    EXPECT_EQ(MatrixHeaderText("K1", "Office", true), "Office");
    EXPECT_EQ(MatrixHeaderText("K1", "Office", false), "K1");

    PKey key = AddKey("K1");
    PLock open = AddLock("L1"), released = AddLock("L2");
    released->lock_version = 1;
    auto none = [](const RLock&) { return false; };
    auto all = [](const RLock&) { return true; };
    auto state = [&](int col, int row, const THasReleasedState& has) {
        TMatrixMenuState s = MatrixMenuState(file(), false, col, row, has);
        return std::string() + (s.InsertLock ? "I" : "-") + (s.InsertKey ? "i" : "-")
               + (s.DeleteLock ? "D" : "-") + (s.DeleteKey ? "d" : "-") + (s.UnlockLock ? "U" : "-")
               + (s.RevertLock ? "R" : "-");
    };
    EXPECT_EQ(state(0, 0, none), "Ii----");
    EXPECT_EQ(state(0, 1, none), "-i-d--");
    EXPECT_EQ(state(1, 0, none), "I-D---");
    EXPECT_EQ(state(2, 0, none), "I---U-");
    EXPECT_EQ(state(1, 1, none), "------");
    // With the callback true, a cell offers Unlock for the released L2 and Revert for the
    // unreleased L1.
    EXPECT_EQ(state(2, 1, all), "----U-");
    EXPECT_EQ(state(1, 1, all), "-----R");
    key->key_version = 2;
    EXPECT_EQ(state(0, 1, none), "-i----");
    (void)open;
}

TEST_F(KeyMatrixModel, TypedCutsAreValidatedStoredAndRepinTheLocks)
{
    ASSERT_TRUE(type().SetMasterKey("135246"));
    PKey key = AddKey("K1");
    PLock lock = AddLock("L1");
    Link(key, lock);
    // Invalid cuts leave key_cuts empty; accepted cuts set version -1 and repin the linked lock,
    // empty cuts reset version 0, and version 1 is frozen.
    EXPECT_EQ(ApplyTypedCuts(file(), key, "99"), TTypedCutsResult::Invalid);
    EXPECT_EQ(key->key_cuts, "");
    EXPECT_EQ(ApplyTypedCuts(file(), key, "135246"), TTypedCutsResult::Accepted);
    EXPECT_EQ(key->key_version, -1);
    EXPECT_EQ(StoredPinning("L1"), "1/3/5/2/4/6");
    EXPECT_EQ(ApplyTypedCuts(file(), key, ""), TTypedCutsResult::Accepted);
    EXPECT_EQ(key->key_version, 0);
    key->key_version = 1;
    EXPECT_EQ(ApplyTypedCuts(file(), key, "135246"), TTypedCutsResult::Frozen);
}

} // namespace

TEST_F(KeyMatrixModel, RangeOverKeysSkipsKeysThatAreNotNew)
{
    // B's cuts were typed (version -1) and C is frozen by a release: only A takes part.
    PKey a = AddKey("A");
    PKey b = AddKey("B", "135246", -1);
    PKey c = AddKey("C", "135248", 1);
    PLock lock = AddLock("L1");
    // The run still returns true, since linking A alone is a change.
    ASSERT_TRUE(ToggleMatrixRange(file(), true, nullptr, lock, 1, 1, 3, 1));
    EXPECT_TRUE(Linked(a, lock));
    EXPECT_FALSE(Linked(b, lock));
    EXPECT_FALSE(Linked(c, lock));
}

TEST_F(KeyMatrixModel, DeletingAndMovingInBatchModeKeepOrdersDense)
{
    for (const char* n : {"A", "B", "C"})
        AddKey(n);
    PKey b = file().FindKeyByNumber("B");
    file().SetBatchMode(true);
    // Moving order 0 to 2 gives B, C, A; deleting B must renumber C and A to 0 and 1.
    file().MoveKey(0, 2);
    file().SetBatchMode(true);
    file().DeleteKey(b);
    ASSERT_EQ(file().KeyCount(), 2);
    EXPECT_EQ(file().KeyByOrder(0)->key_number, "C");
    EXPECT_EQ(file().KeyByOrder(0)->key_order, 0);
    EXPECT_EQ(file().KeyByOrder(1)->key_number, "A");
    EXPECT_EQ(file().KeyByOrder(1)->key_order, 1);
}

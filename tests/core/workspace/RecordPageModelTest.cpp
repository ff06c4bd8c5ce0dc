/*
 * Tests the keys and locks page models behind the record lists: text helpers that normalise
 * numbers, a filter that narrows the rows, moves, inserts and deletes made through filtered rows,
 * edits checked per keystroke and written on commit, and the lock hardware column. SetUp sets a
 * master key so typed cuts can be validated. Listed reads the model's rows, KeyOrder the file's
 * full key order and Stored one database column, so a test can compare view, memory and file.
 */
#include "EngineFixture.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uRecordTraits.h"
#include "core/workspace/uKeysPageModel.h"
#include "core/workspace/uLocksPageModel.h"

#include <gtest/gtest.h>

namespace {

class RecordPageModel : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        type().SetNumberPins(6);
        type().SetCutSymbols("0123456789");
        type().SetMasterKey("135246");
    }

    static std::vector<std::string> Listed(const TKeysPageModel& m)
    {
        std::vector<std::string> numbers;
        for (int row = 0; row < m.Count(); ++row)
            numbers.push_back(m.KeyAt(row)->key_number);
        return numbers;
    }

    static std::vector<std::string> KeyOrder()
    {
        std::vector<std::string> numbers;
        for (int i = 0; i < file().KeyCount(); ++i)
            numbers.push_back(file().KeyByOrder(i)->key_number);
        return numbers;
    }

    // The key as the project file holds it (not the memory).
    std::string Stored(const std::string& column, int64_t id)
    {
        auto q = file().Database().CreateQuery();
        q->SetSQL("select " + column + " from keys where key_id = " + std::to_string(id));
        q->Open();
        return q->Next() ? q->GetField(0).AsString() : "(none)";
    }
};

TEST_F(RecordPageModel, UpperCaseAndCleanNumbers)
{
    // Upper-casing is Unicode-aware: accented Latin, Greek (final sigma becomes Σ) and Cyrillic
    // letters change, while ß and CJK text stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"abc-12", "ABC-12"},
        {"über straße", "ÜBER STRAßE"},
        {"łódź ÿ", "ŁÓDŹ Ÿ"},
        {"αβγ ς", "ΑΒΓ Σ"},
        {"привет ё", "ПРИВЕТ Ё"},
        {"日本", "日本"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UpperCaseUtf8(in), out) << in;
    // Numbers lose surrounding spaces, tabs and line ends and are upper-cased; TrimmedText only
    // trims.
    EXPECT_EQ(CleanNumberText(" \tk1 a\r\n"), "K1 A");
    EXPECT_EQ(TrimmedText("  Front door \n"), "Front door");
}

TEST_F(RecordPageModel, TheFilterFindsNumbersAndDescriptionsInKeyOrder)
{
    file().InsertKeys(-1, {"K1", "AB1", "K2", "XAB", "K3"});
    auto describe = [](const char* number, const char* text) {
        PKey k = file().FindKeyByNumber(number);
        k->key_description = text;
        file().UpdateKey(*k);
    };
    describe("K2", "Back door, Abbey");
    describe("K3", "Tür über dem Hof");
    TKeysPageModel m(file());

    // Matching ignores case, searches number and description, and keeps key order: ab finds AB1,
    // XAB and K2 through Abbey.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {"K1", "AB1", "K2", "XAB", "K3"}},
        {"ab", {"AB1", "K2", "XAB"}},
        {"ÜBER", {"K3"}},
        {"tür", {"K3"}},
        {"k", {"K1", "K2", "K3"}},
        {"zz", {}},
    };
    for (const auto& [text, expected] : cases) {
        m.SetFilter(text);
        EXPECT_EQ(Listed(m), expected) << text;
        EXPECT_EQ(m.FilterText(), text);
    }
}

TEST_F(RecordPageModel, MovesInsertsAndDeletesWorkOnTheFullOrder)
{
    file().InsertKeys(-1, {"K1", "A1", "K2", "A2", "K3"});
    TKeysPageModel m(file());
    m.SetFilter("K");
    // The third listed key takes the first one's place in the full order.
    ASSERT_TRUE(m.Move(2, 0));
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K3", "K1", "A1", "K2", "A2"}));
    EXPECT_EQ(Listed(m), (std::vector<std::string>{"K3", "K1", "K2"}));
    ASSERT_TRUE(m.Move(1, 2));
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K3", "A1", "K2", "K1", "A2"}));
    // Moving a row onto itself or past the list returns false.
    EXPECT_FALSE(m.Move(0, 0));
    EXPECT_FALSE(m.Move(0, 7));

    // Insert after the listed key, or at the end for no row; the filter is emptied.
    const int64_t last = m.Insert(0, {"N1", "N2"});
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K3", "N1", "N2", "A1", "K2", "K1", "A2"}));
    EXPECT_EQ(file().FindKey(last)->key_number, "N2");
    EXPECT_EQ(m.Count(), 7);
    m.Insert(-1, {"Z"});
    EXPECT_EQ(KeyOrder().back(), "Z");
    EXPECT_EQ(m.Insert(0, {}), 0);

    // Only keys not frozen in a release are deleted.
    PKey released = file().FindKeyByNumber("A1");
    released->key_version = 2;
    file().UpdateKey(*released);
    PKey typed = file().FindKeyByNumber("K2");
    typed->key_version = -1;
    file().UpdateKey(*typed);
    m.SetFilter("");
    // A1 at version 2 is refused; K2 with typed cuts (version -1) is not released, so it is
    // deleted.
    EXPECT_FALSE(m.Delete(m.RowOf(released->key_id)));
    EXPECT_TRUE(m.Delete(m.RowOf(typed->key_id)));
    EXPECT_EQ(KeyOrder(), (std::vector<std::string>{"K3", "N1", "N2", "A1", "K1", "A2", "Z"}));
}

TEST_F(RecordPageModel, KeyEditsAreCheckedPerKeystrokeAndWrittenOnCommit)
{
    PKey k1 = AddKey("K1");
    AddKey("K2");
    PKey released = AddKey("R1", "135246", 1);
    TKeysPageModel m(file());
    m.SetFilter("");

    struct TCase
    {
        int col;
        const char* text;
        bool valid;
    };

    // Row 0 is K1: k2 clashes with K2 once upper-cased, blank or tab-holding numbers are refused,
    // and k1 with spaces is its own number.
    const TCase checks[] = {
        {lcNumber, "k2", false},
        {lcNumber, "  ", false},
        {lcNumber, "K1\tX", false},
        {lcNumber, " k1 ", true},
        {lcNumber, "k9", true},
        {lcDescription, "", true},
        {lcThird, "99", false},
        {lcThird, "135246", true},
        {lcThird, "", true},
    };
    for (const auto& c : checks) {
        const TCellCheck check = m.CheckEdit(0, c.col, c.text);
        EXPECT_EQ(check.Valid, c.valid) << c.col << " " << c.text;
        EXPECT_EQ(check.Problem.empty(), c.valid) << c.col << " " << c.text;
        m.CancelEdit();
    }

    // The picture follows a pending change; memory and file keep the stored key.
    EXPECT_TRUE(m.CheckEdit(0, lcThird, "135246").ShownChanged);
    EXPECT_EQ(m.Shown(k1)->key_cuts, type().DisplayOrder("135246"));
    EXPECT_EQ(m.Shown(k1)->key_version, -1);
    EXPECT_TRUE(k1->key_cuts.empty());
    EXPECT_FALSE(m.CheckEdit(0, lcThird, "1352").Valid);
    EXPECT_EQ(m.Shown(k1)->key_version, -1); // the last valid text stays pending
    m.CancelEdit();
    EXPECT_EQ(m.Shown(k1), k1);

    // Committing an invalid text writes nothing; a valid one writes the key.
    EXPECT_FALSE(m.CommitEdit(0, lcNumber, "K2"));
    EXPECT_EQ(k1->key_number, "K1");
    EXPECT_TRUE(m.CommitEdit(0, lcNumber, " k7 "));
    EXPECT_EQ(k1->key_number, "K7");
    EXPECT_EQ(Stored("key_number", k1->key_id), "K7");
    EXPECT_TRUE(m.CommitEdit(0, lcThird, "135246"));
    EXPECT_EQ(k1->key_version, -1);
    EXPECT_EQ(Stored("key_version", k1->key_id), "-1");
    // Blank cuts bring the version back from -1 to 0.
    EXPECT_TRUE(m.CommitEdit(0, lcThird, " "));
    EXPECT_EQ(k1->key_version, 0);
    EXPECT_TRUE(k1->key_cuts.empty());
    // Committing an empty description here returns false although CheckEdit accepts it.
    EXPECT_FALSE(m.CommitEdit(0, lcDescription, ""));

    // A released key keeps its cuts, and a new description leaves its released locks alone.
    const int row = m.RowOf(released->key_id);
    // The released key's cuts are read-only; a description commit still succeeds and leaves the
    // linked lock at version 1.
    EXPECT_FALSE(m.CanEdit(row, lcThird));
    EXPECT_FALSE(m.CommitEdit(row, lcThird, ""));
    PLock lock = AddLock("L1");
    Link(released, lock);
    lock->lock_version = 1;
    file().UpdateLock(*lock);
    EXPECT_TRUE(m.CommitEdit(row, lcDescription, "Main entrance"));
    EXPECT_EQ(released->key_description, "Main entrance");
    EXPECT_EQ(lock->lock_version, 1);
}

TEST_F(RecordPageModel, LocksShowAndChooseTheirHardware)
{
    PHardware a = file().AddHardware("CP-200", "Half cylinder");
    PHardware b = file().AddHardware("CP-100", "Euro cylinder");
    file().SetDefaultHardwareId(b->hardware_id);
    PLock own = AddLock("L1");
    AddLock("L2");
    own->hardware_id = a->hardware_id;
    file().UpdateLock(*own);
    TLocksPageModel m(file());
    m.SetFilter("");

    // L1 shows its own hardware in normal colour; L2 has none and shows the default CP-100 greyed.
    bool grey = true;
    EXPECT_EQ(m.CellText(0, lcThird), "CP-200");
    m.CellColour(0, lcThird, grey);
    EXPECT_FALSE(grey);
    EXPECT_EQ(m.CellText(1, lcThird), "CP-100");
    m.CellColour(1, lcThird, grey);
    EXPECT_TRUE(grey);

    // A 0 entry comes first, then one per hardware captioned number - description with its id as
    // value; EditText gives the chosen id.
    const std::vector<TEditChoice> choices = m.EditChoices(1, lcThird);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].Value, "0");
    EXPECT_EQ(choices[1].Caption, "CP-100 - Euro cylinder");
    EXPECT_EQ(choices[2].Value, std::to_string(a->hardware_id));
    EXPECT_EQ(m.EditText(0, lcThird), std::to_string(a->hardware_id));
    EXPECT_TRUE(m.EditChoices(1, lcNumber).empty());

    // An id with no hardware is refused; committing 0 returns L1 to the default, a number clashing
    // with L2 is refused, and descriptions are trimmed.
    EXPECT_FALSE(m.CheckEdit(1, lcThird, "12345").Valid);
    EXPECT_TRUE(m.CommitEdit(1, lcThird, std::to_string(a->hardware_id)));
    EXPECT_EQ(file().FindLockByNumber("L2")->hardware_id, a->hardware_id);
    EXPECT_TRUE(m.CommitEdit(0, lcThird, "0"));
    EXPECT_EQ(own->hardware_id, 0);
    EXPECT_FALSE(m.CommitEdit(0, lcNumber, "l2"));
    EXPECT_TRUE(m.CommitEdit(0, lcDescription, "  Front door "));
    EXPECT_EQ(own->lock_description, "Front door");
}

} // namespace

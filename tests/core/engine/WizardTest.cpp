// The new-project wizards: registry, builders (in memory and in the database), all-or-nothing
// failure, the typed-number expansion and the command-line round trip.
#include "TestSupport.h"
#include "core/common/uProgress.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uNumbering.h"
#include "core/engine/uSystemType.h"
#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every helper reads the one project file held by Global(), so each test sees whatever StartWizard
// or NewFile last opened there.
TTumbralFile& File()
{
    return Global().ProjectFile();
}

// On an empty preset list this records a failure and returns 0, so the test goes on and fails at
// its checks instead of calling front() on an empty vector.
int64_t FirstPresetId()
{
    auto items = Global().PresetItems();
    EXPECT_FALSE(items.empty());
    return items.empty() ? 0 : items.front().second;
}

// Keys in display order, which is the order the builders are expected to create them in.
std::vector<std::string> KeyNumbers()
{
    std::vector<std::string> numbers;
    for (PKey k : File().KeysByOrder())
        numbers.push_back(k->key_number);
    return numbers;
}

// Locks in display order, for comparison with the numbers the builders are expected to give out.
std::vector<std::string> LockNumbers()
{
    std::vector<std::string> numbers;
    for (PLock l : File().LocksByOrder())
        numbers.push_back(l->lock_number);
    return numbers;
}

// Key numbers that open the lock, in the order the links were written.
std::vector<std::string> OpenersInDatabase(const std::string& lockNumber)
{
    auto q = File().Database().CreateQuery();
    // Ordering by the link table's rowid gives insertion order, so the list shows the order the
    // builder wrote the links, not the order of the keys.
    q->SetSQL("select k.key_number from key_lock kl join keys k on k.key_id = kl.key_id "
              "join locks l on l.lock_id = kl.lock_id where l.lock_number = ? order by kl.rowid");
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(lockNumber);
    q->Open();
    std::vector<std::string> keys;
    while (q->Next())
        keys.push_back(q->GetField(0).AsUTF8String());
    q->Close();
    return keys;
}

// Counts rows in the SQLite table itself rather than in the in-memory lists, so tests can check
// both agree; returns -1 when the query yields no row.
int64_t Rows(const std::string& table)
{
    auto q = File().Database().CreateQuery();
    q->SetSQL("select count(*) from " + table);
    q->Open();
    int64_t n = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return n;
}

// False when either number is unknown, so a check against a missing key or lock fails instead of
// dereferencing null.
bool Opens(const std::string& key, const std::string& lock)
{
    PKey k = File().FindKeyByNumber(key);
    PLock l = File().FindLockByNumber(lock);
    return k && l && File().IsKeyLock(k->key_id, l->lock_id);
}

// Numbers every key "X" (and its lock "X"): the second key already repeats a number.
class TRepeatingNumbers : public TNumberingSystem
{
public:
    // Reports the serial scheme's name and class so it passes for serial numbering; only the
    // numbers it hands out differ.
    std::string SchemeName() const override { return "NumberingSystem-Serial"; }

    // Always "X": the first key is accepted and the second collides with it, so a builder fails
    // part way through its writes.
    std::string KeyNumber() override { return "X"; }

    std::string LockNumber() override { return "X"; }

    const TNumberingSystemClass& Class() const override { return TNumbering_Serial::StaticClass(); }
};

class WizardTest : public ::testing::Test
{
protected:
    // Closing here keeps a project left open by one test out of the next, since File() is global
    // state.
    void TearDown() override { File().Close(); }

    // A new project from the first preset, built by fn.
    void Start(const std::function<void()>& fn)
    {
        // StartWizard keeps the project only when the callback returns true; fn returns nothing,
        // so the lambda reports success after running it.
        ASSERT_TRUE(StartWizard(FirstPresetId(), "entry", [&] {
            fn();
            return true;
        }));
    }
};

TEST_F(WizardTest, RegistryOrderAndBounds)
{
    // Exactly four wizards are registered in this fixed order; each name and description is a
    // fixed prefix plus the wizard's code.
    ASSERT_EQ(WizardCount(), 4);
    const char* names[] = {"TWizard_Simple", "TWizard_2Level", "TWizard_Tree", "TWizard_Blank"};
    const char* codes[] = {"Simple", "2Level", "Tree", "Blank"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(GetWizard(i)->ClassName, names[i]);
        EXPECT_EQ(GetWizard(i)->WizardName, std::string("WizardName-") + codes[i]);
        EXPECT_EQ(GetWizard(i)->WizardDescription, std::string("WizardDescription-") + codes[i]);
    }
    // Registering a wizard that is already present returns its existing index, 2, and adds no
    // entry.
    EXPECT_EQ(RegisterWizard(GetWizard(2)), 2);
    EXPECT_EQ(WizardCount(), 4);
    // Checks both sides of the range, -1 and the count 4; the message carries the rejected index.
    for (int bad : {-1, 4}) {
        try {
            GetWizard(bad);
            ADD_FAILURE() << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "Wizard Index out of bounds " + std::to_string(bad));
        }
    }
    // A default-constructed wizard class falls back to the Unknown name and the None description.
    TProjectWizardClass plain;
    EXPECT_EQ(plain.WizardName, "WizardName-Unknown");
    EXPECT_EQ(plain.WizardDescription, "WizardDescription-None");
    // Without a desktop form a wizard that asks questions does not finish; the blank one does.
    EXPECT_FALSE(GetWizard(0)->Create()->Execute());
    EXPECT_TRUE(GetWizard(3)->Create()->Execute());
}

TEST_F(WizardTest, StartWizardSetsUpTheProjectAndClosesItWhenNotFinished)
{
    // Cleared first, so the check below shows StartWizard stored the entry name even though the
    // callback declined.
    Global().SetSetting("LastSystemType", "");
    // A callback returning false means the wizard did not finish: StartWizard returns false and
    // the project is closed.
    EXPECT_FALSE(StartWizard(FirstPresetId(), "My entry", [] { return false; }));
    EXPECT_FALSE(File().IsOpen());
    EXPECT_EQ(Global().GetSetting("LastSystemType"), "My entry");

    // An unknown preset id throws and leaves no file open.
    EXPECT_THROW(StartWizard(123456789, "x", [] { return true; }), TTumbralException);
    EXPECT_FALSE(File().IsOpen());

    // On success the project stays open in memory with the preset's system type, a master key in
    // it, and no keys yet.
    EXPECT_TRUE(StartWizard(FirstPresetId(), "My entry", [] { return true; }));
    ASSERT_TRUE(File().IsOpen());
    EXPECT_EQ(File().FileName(), ":memory:");
    ASSERT_NE(File().GetSystemType(), nullptr);
    EXPECT_FALSE(File().GetSystemType()->MasterKey.empty());
    EXPECT_EQ(File().KeyCount(), 0);
}

TEST_F(WizardTest, SimpleWizardOneMasterOneChangeKey)
{
    // Europe numbering: the top master is "M", masters "M1", change keys "M1.1".
    auto numbering = CreateWizardNumbering("TNumbering_Europe");
    // One master with one change key gives three keys and one lock.
    Start([&] { BuildSimpleWizard(File(), *numbering, 1, 1); });
    EXPECT_EQ(KeyNumbers(), (std::vector<std::string>{"M", "M1", "M1.1"}));
    ASSERT_EQ(File().LockCount(), 1);
    const std::string lock = File().LockAt(0)->lock_number;
    // Change key, master, top master: the order the links were written in.
    EXPECT_EQ(OpenersInDatabase(lock), (std::vector<std::string>{"M1.1", "M1", "M"}));
    for (const char* key : {"M", "M1", "M1.1"})
        EXPECT_TRUE(Opens(key, lock)) << key;
    EXPECT_EQ(File().KeyLockCount(), 3);
    // Ids from 1, order = id - 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(File().KeyByOrder(i)->key_id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(File().KeyByOrder(i)->key_order, i);
    }
    EXPECT_EQ(File().LockAt(0)->lock_id, 1);
    EXPECT_EQ(File().LockAt(0)->lock_order, 0);
}

TEST_F(WizardTest, SimpleWizardSerialNumbersCountAcrossTheSystem)
{
    auto numbering = CreateWizardNumbering("TNumbering_Serial");
    // Two masters with three change keys each give six locks; serial numbers run 0001 to 0006
    // across the system rather than restarting for each master.
    Start([&] { BuildSimpleWizard(File(), *numbering, 2, 3); });
    EXPECT_EQ(KeyNumbers(),
              (std::vector<std::string>{
                  "TMK", "MK01", "MK02", "0001", "0002", "0003", "0004", "0005", "0006"}));
    EXPECT_EQ(LockNumbers(),
              (std::vector<std::string>{"0001", "0002", "0003", "0004", "0005", "0006"}));
    // MK01 opens its own locks 0001 to 0003 but not 0004, which belongs under MK02.
    EXPECT_TRUE(Opens("MK01", "0003"));
    EXPECT_FALSE(Opens("MK01", "0004"));
    EXPECT_TRUE(Opens("MK02", "0004"));
    EXPECT_TRUE(Opens("0005", "0005"));
    EXPECT_FALSE(Opens("0005", "0004"));
    EXPECT_TRUE(Opens("TMK", "0006"));
    // Each of the six locks has three openers (its change key, its master and TMK): 6 × 3 = 18
    // link rows.
    EXPECT_EQ(Rows("key_lock"), 18);
    // Bulk mode is off again once a successful build returns.
    EXPECT_FALSE(File().InBulk());
}

TEST_F(WizardTest, TwoLevelWizard)
{
    auto numbering = CreateWizardNumbering("TNumbering_Serial");
    // Three locks with TMK as the only key above them.
    Start([&] { BuildTwoLevelWizard(File(), *numbering, 3); });
    EXPECT_EQ(KeyNumbers(), (std::vector<std::string>{"TMK", "0001", "0002", "0003"}));
    EXPECT_EQ(LockNumbers(), (std::vector<std::string>{"0001", "0002", "0003"}));
    // Each lock is opened by TMK and its own key, written in that order, so three locks give 3 × 2
    // = 6 links.
    EXPECT_EQ(OpenersInDatabase("0002"), (std::vector<std::string>{"TMK", "0002"}));
    EXPECT_FALSE(Opens("0001", "0002"));
    EXPECT_EQ(File().KeyLockCount(), 6);
    // TMK holds order 0, so the third lock key lands at order 3.
    EXPECT_EQ(File().FindKeyByNumber("0003")->key_order, 3);
}

TEST_F(WizardTest, TreeWizardExample)
{
    // A root with two children, the first with three children.
    TWizardTreeNode root = ParseWizardTree("2,3,0,0,0,0");
    // The text gives child counts depth first: root 2, its first child 3, those three 0, the
    // second child 0, one entry per node.
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].Children.size(), 3u);
    // Levels include the root, so root, M1 and its children make 3; a root with no children is
    // expected to report 2.
    EXPECT_EQ(WizardTreeLevels(root), 3);
    EXPECT_EQ(WizardTreeLevels(TWizardTreeNode()), 2);

    auto numbering = CreateWizardNumbering("TNumbering_Europe");
    // Numbers come out depth first, the same order the keys are then stored in.
    EXPECT_EQ(WizardTreeNumbers(*numbering, root),
              (std::vector<std::string>{"M", "M1", "M1.1", "M1.2", "M1.3", "M2"}));
    Start([&] { BuildTreeWizard(File(), *numbering, root); });
    EXPECT_EQ(KeyNumbers(), (std::vector<std::string>{"M", "M1", "M1.1", "M1.2", "M1.3", "M2"}));
    // Only leaves get locks, so M and M1 have none.
    EXPECT_EQ(LockNumbers(), (std::vector<std::string>{"M1.1", "M1.2", "M1.3", "M2"}));
    for (const char* lock : {"M1.1", "M1.2", "M1.3", "M2"})
        EXPECT_TRUE(Opens("M", lock)) << lock;
    // The leaf's own key, then its ancestors nearest first.
    EXPECT_EQ(OpenersInDatabase("M1.2"), (std::vector<std::string>{"M1.2", "M1", "M"}));
    EXPECT_EQ(OpenersInDatabase("M2"), (std::vector<std::string>{"M2", "M"}));
    EXPECT_FALSE(Opens("M1", "M2"));
    // Three leaves under M1 with three openers each, and M2 with two: 3 × 3 + 2 = 11.
    EXPECT_EQ(File().KeyLockCount(), 3 * 3 + 2);
}

TEST_F(WizardTest, TreeChildCountErrors)
{
    // Rejected: empty text, too few entries ("2,0"), too many ("1,0,0"), a non-number, a trailing
    // comma, "1001", and a five-level chain, while the four-level chain below is accepted.
    for (const char* bad : {"", "2,0", "1,0,0", "x", "1,1,1,1,0", "1001", "0,"})
        EXPECT_THROW(ParseWizardTree(bad), TTumbralException) << bad;
    EXPECT_EQ(WizardTreeLevels(ParseWizardTree("1,1,1,0")), 4);
}

TEST_F(WizardTest, FailedBuildLeavesNothing)
{
    // Every builder is given the repeating numbering, so each one fails on its second key.
    TRepeatingNumbers repeating;
    using TBuild = std::function<void()>;
    const std::vector<std::pair<const char*, TBuild>> builds = {
        {"simple", [&] { BuildSimpleWizard(File(), repeating, 2, 2); }},
        {"2level", [&] { BuildTwoLevelWizard(File(), repeating, 5); }},
        {"tree", [&] { BuildTreeWizard(File(), repeating, ParseWizardTree("2,0,0")); }},
    };
    for (const auto& [name, build] : builds) {
        // Each builder starts from a fresh in-memory project.
        File().NewFile(":memory:");
        EXPECT_THROW(build(), TTumbralException) << name;
        // After the throw, bulk mode is off, the progress display is hidden, and neither the lists
        // nor the tables keep a key, lock or link.
        EXPECT_FALSE(File().InBulk()) << name;
        EXPECT_FALSE(GlobalProgress().IsShown()) << name;
        EXPECT_EQ(File().KeyCount(), 0) << name;
        EXPECT_EQ(File().LockCount(), 0) << name;
        EXPECT_EQ(File().KeyLockCount(), 0) << name;
        EXPECT_EQ(Rows("keys") + Rows("locks") + Rows("key_lock"), 0) << name;
        // The project still works afterwards.
        RKey k;
        k.key_number = "K1";
        EXPECT_NE(File().InsertKey(k), nullptr) << name;
        EXPECT_EQ(Rows("keys"), 1) << name;
        File().Close();
    }
    File().NewFile(":memory:");
    // A simple build with zero masters is refused.
    EXPECT_THROW(BuildSimpleWizard(File(), repeating, 0, 1), TTumbralException);
    RKey existing;
    existing.key_number = "K1";
    File().InsertKey(existing);
    auto serial = CreateWizardNumbering("TNumbering_Serial");
    // A simple build into a project that already has a key throws, and the table keeps just that
    // one key.
    EXPECT_THROW(BuildSimpleWizard(File(), *serial, 1, 1), TTumbralException);
    EXPECT_EQ(Rows("keys"), 1);
    // A two-level build asking for 10001 locks is refused.
    EXPECT_THROW(BuildTwoLevelWizard(File(), repeating, 10001), TTumbralException);
}

TEST(WizardNumbers, ExpandNumbers)
{
    using V = std::vector<std::string>;
    // "start+n" yields the start and n more; a start without digits begins at 1; "K01+9" keeps two
    // digits up to K10, "A+10" pads to A01 because A11 needs two, "K9+1" grows to K10 unpadded.
    // Text is trimmed and upper-cased; +1000, a negative or a non-number count leaves the text as
    // one number; blank text gives nothing.
    const std::vector<std::pair<std::string, V>> cases = {
        {"K100+4", {"K100", "K101", "K102", "K103", "K104"}},
        {"A+3", {"A1", "A2", "A3", "A4"}},
        {"K01+9", {"K01", "K02", "K03", "K04", "K05", "K06", "K07", "K08", "K09", "K10"}},
        {"A+2", {"A1", "A2", "A3"}},
        {"17+0", {"17"}},
        {" k9+1 ", {"K9", "K10"}},
        {"A+10", {"A01", "A02", "A03", "A04", "A05", "A06", "A07", "A08", "A09", "A10", "A11"}},
        {"K1+1000", {"K1+1000"}},
        {"K1+-1", {"K1+-1"}},
        {"K1+X", {"K1+X"}},
        {"k1.2", {"K1.2"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExpandNumbers(text), expected) << text;
    // A count of 998 still expands, giving 999 numbers ending at K999, while +1000 above does not.
    EXPECT_EQ(ExpandNumbers("K1+998").size(), 999u);
    EXPECT_EQ(ExpandNumbers("K1+998").back(), "K999");
}

} // namespace

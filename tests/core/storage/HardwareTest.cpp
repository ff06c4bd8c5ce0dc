// The project's hardware catalogue: its text form, the lock-to-hardware lookup, the delete
// guards, and the hardware groups of the global database.
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each call resets the single global project file to a new in-memory database and returns that
// same object. A reference from an earlier call therefore sees the new, empty project.
TTumbralFile& NewProject()
{
    TTumbralFile& f = Global().ProjectFile();
    f.NewFile(":memory:");
    return f;
}

void DbExec(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Execute();
    q->Close();
}

// Returns the first column of the first row, or -1 when the query yields no row.
int64_t DbInt(TTumbralFile& f, const std::string& sql)
{
    auto q = f.Database().CreateQuery();
    q->SetSQL(sql);
    q->Open();
    int64_t v = q->Next() ? q->GetField(0).AsInteger() : -1;
    q->Close();
    return v;
}

// Returns the code of the TTumbralException the action throws, or "(none)" if it throws nothing.
// Other exception types are not caught.
std::string ErrorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TTumbralException& e) {
        return e.Code();
    }
    return "(none)";
}

// "part=description" of every item, in part-number order.
std::vector<std::string> Items(TTumbralFile& f)
{
    std::vector<std::string> items;
    // HardwareByPartNumber yields the items sorted by part number, which fixes the order compared
    // in the tests.
    for (PHardware h : f.HardwareByPartNumber())
        items.push_back(h->part_number + "=" + h->part_description);
    return items;
}

// The first line sets the blank as "code:description" only when it has a ":" with no "=" before
// it. Later lines with "=" add an item, or change the item that already has that part number.
// Lines without "=" are skipped.
TEST(HardwareTest, ApplyingTextSetsTheBlankAndAddsOrChangesItems)
{
    struct TCase
    {
        const char* text;
        const char* blankCode;
        const char* blankDescription;
        std::vector<std::string> items;
    };

    // In the first case A1 appears twice, so the second description wins and only one item
    // results.
    const std::vector<TCase> cases{
        {"X1:Brass\r\nA1=Cyl 30/30\r\nA1=Cyl 31", "X1", "Brass", {"A1=Cyl 31"}},
        // "=" before ":" on the first line: an item, and the blank stays as it was.
        {"A1=Type:B", "", "", {"A1=Type:B"}},
        // Any line break; untrimmed texts; lines without "=" are skipped.
        {" X1 : Brass \nB2=Cyl 35/35\rjunk\n\nA1= Cyl 30/30 \n",
         " X1 ",
         " Brass ",
         {"A1= Cyl 30/30 ", "B2=Cyl 35/35"}},
        // A ":" line that is not the first one is no blank line.
        {"A1=x\r\nX9:Steel", "", "", {"A1=x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TTumbralFile& f = NewProject();
        f.ApplyHardwareText(c.text);
        EXPECT_EQ(f.GetInfo("BlankPartCode"), c.blankCode);
        EXPECT_EQ(f.GetInfo("BlankDescription"), c.blankDescription);
        EXPECT_EQ(Items(f), c.items);
        // The row count shows that a repeated part number changed the row instead of adding a
        // second one.
        EXPECT_EQ(DbInt(f, "select count(*) from hardware"), static_cast<int64_t>(c.items.size()));
    }
}

// Lines before "=Bad" are applied and kept, and the error stops the text at that line, so B2 after
// it is never added.
TEST(HardwareTest, AnEmptyPartNumberStopsTheTextAfterTheEarlierLines)
{
    TTumbralFile& f = NewProject();
    EXPECT_EQ(ErrorCode([&] { f.ApplyHardwareText("X2:Steel\r\nB1=One\r\n=Bad\r\nB2=Two"); }),
              "ERROR_PartNumberRequired");
    EXPECT_EQ(f.GetInfo("BlankPartCode"), "X2");
    EXPECT_EQ(Items(f), (std::vector<std::string>{"B1=One"}));
    EXPECT_EQ(f.FindHardwareByPartNumber("B2"), nullptr);
}

TEST(HardwareTest, CopyTextIsTheBlankLineThenTheItemsByPartNumber)
{
    TTumbralFile& f = NewProject();
    // With no blank set, the text is just ":", an empty code and an empty description.
    EXPECT_EQ(f.HardwareText(), ":");
    f.SetInfo("BlankPartCode", "X1");
    f.SetInfo("BlankDescription", "Brass");
    EXPECT_EQ(f.HardwareText(), "X1:Brass");
    f.AddHardware("B2", "Cyl 35/35");
    f.AddHardware("A1", "Cyl 30/30");
    const std::string text = "X1:Brass\r\nA1=Cyl 30/30\r\nB2=Cyl 35/35";
    EXPECT_EQ(f.HardwareText(), text);

    // The text travels: applied to another project it gives the same catalogue.
    TTumbralFile& g = NewProject();
    // g is the same global object as f, reset, so the text is the only thing carried over.
    g.ApplyHardwareText(text);
    EXPECT_EQ(g.HardwareText(), text);
}

// Duplicate and empty part numbers are refused on add, and a duplicate is refused on update too.
TEST(HardwareTest, AddAndUpdateCheckPartNumbers)
{
    TTumbralFile& f = NewProject();
    PHardware a = f.AddHardware("A1", "one");
    PHardware b = f.AddHardware("B1", "two");
    EXPECT_NE(a->hardware_id, 0);
    EXPECT_EQ(ErrorCode([&] { f.AddHardware("A1", "again"); }), "ERROR_PartNumberInUse");
    EXPECT_EQ(ErrorCode([&] { f.AddHardware("", "none"); }), "ERROR_PartNumberRequired");
    RHardware changed = *b;
    changed.part_number = "A1";
    EXPECT_EQ(ErrorCode([&] { f.UpdateHardware(changed); }), "ERROR_PartNumberInUse");

    // Renaming the in-memory item itself keeps the lookups right.
    b->part_number = "0B";
    // b is the catalogue's own object, changed in place before the update, and the lookup by part
    // number must still move from B1 to 0B.
    f.UpdateHardware(*b);
    EXPECT_EQ(f.FindHardwareByPartNumber("0B"), b);
    EXPECT_EQ(f.FindHardwareByPartNumber("B1"), nullptr);
    EXPECT_EQ(DbInt(f, "select count(*) from hardware where part_number = '0B'"), 1);
}

// A lock with no hardware of its own has none until a default item is set. A lock with its own
// item keeps it either way, and the default is stored in the project info.
TEST(HardwareTest, LockHardwareFallsBackToTheDefaultItem)
{
    TTumbralFile& f = NewProject();
    PHardware a = f.AddHardware("A1", "one");
    PHardware b = f.AddHardware("B1", "two");
    f.InsertLocks(-1, {"L1", "L2"});
    PLock l1 = f.FindLockByNumber("L1");
    PLock l2 = f.FindLockByNumber("L2");
    l2->hardware_id = b->hardware_id;
    f.UpdateLock(*l2);

    EXPECT_EQ(f.GetLockHardware(l1), nullptr);
    EXPECT_EQ(f.GetLockHardware(l2), b);
    f.SetDefaultHardwareId(a->hardware_id);
    EXPECT_EQ(f.GetLockHardware(l1), a);
    EXPECT_EQ(f.GetLockHardware(l2), b);
    EXPECT_EQ(f.GetInfo("DefaultHardwareId"), std::to_string(a->hardware_id));

    // The default is read back with the catalogue; "0" means none.
    const int64_t aId = a->hardware_id;
    // LoadHardware rereads the catalogue and the default id from the database.
    f.LoadHardware();
    EXPECT_EQ(f.DefaultHardwareId(), aId);
    f.SetDefaultHardwareId(0);
    EXPECT_EQ(f.GetInfo("DefaultHardwareId"), "0");
    f.LoadHardware();
    // After the reload with default 0, L1 has no hardware again.
    EXPECT_EQ(f.GetLockHardware(f.FindLockByNumber("L1")), nullptr);
}

// Each case names the item in exactly one place. Every one must block the delete with
// ERROR_HardwareInUse and leave the item both in memory and in the table.
TEST(HardwareTest, ItemsStillNamedAnywhereCannotBeDeleted)
{
    struct TCase
    {
        const char* what;
        std::function<void(TTumbralFile&, int64_t id, int64_t lockId)> use;
    };

    const std::vector<TCase> cases{
        {"the default item",
         [](TTumbralFile& f, int64_t id, int64_t) { f.SetDefaultHardwareId(id); }},
        {"used by a lock",
         [](TTumbralFile& f, int64_t id, int64_t lockId) {
             PLock l = f.FindLock(lockId);
             l->hardware_id = id;
             f.UpdateLock(*l);
         }},
        {"kept by a release",
         [](TTumbralFile& f, int64_t id, int64_t lockId) {
             DbExec(f, "insert into releases(release_id, release_date) values(1, '2024-01-01')");
             DbExec(f,
                    "insert into rel_locks(lock_id, lock_number, lock_version, hardware_id) "
                    "values("
                        + std::to_string(lockId) + ", 'L1', 1, " + std::to_string(id) + ")");
         }},
        {"on a job line",
         [](TTumbralFile& f, int64_t id, int64_t lockId) {
             DbExec(f, "insert into jobs(job_id, title) values(1, 'J')");
             DbExec(f,
                    "insert into job_locks(job_id, lock_id, quantity, hardware_id) values(1, "
                        + std::to_string(lockId) + ", 1, " + std::to_string(id) + ")");
         }},
        {"on a job instance",
         [](TTumbralFile& f, int64_t id, int64_t lockId) {
             DbExec(f, "insert into jobs(job_id, title) values(1, 'J')");
             // This job line has no hardware of its own, so only the job_lock_detail row names the
             // item.
             DbExec(f,
                    "insert into job_locks(job_id, lock_id, quantity) values(1, "
                        + std::to_string(lockId) + ", 1)");
             DbExec(f,
                    "insert into job_lock_detail(job_id, lock_id, stamping, hardware_id) "
                    "values(1, "
                        + std::to_string(lockId) + ", 'S1', " + std::to_string(id) + ")");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTumbralFile& f = NewProject();
        PHardware used = f.AddHardware("U1", "used");
        int64_t id = used->hardware_id;
        f.InsertLocks(-1, {"L1"});
        // The lock's id is looked up after InsertLocks, which assigns it.
        c.use(f, id, f.FindLockByNumber("L1")->lock_id);
        EXPECT_FALSE(f.CanDeleteHardware(id));
        EXPECT_EQ(ErrorCode([&] { f.DeleteHardware(id); }), "ERROR_HardwareInUse");
        EXPECT_EQ(f.FindHardware(id), used);
        EXPECT_EQ(DbInt(f, "select count(*) from hardware"), 1);
    }

    TTumbralFile& f = NewProject();
    // Id 0 is never deletable.
    EXPECT_FALSE(f.CanDeleteHardware(0));
    f.AddHardware("A1", "one");
    int64_t free = f.AddHardware("B1", "free")->hardware_id;
    EXPECT_TRUE(f.CanDeleteHardware(free));
    f.DeleteHardware(free);
    EXPECT_EQ(f.FindHardware(free), nullptr);
    EXPECT_EQ(f.FindHardwareByPartNumber("B1"), nullptr);
    EXPECT_NE(f.FindHardwareByPartNumber("A1"), nullptr);
    EXPECT_EQ(DbInt(f, "select count(*) from hardware"), 1);
}

// Part numbers may not hold "=" or a line break, descriptions may not hold a line break, and the
// blank code may hold neither ":" nor "=". Each refused change leaves the catalogue text and the
// B1 row as they were.
TEST(HardwareTest, TextsTheCatalogueTextCannotCarryAreRefused)
{
    using TField = TTumbralFile::THardwareField;

    struct TCase
    {
        const char* what;
        std::function<void(TTumbralFile&)> act;
        const char* code;
    };

    const std::vector<TCase> cases{
        {"\"=\" in a new part number",
         [](TTumbralFile& f) { f.AddHardware("A=1", "x"); },
         "ERROR_PartNumberCharacters"},
        {"a line break in a new part number",
         [](TTumbralFile& f) { f.AddHardware("A\n1", "x"); },
         "ERROR_PartNumberCharacters"},
        {"a line break in a new description",
         [](TTumbralFile& f) { f.AddHardware("A2", "one\r\ntwo"); },
         "ERROR_HardwareLineBreak"},
        {"\"=\" in a changed part number",
         [](TTumbralFile& f) {
             RHardware h = *f.FindHardwareByPartNumber("B1");
             h.part_number = "B=1";
             f.UpdateHardware(h);
         },
         "ERROR_PartNumberCharacters"},
        {"a line break in a changed description",
         [](TTumbralFile& f) {
             RHardware h = *f.FindHardwareByPartNumber("B1");
             h.part_description = "a\rb";
             f.UpdateHardware(h);
         },
         "ERROR_HardwareLineBreak"},
        {"\":\" in the blank code",
         [](TTumbralFile& f) { f.SetBlankPartCode("X:1"); },
         "ERROR_BlankCodeCharacters"},
        // "=" before the ":" would turn the blank line into an item line.
        {"\"=\" in the blank code",
         [](TTumbralFile& f) { f.SetBlankPartCode("X=1"); },
         "ERROR_BlankCodeCharacters"},
        {"a line break in the blank description",
         [](TTumbralFile& f) { f.SetBlankDescription("Brass\nSteel"); },
         "ERROR_HardwareLineBreak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTumbralFile& f = NewProject();
        f.AddHardware("B1", "one");
        f.SetInfo("BlankPartCode", "X0");
        f.SetInfo("BlankDescription", "Old");
        const std::string before = f.HardwareText();
        EXPECT_EQ(ErrorCode([&] { c.act(f); }), c.code);
        EXPECT_EQ(f.HardwareText(), before);
        EXPECT_EQ(DbInt(f,
                        "select count(*) from hardware where part_number = 'B1' and "
                        "part_description = 'one'"),
                  1);
    }
    // An empty result means the text is allowed: ":" in a part number, and ":" and "=" in the
    // blank description.
    EXPECT_EQ(TTumbralFile::HardwareTextProblem(TField::PartNumber, "A:1"), "");
    EXPECT_EQ(TTumbralFile::HardwareTextProblem(TField::BlankDescription, "a:b=c"), "");

    // What is allowed travels: copied and applied to another project it comes back the same.
    TTumbralFile& f = NewProject();
    // SetBlankPartCode trims, so " X 1 " is stored as "X 1".
    f.SetBlankPartCode(" X 1 ");
    f.SetBlankDescription("Brass: 6=pin ");
    EXPECT_EQ(f.GetInfo("BlankPartCode"), "X 1");
    f.AddHardware("A:1", "Cyl = 30:30");
    f.AddHardware(" B2", "");
    const std::string text = f.HardwareText();
    TTumbralFile& g = NewProject();
    g.ApplyHardwareText(text);
    EXPECT_EQ(g.HardwareText(), text);
    // AddHardware keeps the leading space of " B2", which sorts before "A:1" because a space comes
    // before "A".
    EXPECT_EQ(Items(g), (std::vector<std::string>{" B2=", "A:1=Cyl = 30:30"}));
}

// InsertHardware trims the part number but not the description. The first item inserted into an
// empty catalogue becomes the default.
TEST(HardwareTest, TheFirstInsertedItemBecomesTheDefault)
{
    TTumbralFile& f = NewProject();
    RHardware first;
    first.part_number = "  A1 ";
    first.part_description = " Cyl 30/30 ";
    PHardware a = f.InsertHardware(first);
    EXPECT_EQ(a->part_number, "A1");
    EXPECT_EQ(a->part_description, " Cyl 30/30 ");
    EXPECT_EQ(f.DefaultHardwareId(), a->hardware_id);

    RHardware second;
    second.part_number = "B1";
    PHardware b = f.InsertHardware(second);
    EXPECT_EQ(f.DefaultHardwareId(), a->hardware_id);

    // Trimmed before the check, so " A1" is the item that exists.
    RHardware again;
    again.part_number = " A1";
    // " A1" is trimmed to "A1" before the duplicate check, so it clashes with the first item.
    EXPECT_EQ(ErrorCode([&] { f.InsertHardware(again); }), "ERROR_PartNumberInUse");

    // A catalogue that is not empty keeps having no default when the default was cleared.
    f.SetDefaultHardwareId(0);
    // A1 still remains after B1 is deleted, so C1 is not the first item and the default stays 0.
    f.DeleteHardware(b->hardware_id);
    RHardware third;
    third.part_number = "C1";
    f.InsertHardware(third);
    EXPECT_EQ(f.DefaultHardwareId(), 0);
}

// Groups live in the global database. New ids are positive and increase, names may repeat, and
// saving with an existing id replaces that group's name and text and returns the same id. The list
// comes back ordered by name.
TEST(HardwareTest, HardwareGroupsAreSavedReadListedAndDeleted)
{
    TGlobal& g = Global();
    int64_t first = g.SaveHardwareGroup(0, "Zeta group", "X1:Brass\r\nA1=Cyl");
    int64_t second = g.SaveHardwareGroup(0, "Alpha group", ":");
    int64_t twin = g.SaveHardwareGroup(0, "Alpha group", "X2:Steel");
    EXPECT_GT(first, 0);
    EXPECT_GT(twin, second);
    EXPECT_EQ(g.ReadHardwareGroup(first), "X1:Brass\r\nA1=Cyl");
    EXPECT_EQ(g.ReadHardwareGroup(twin), "X2:Steel");

    EXPECT_EQ(g.SaveHardwareGroup(first, "Beta group", "X3:Iron"), first);
    EXPECT_EQ(g.ReadHardwareGroup(first), "X3:Iron");

    std::vector<std::string> names;
    // The global database may hold other groups, so only these three are compared.
    for (const auto& group : g.ListHardwareGroups())
        if (group.id == first || group.id == second || group.id == twin)
            names.push_back(group.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha group", "Alpha group", "Beta group"}));

    for (int64_t id : {first, second, twin})
        g.DeleteHardwareGroup(id);
    // A deleted group reads back as an empty text.
    EXPECT_EQ(g.ReadHardwareGroup(first), "");
    auto groups = g.ListHardwareGroups();
    EXPECT_TRUE(std::none_of(groups.begin(), groups.end(), [&](const RHardwareGroup& group) {
        return group.id == first || group.id == second || group.id == twin;
    }));
}

} // namespace

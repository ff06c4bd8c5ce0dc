// Backups of the other calculator: the block reader, the choice of keys, the system settings
// and an import that either makes the whole project or none.
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/engine/ic/uSystemType_GenericIC.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/io/uCutwiseImport.h"
#include "core/io/uImportKeys.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds one key block as the reader expects it: name=value lines ended by CR LF, closed by a line
// holding only the marker "!Key"; Backup gives parent 0 to the top key and a parent's key_id to
// every other key.
std::string KeyBlock(int id,
                     int parent,
                     const std::string& number,
                     const std::string& description,
                     const std::string& cuts)
{
    return "key_id=" + std::to_string(id) + "\r\nparent_key_id=" + std::to_string(parent)
           + "\r\nkey_number=" + number + "\r\nkey_description=" + description
           + "\r\nkey_cuts=" + cuts + "\r\n!Key\r\n";
}

// System block closed by "!System": sys_class chooses the system type, the sys_ and client_ lines
// become project info, and the members of the key_config and perm_config JSON objects become the
// type's settings, as SystemSettingsOfTheGenericType checks one by one.
const std::string kSystem = "sys_class=SFByChamber\r\n"
                            "sys_guid={0A1B}\r\n"
                            "sys_number=A-17\r\n"
                            "sys_name=Stra\xC3\x9F"
                            "e\r\n"
                            "client_name=Ann\r\n"
                            "client_email=ann@example.org\r\n"
                            "client_phone=+49 1\r\n"
                            "key_config={\"Cuts\":5,\"Step\":2,\"MaxFirstCut\":6,\"MACS\":5.0,"
                            "\"Symbols\":\"0123456789\",\"Stack\":24,\"Sleeve\":11}\r\n"
                            "perm_config={\"TMK\":\"13579\",\"Order\":\"ABCDE\",\"MaxAlike\":3,"
                            "\"ControlKey\":\"24680\"}\r\n"
                            "!System\r\n";

// Top 1 -> masters 2 (described) and 3 (not described) -> change keys; 7 has no cuts.
std::string Backup(const std::string& system = kSystem)
{
    // The last block has no parent line and ends with "!Other" rather than "!Key", so Z must not
    // appear among the imported keys.
    return system + KeyBlock(1, 0, "T", "", "13579") + KeyBlock(2, 1, "M1", "", "13570")
           + KeyBlock(3, 1, "M2", "", "13571") + KeyBlock(4, 2, "C1", "Office", "13560")
           + KeyBlock(5, 2, "C2", "Store", "13561") + KeyBlock(6, 3, "C3", "", "13562")
           + KeyBlock(7, 1, "M3", "Gone", "") + KeyBlock(8, 7, "C4", "Hall", "13563")
           + "key_id=9\r\nkey_number=Z\r\nkey_description=Dropped\r\nkey_cuts=1\r\n!Other\r\n";
}

// Every test imports into the one global project file; TearDown closes it so the next test starts
// without an open project.
class CutwiseImportTest : public ::testing::Test
{
protected:
    void TearDown() override { file().Close(); }

    static TTumbralFile& file() { return Global().ProjectFile(); }

    // Collects the numbers of the keys that IsKeyLock reports for the lock of this number, testing
    // each key of the project in turn; a missing lock gives the one-element set "no lock ..." so
    // the failed comparison names it instead of dereferencing a null lock.
    std::set<std::string> KeysOf(const std::string& lockNumber)
    {
        std::set<std::string> numbers;
        PLock lock = file().FindLockByNumber(lockNumber);
        if (!lock)
            return {"no lock " + lockNumber};
        for (int i = 0; i < file().KeyCount(); ++i)
            if (file().IsKeyLock(file().KeyAt(i)->key_id, lock->lock_id))
                numbers.insert(file().KeyAt(i)->key_number);
        return numbers;
    }

    // Key numbers in the order KeysByOrder gives, so one comparison checks which keys were kept
    // and their sequence together.
    std::vector<std::string> KeyNumbers()
    {
        std::vector<std::string> numbers;
        for (PKey k : file().KeysByOrder())
            numbers.push_back(k->key_number);
        return numbers;
    }
};

TEST_F(CutwiseImportTest, DescribedKeysAndTheirAncestorsMakeTheHierarchy)
{
    ImportCutwiseText(Backup(), file());
    ASSERT_TRUE(file().IsOpen());
    // The import builds a new in-memory project; nothing is written to disk.
    EXPECT_EQ(file().FileName(), ":memory:");
    // M2 and C3 have no description below them; M3 has no cuts, so C4 hangs at the top; Z's
    // block ended with another marker.
    EXPECT_EQ(KeyNumbers(), (std::vector<std::string>{"T", "M1", "C1", "C2", "C4"}));
    // A lock is made for each described key that is kept, under that key's number, and it is
    // opened by the key and its ancestors: C1 by itself, its master M1 and the top key T.
    EXPECT_EQ(KeysOf("C1"), (std::set<std::string>{"C1", "M1", "T"}));
    EXPECT_EQ(KeysOf("C2"), (std::set<std::string>{"C2", "M1", "T"}));
    // C4's parent M3 was dropped, so no ancestor is left to open its lock.
    EXPECT_EQ(KeysOf("C4"), (std::set<std::string>{"C4"}));
    // Three locks, for C1, C2 and C4; M3's description makes none because M3 is not imported.
    EXPECT_EQ(file().LockCount(), 3);
    for (PKey k : file().KeysByOrder())
        EXPECT_EQ(k->key_version, -1) << k->key_number;
    EXPECT_EQ(file().FindKeyByNumber("C2")->key_cuts, "13561");
    // The lock takes the description of the key it was made for.
    EXPECT_EQ(file().FindLockByNumber("C1")->lock_description, "Office");
}

TEST_F(CutwiseImportTest, SystemSettingsOfTheGenericType)
{
    ImportCutwiseText(Backup(), file());
    // sys_class SFByChamber yields the Inline_Generic type.
    auto* t = dynamic_cast<TSystemType_GenericInline*>(file().GetSystemType());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Identifier(), "Inline_Generic");
    // sys_guid, sys_number and sys_name go to UUID, SystemNumber and SystemName, the client_ lines
    // to CustomerName, CustomerEmail and PhoneNumber; the UTF-8 name is kept byte for byte.
    EXPECT_EQ(file().GetInfo("UUID"), "{0A1B}");
    EXPECT_EQ(file().GetInfo("SystemNumber"), "A-17");
    EXPECT_EQ(file().GetInfo("SystemName"),
              "Stra\xC3\x9F"
              "e");
    EXPECT_EQ(file().GetInfo("CustomerName"), "Ann");
    EXPECT_EQ(file().GetInfo("CustomerEmail"), "ann@example.org");
    EXPECT_EQ(file().GetInfo("PhoneNumber"), "+49 1");
    // From key_config: Cuts 5 gives NumberPins, Symbols the cut symbols, MaxFirstCut 6
    // DeepestFirstCut and Step 2 MinCutDiff.
    EXPECT_EQ(t->NumberPins, 5);
    EXPECT_EQ(t->CutSymbols, "0123456789");
    EXPECT_EQ(t->DeepestCut, 9);
    EXPECT_EQ(t->DeepestFirstCut, 6);
    EXPECT_EQ(t->MinCutDiff, 2);
    EXPECT_EQ(t->MaxAdjDiff, 5); // "MACS" 5.0 reads as 5
    // From perm_config: MaxAlike 3, Order as the cylinder order and TMK as the master key.
    EXPECT_EQ(t->MaxAlikeAdjCuts, 3);
    EXPECT_EQ(t->CylinderOrderText(), "ABCDE");
    EXPECT_EQ(t->MasterKey, "13579");
}

TEST_F(CutwiseImportTest, InterchangeableCoreClassAppliesStackSleeveAndControlKey)
{
    std::string system = kSystem;
    // 11 is the length of "SFByChamber"; swapping in SFICByChamber must give the
    // interchangeable-core type instead of the inline one.
    system.replace(system.find("SFByChamber"), 11, "SFICByChamber");
    ImportCutwiseText(Backup(system), file());
    auto* t = dynamic_cast<TSystemType_GenericIC*>(file().GetSystemType());
    ASSERT_NE(t, nullptr);
    // Stack 24 comes from key_config and ControlKey from perm_config of the shared system text.
    EXPECT_EQ(t->ICStackHeight, 24);
    EXPECT_EQ(t->ICGap, 2); // the sleeve 11 less the deepest cut 9
    EXPECT_EQ(t->ICControlCode, "24680");
}

TEST_F(CutwiseImportTest, AMasterKeyThatBreaksTheRulesIsKeptThroughSaveAndOpen)
{
    std::string system = kSystem;
    // 13 is the length of "TMK":"13579" with its quotes; the new master key holds X, which is not
    // among the symbols.
    system.replace(system.find("\"TMK\":\"13579\""), 13, "\"TMK\":\"9999X\"");
    ImportCutwiseText(Backup(system), file());
    const std::string path = FreshDir("cutwise-master") + "/p.tmb";
    // Saving, closing and reopening makes the type read MasterKey back from the stored project,
    // not from what the import left in memory.
    file().SaveAS(path);
    file().Close();
    file().OpenFile(path);
    auto* t = dynamic_cast<TSystemType_GenericInline*>(file().GetSystemType());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->MasterKey, "9999X");
    // The key is refused only when Generate codes the system, so import and storage keep it
    // unchanged.
    try {
        t->Generate();
        FAIL() << "coded with a broken master key";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_InvalidMasterKey");
    }
}

TEST_F(CutwiseImportTest, FaultyBackupsLeaveNoProject)
{
    std::string lines99, lines100;
    // The 99 lines x0 to x98 go to lines99 and x99 to lines100; the next line puts the 99 in
    // front, so lines100 holds 100 lines, which the reader rejects while 99 pass.
    for (int i = 0; i < 100; ++i)
        (i < 99 ? lines99 : lines100) += "x" + std::to_string(i) + "=1\r\n";
    lines100 = lines99 + lines100;

    struct TCase
    {
        const char* what;
        std::string text;
        const char* code; // empty: not a phrase of ours (the JSON parser's error)
        // True when the error comes while reading, before the open project is replaced.
        bool beforeTheProject;
    };

    // The first three cases fail while reading and must leave the old project; the repeated number
    // K fails while the keys go into the new project, which is then closed.
    const TCase cases[] = {
        {"block of 100 lines", lines100 + "!Key\r\n", "Invalid Cutwise File Format", true},
        {"bad key_config", "key_config={\"Cuts\":\r\n!System\r\n", "", true},
        {"bad perm_config", "perm_config=[1,\r\n!System\r\n", "", true},
        {"repeated key number",
         KeyBlock(1, 0, "K", "a", "1") + KeyBlock(2, 0, "K", "b", "2"),
         "Error_KeyNumberInUse",
         false},
    };
    // What fails while reading leaves the open project as it was; what fails once the new
    // project is made closes it.
    for (const auto& c : cases) {
        // Each case starts from an open in-memory project holding one key OLD, so the check after
        // the import shows whether the failed import touched it.
        file().NewFile(":memory:");
        RKey old;
        old.key_number = "OLD";
        file().InsertKey(old);
        try {
            ImportCutwiseText(c.text, file());
            ADD_FAILURE() << c.what << ": imported";
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), c.code) << c.what;
        } catch (const std::exception& e) {
            // TTumbralException is caught first, so this handler sees only other exceptions, such
            // as the JSON parser's, and accepts them only for cases with an empty code.
            EXPECT_STREQ(c.code, "") << c.what << ": " << e.what();
        }
        if (c.beforeTheProject) {
            EXPECT_EQ(KeyNumbers(), std::vector<std::string>{"OLD"}) << c.what;
        } else {
            EXPECT_FALSE(file().IsOpen()) << c.what;
        }
    }
    // A block of 99 lines and its marker is fine.
    ImportCutwiseText(lines99 + "!System\r\n" + KeyBlock(1, 0, "K", "a", "1"), file());
    // The last case left no project open, so the import above also shows a project being made with
    // none open.
    EXPECT_EQ(KeyNumbers(), std::vector<std::string>{"K"});

    try {
        // A backup path that does not exist fails with FileNotFound.
        ImportCutwiseBackup(FreshDir("cutwise-none") + "/none.Cutwise", file());
        FAIL() << "no error";
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "FileNotFound");
    }
}

TEST_F(CutwiseImportTest, BlockReaderAndJsonMembers)
{
    // Markers are whole lines; LF or CR LF; empty lines do not count.
    RCutwiseBackup b = ReadCutwiseBackup("a=1\n\n!System \nkey_id=5\r\nkey_number=K\nkey_cuts=1\n"
                                         "parent_key_id=x\n!Key\r\nkey_id=0\nkey_number=N\n"
                                         "key_cuts=2\n!Key\n");
    // "!System " has a trailing space, so it is no marker: no system text is read, and every line
    // up to the first "!Key" forms key 5, whose parent x reads as 0; the second block, with key_id
    // 0, is not kept.
    EXPECT_EQ(b.SystemText, "");
    ASSERT_EQ(b.Keys.size(), 1u);
    EXPECT_EQ(b.Keys[0].KeyId, 5);
    EXPECT_EQ(b.Keys[0].ParentKeyId, 0);

    // Members of both JSON objects come out as text in one map with the plain lines: the string
    // "6" without quotes, numbers as written even past 32 bits, true as "true", null and absent
    // members as empty; sys_name splits at its first '=' only.
    auto v = CutwiseSystemValues("key_config={\"Cuts\":\"6\",\"Step\":1.5,\"MACS\":true,"
                                 "\"Symbols\":null,\"Stack\":12345678901}\r\nsys_name=a=b\r\n");
    EXPECT_EQ(v["Cuts"], "6");
    EXPECT_EQ(v["Step"], "1.5");
    EXPECT_EQ(v["MACS"], "true");
    EXPECT_EQ(v["Symbols"], "");
    EXPECT_EQ(v["Stack"], "12345678901");
    EXPECT_EQ(v["Sleeve"], "");
    EXPECT_EQ(v["TMK"], "");
    EXPECT_EQ(v["sys_name"], "a=b");
    // With no sys_class among the values the type is Inline_Generic, the same as for SFByChamber.
    EXPECT_EQ(CutwiseSystemType(v), "Inline_Generic");
}

} // namespace

// Web orders made into projects: the preset an order names, every field of a full order, and
// orders that must leave no project behind.
#include "TestSupport.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSystemType.h"
#include "core/io/uWebOrderImport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns web order JSON into projects through ImportWebOrder, which reads a file into the global
// project, and through ReadWebOrder, FindWebOrderPreset and BuildWebOrderProject called one by
// one. Orders are written as raw bytes to fresh directories, so encodings and damaged text reach
// the reader unchanged. The cases check how a preset is found, where each member of a full order
// lands in the project, how text outside UTF-8 and a byte order mark are read, and that a refused
// order leaves no project open.
std::string WriteOrder(const std::string& name, const std::string& bytes)
{
    const std::string path = FreshDir("weborder-" + name) + "/order.json";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

int64_t BuiltInId(const std::string& identifier, const std::string& name)
{
    // Identifier and name are matched together; if no preset matches, the test fails and 0 is
    // returned.
    for (const RPreset& p : BuiltInPresets())
        if (p.Identifier == identifier && p.Name == name)
            return p.Id;
    ADD_FAILURE() << name;
    return 0;
}

// The phrase code an import fails with, or "" when it succeeds.
std::string ImportError(const std::string& path)
{
    try {
        ImportWebOrder(path);
    } catch (const TTumbralException& e) {
        return e.Code();
    }
    return "";
}

TEST(WebOrderImport, PresetByIdOrByTypeIdentifier)
{
    RPreset saved{0, "Inline_Generic", "A saved one first", "NumberPins=5"};
    // This preset is saved with the identifier of a built-in one, and the identifier alone now
    // resolves to it rather than to the built-in Sargent.
    ASSERT_TRUE(Global().InsertPreset(saved));
    const int64_t sargent = BuiltInId("Inline_Generic", "Sargent");

    struct TCase
    {
        std::string presetId; // the member's JSON
        int64_t expected;     // 0: fails
        std::string error;
    };

    // A number or a string of digits is taken as a preset id, and any other string as a type
    // identifier. An id that no preset has is invalid, while 0, an empty string and an unknown
    // identifier are unknown; a boolean is refused as no text.
    const std::vector<TCase> cases{
        {"\"Inline_Generic\"", saved.Id, ""},
        {"\"MCH_Condor\"", Global().ListPresets("MCH_Condor").front().Id, ""},
        {std::to_string(sargent), sargent, ""},
        {"\"" + std::to_string(sargent) + "\"", sargent, ""},
        {"0", 0, "Unknown Preset ID"},
        {"\"\"", 0, "Unknown Preset ID"},
        {"\"No_Such_Type\"", 0, "Unknown Preset ID"},
        {"12345", 0, "Invalid Preset ID"},
        {"true", 0, "Error_WebOrderText"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.presetId);
        try {
            const RWebOrder order = ReadWebOrder("{\"PresetId\": " + c.presetId + "}", "o.json");
            EXPECT_EQ(FindWebOrderPreset(order.PresetId).Id, c.expected);
            EXPECT_EQ(c.error, "");
        } catch (const TTumbralException& e) {
            EXPECT_EQ(e.Code(), c.error);
        }
    }
    // The saved preset is removed so that later tests do not find it.
    Global().DeletePreset(saved.Id);
}

TEST(WebOrderImport, FullOrderFieldByField)
{
    // Members this import does not read stay in the kept text, byte for byte.
    const std::string text = R"({
  "PresetId": "MCH_Matrix", "Shop": {"Cart": [1, 2]},
  "ClientInfo": {"Name": "Acme Ltd", "Email": "ann@acme.test", "Phone": 5551234,
                 "ContactPerson": "Ann", "Notes": "Deliver\r\nto the back door"},
  "QuotedPrice": 120.5,
  "Hardware": [{"PartNumber": " P1 ", "Description": "Cylinder 30/30"},
               {"PartNumber": "", "Description": "blank part"},
               {"PartNumber": "P1", "Description": "repeated"},
               {"PartNumber": "P2", "Description": "Half cylinder"}],
  "DefaultPartNumber": "P2",
  "Keys": [{"Number": "MK", "Description": "Master", "Quantity": 2},
           {"Number": 101, "Description": "Office"}],
  "Locks": [{"Number": "L1", "Description": "Front", "PartNumber": "P1"},
            {"Number": "L2", "Description": "Store", "PartNumber": "P9"},
            {"Number": "L3", "PartNumber": null}],
  "Links": [{"KeyNumber": "MK", "LockNumber": "L1"}, {"KeyNumber": "MK", "LockNumber": "L2"},
            {"KeyNumber": "101", "LockNumber": "L1"}, {"KeyNumber": "MK", "LockNumber": "L1"},
            {"KeyNumber": "ZZ", "LockNumber": "L1"}, {"KeyNumber": "101", "LockNumber": "L9"}]
})";
    // Trace of the full order: " P1 " is trimmed to P1, the blank part is dropped, and the
    // repeated P1 keeps its first description, leaving two parts with P2 as the default. Lock L2
    // names the unknown P9 and L3 has null, so both get hardware 0. Of the six links, the repeat,
    // the unknown key ZZ and the unknown lock L9 are dropped, leaving three.
    ImportWebOrder(WriteOrder("full", text));
    TTumbralFile& f = Global().ProjectFile();
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetSystemType()->Identifier(), "MCH_Matrix");
    EXPECT_EQ(f.GetInfo("JSON"), text);
    EXPECT_EQ(f.GetInfo("CustomerName"), "Acme Ltd");
    EXPECT_EQ(f.GetInfo("CustomerEmail"), "ann@acme.test");
    // JSON numbers become text, as with this phone number and the key number 101.
    EXPECT_EQ(f.GetInfo("PhoneNumber"), "5551234");
    EXPECT_EQ(f.GetInfo("ContactPerson"), "Ann");
    EXPECT_EQ(f.GetInfo("SystemNotes"), "Deliver\r\nto the back door");

    ASSERT_EQ(f.HardwareCount(), 2);
    PHardware p1 = f.FindHardwareByPartNumber("P1"), p2 = f.FindHardwareByPartNumber("P2");
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->part_description, "Cylinder 30/30");
    EXPECT_EQ(f.DefaultHardwareId(), p2->hardware_id);

    ASSERT_EQ(f.KeyCount(), 2);
    PKey mk = f.KeysByOrder()[0], office = f.KeysByOrder()[1];
    EXPECT_EQ(mk->key_number, "MK");
    EXPECT_EQ(mk->key_description, "Master");
    EXPECT_EQ(office->key_number, "101");
    EXPECT_EQ(office->key_order, 1);
    for (PKey k : {mk, office}) {
        EXPECT_EQ(k->key_cuts, "");
        EXPECT_EQ(k->key_version, 0);
    }
    ASSERT_EQ(f.LockCount(), 3);
    const std::vector<int64_t> hardware{p1->hardware_id, 0, 0};
    for (int i = 0; i < 3; ++i) {
        PLock l = f.LocksByOrder()[static_cast<size_t>(i)];
        EXPECT_EQ(l->lock_number, "L" + std::to_string(i + 1));
        EXPECT_EQ(l->hardware_id, hardware[static_cast<size_t>(i)]) << l->lock_number;
        // No pin is worked out: the pinning is all blanks.
        EXPECT_EQ(l->lock_pinning.find_first_of("0123456789"), std::string::npos);
    }
    EXPECT_EQ(f.LocksByOrder()[1]->lock_description, "Store");
    EXPECT_EQ(f.KeyLockCount(), 3);
    EXPECT_TRUE(f.IsKeyLock(mk->key_id, f.FindLockByNumber("L2")->lock_id));
    EXPECT_TRUE(f.IsKeyLock(office->key_id, f.FindLockByNumber("L1")->lock_id));
    // The built project is left unsaved and marked as modified.
    EXPECT_TRUE(f.Modified());
    f.Close();
}

TEST(WebOrderImport, TextOutsideUtf8AndByteOrderMark)
{
    // The name bytes are not valid UTF-8; they are read as Windows-1252, the code page the case is
    // named after, as the expected text shows.
    ImportWebOrder(WriteOrder("cp1252",
                              "{\"PresetId\": \"Inline_Generic\", \"ClientInfo\": "
                              "{\"Name\": \"M\xFCller \x80\"}}"));
    TTumbralFile& f = Global().ProjectFile();
    EXPECT_EQ(f.GetInfo("CustomerName"), "Müller €");
    const std::string json =
        "{\"PresetId\": \"Inline_Generic\", \"ClientInfo\": {\"Name\": \"Ω\"}}";
    // The second import replaces the project the first one left open. The byte order mark is
    // skipped and left out of the kept JSON text.
    ImportWebOrder(WriteOrder("bom", "\xEF\xBB\xBF" + json));
    EXPECT_EQ(f.GetInfo("CustomerName"), "Ω");
    EXPECT_EQ(f.GetInfo("JSON"), json);
    f.Close();
}

TEST(WebOrderImport, BadOrdersLeaveNoProject)
{
    // This is a shared prefix; each keys case completes it with its own Keys value and the closing
    // brace.
    const std::string keys = R"({"PresetId": "Inline_Generic", "Keys": )";

    struct TCase
    {
        std::string name, bytes, error;
    };

    // The 100000 nested brackets are refused for their depth; the truncated and the empty texts
    // fail in the parser.
    const std::vector<TCase> cases{
        {"array", "[1, 2]", "Error_WebOrderNotObject"},
        {"keys-object", keys + R"({"Number": "K1"}})", "Error_WebOrderList"},
        {"keys-numbers", keys + R"([1, 2]})", "Error_WebOrderList"},
        {"key-repeated", keys + R"([{"Number": "K1"}, {"Number": "K1"}]})", "Error_KeyNumberInUse"},
        {"key-control", keys + R"([{"Number": "K\n1"}]})", "Error_KeyNumberControlChars"},
        {"lock-empty",
         R"({"PresetId": "Inline_Generic", "Locks": [{"Number": "L1"}, {"Number": ""}]})",
         "Error_LockNumberRequired"},
        {"text-bool", keys + R"([{"Number": "K1", "Description": false}]})", "Error_WebOrderText"},
        {"part-break",
         R"({"PresetId": "Inline_Generic", "Hardware": [{"PartNumber": "A=B"}]})",
         "ERROR_PartNumberCharacters"},
        {"nested", std::string(100000, '[') + std::string(100000, ']'), "Error_WebOrderTooDeep"},
        {"truncated", keys + R"([{"Number": "K1"}, {"Numb)", "Error_WebOrderParse"},
        {"empty", "", "Error_WebOrderParse"},
        {"unknown-preset", R"({"PresetId": "Nothing"})", "Unknown Preset ID"},
    };
    TTumbralFile& f = Global().ProjectFile();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh project is opened before each case, so the check shows that a failed import
        // closes even a project that was already open.
        f.NewFile(":memory:");
        EXPECT_EQ(ImportError(WriteOrder(c.name, c.bytes)), c.error);
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(ImportError(TestHome() + "/no-such-order.json"), "JSON file not found");

    // Built into a project that has records already: refused, and that project stays.
    f.NewFile(":memory:");
    f.InsertKeys(-1, {"X1"});
    const RWebOrder order = ReadWebOrder(R"({"PresetId": "Inline_Generic"})", "o.json");
    EXPECT_THROW(BuildWebOrderProject(f, order, FindWebOrderPreset(order.PresetId)),
                 TTumbralException);
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.KeyCount(), 1);
    f.Close();

    // The parser's position is named.
    try {
        ReadWebOrder("{\"PresetId\": }", "shop.json");
        ADD_FAILURE();
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Args().at(0), "shop.json");
        // The position is that of the closing brace, the 14th byte of the text.
        EXPECT_EQ(e.Args().at(1), "14");
    }
}

} // namespace

// Workbooks made by a real office program: a CSV matrix converted by LibreOffice to xlsx, ods
// and xls imports alike from all three, and an exported workbook converted back to CSV shows its
// cells. LibreOffice is a test dependency: without it these tests fail.
#include "TestSupport.h"
#include "core/io/uSheetExport.h"
#include "core/io/uSheetImport.h"
#include "core/io/uWorkbook.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Converts the file with LibreOffice into the folder; the path of the result.
std::string Convert(const std::string& file, const std::string& filter, const std::string& ext)
{
    // Runs soffice headless with its own profile folder under TestHome, so conversions do not
    // share the user's profile; paths are wrapped in single quotes for the shell, and a failure
    // prints the command's output and errors.
    const std::filesystem::path in(file);
    const std::string profile = "file://" + TestHome() + "/lo-profile";
    std::string out, err;
    const int rc = RunCommand("soffice -env:UserInstallation=" + profile
                                  + " --headless --infilter=CSV:44,34,76,1 --convert-to '" + filter
                                  + "' --outdir '" + in.parent_path().string() + "' '" + file + "'",
                              &out,
                              &err);
    EXPECT_EQ(rc, 0) << out << err;
    // The result path is formed from the input's folder and stem plus the given extension, so
    // matrix.csv with "xlsx" gives matrix.xlsx beside it; it is returned even when the conversion
    // failed.
    return (in.parent_path() / in.stem()).string() + "." + ext;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LibreOfficeSheets, SofficeIsInstalled)
{
    // Not a skip: the round trips below are the only proof that real workbooks read.
    EXPECT_EQ(RunCommand("command -v soffice"), 0)
        << "LibreOffice (libreoffice-calc-nogui) is missing";
}

TEST(LibreOfficeSheets, ConvertedMatrixImportsAlikeAndExportsBack)
{
    const std::string dir = FreshDir("libreoffice");
    const std::string csv = dir + "/matrix.csv";
    // The fixture is copied into a fresh folder, since LibreOffice writes its results beside the
    // input.
    std::filesystem::copy_file(std::string(TUMBRAL_FIXTURES) + "/sheets/good/matrix.csv", csv);
    TTumbralFile& file = Global().ProjectFile();
    // The id of the first preset item, used for every import.
    const int64_t preset = Global().PresetItems().at(0).second;

    // The same CSV becomes each workbook format in turn, and each must import to the same keys,
    // locks and links.
    for (const char* ext : {"xlsx", "ods", "xls"}) {
        SCOPED_TRACE(ext);
        const std::string workbook = Convert(csv, ext, ext);
        auto book = ReadWorkbook(workbook);
        ASSERT_EQ(book->Sheets.size(), 1u);
        const TWorksheet& sheet = book->Sheets.back();
        RSheetImport options;
        options.PresetId = preset;
        // AnalyseSheet finds the matrix marked by the letter X in E3:G5, a three by three block of
        // cells.
        options.Matrix = AnalyseSheet(sheet, "", workbook);
        EXPECT_EQ(options.Matrix.Letter, "X");
        EXPECT_EQ(CellRef(options.Matrix.FirstRow, options.Matrix.FirstCol), "E3");
        EXPECT_EQ(CellRef(options.Matrix.LastRow, options.Matrix.LastCol), "G5");
        // The roles name the key and lock columns in the order the sheet gives them.
        options.KeyRoles = {TSheetRole::Number, TSheetRole::Description};
        options.LockRoles = {TSheetRole::Number,
                             TSheetRole::Description,
                             TSheetRole::PartNumber,
                             TSheetRole::Quantity};
        ImportSheet(sheet, options, file);

        std::vector<std::string> keys, locks;
        for (PKey k : file.KeysByOrder())
            keys.push_back(k->key_number + "/" + k->key_description);
        for (PLock l : file.LocksByOrder())
            locks.push_back(l->lock_number + "/" + l->lock_description + "/"
                            + file.FindHardware(l->hardware_id)->part_number);
        EXPECT_EQ(keys, (std::vector<std::string>{"K1/Master", "K2/Office", "K3/Store"}));
        EXPECT_EQ(locks,
                  (std::vector<std::string>{
                      "L1/Front door/P-30", "L2/Office/P-30", "L3/Store \xC3\xBC/P-35"}));
        std::set<std::string> links;
        for (PKeyLock kl : file.KeyLocksByKey())
            links.insert(file.FindKey(kl->key_id)->key_number + "-"
                         + file.FindLock(kl->lock_id)->lock_number);
        // Six links from the X cells: K1 opens all three locks, K2 the first two and K3 only L3.
        EXPECT_EQ(links,
                  (std::set<std::string>{"K1-L1", "K2-L1", "K1-L2", "K2-L2", "K1-L3", "K3-L3"}));
        const auto json = nlohmann::json::parse(file.GetInfo("JSON"));
        // Quantities land in the project's JSON info, one entry per lock in lock order.
        EXPECT_EQ(json["Locks"][0]["Quantity"], 2);
        EXPECT_EQ(json["Locks"][1]["Quantity"], 1);
        EXPECT_EQ(json["Locks"][2]["Quantity"], 0);

        // Only the xlsx pass exports, after its own import; the conversion back to CSV writes one
        // file per sheet, named after the sheet.
        if (std::string(ext) == "xlsx") {
            // Our own workbook, opened by LibreOffice: every sheet as CSV.
            const std::string exported = dir + "/exported.xlsx";
            ExportSpreadsheet(file, nullptr, exported);
            Convert(exported,
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                    "csv");
            const std::string general = ReadText(dir + "/exported-General.csv");
            const std::string keySheet = ReadText(dir + "/exported-Keys.csv");
            const std::string lockSheet = ReadText(dir + "/exported-Locks.csv");
            EXPECT_NE(general.find("System"), std::string::npos) << general;
            EXPECT_NE(keySheet.find("K1,Master"), std::string::npos) << keySheet;
            EXPECT_NE(keySheet.find("K3,Store"), std::string::npos) << keySheet;
            EXPECT_NE(lockSheet.find("L3,Store \xC3\xBC,P-35"), std::string::npos) << lockSheet;
        }
        // Closing makes the next format import into a new project.
        file.Close();
    }
}

} // namespace

/*
 * Turns an open project into one of three CSV texts and writes them to a stream or a file.
 * WriteCsvExport first checks that the project is open, then dispatches on the kind to one of
 * three writers. Each writer fills the columns of a TDRW_Text and writes one row at a time.
 * ExportCsv and the registry format both build the whole text in the writer before copying it to
 * its destination. The phrase, word and file-name helpers map each kind to the names used by the
 * dialogs and the command line.
 */
#include "core/io/uCsvExport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uDataReaderWriter.h"
#include "core/io/uFileFormats.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <ostream>
#include <system_error>
#include <unordered_map>

namespace {

void SetText(TDRW_Text& out, int column, const std::string& text)
{
    out.GetColumn(column)->value = text;
}

void WriteKeys(TTumbralFile& file, TDRW_Text& out)
{
    // Three columns, each named through Translate from a phrase code, so the header follows the
    // translation in use.
    out.SetColumnCount(3);
    out.SetName(0, Translate("colKeyNumber"));
    out.SetName(1, Translate("colKeyDescription"));
    out.SetName(2, Translate("colKeyCuts"));
    // One row per key, in the project's key order.
    for (PKey key : file.KeysByOrder()) {
        SetText(out, 0, key->key_number);
        SetText(out, 1, key->key_description);
        SetText(out, 2, key->key_cuts);
        out.WriteRow(true);
    }
    out.WriteHeader(); // a project without keys still gets its header line
}

void WriteKeySets(TTumbralFile& file, TDRW_Text& out)
{
    out.SetColumnCount(5);
    out.SetName(0, Translate("colLockNumber"));
    out.SetName(1, Translate("colLockDescription"));
    out.SetName(2, Translate("col_PartNumber"));
    out.SetName(3, Translate("colPinning"));
    out.SetName(4, Translate("col_PartDescription"));
    TSystemType* type = file.GetSystemType();
    for (PLock lock : file.LocksByOrder()) {
        // A lock may have no hardware and the project may have no system type; either way the
        // affected cells are written empty rather than skipped, so every row keeps all five
        // columns.
        PHardware hardware = file.GetLockHardware(lock);
        SetText(out, 0, lock->lock_number);
        SetText(out, 1, lock->lock_description);
        SetText(out, 2, hardware ? hardware->part_number : std::string());
        SetText(out, 3, type ? type->PinningChartText(lock) : std::string());
        SetText(out, 4, hardware ? hardware->part_description : std::string());
        out.WriteRow(true);
    }
    out.WriteHeader();
}

void WriteKeyMatrix(TTumbralFile& file, TDRW_Text& out)
{
    const std::vector<PLock>& locks = file.LocksByOrder();
    // The first two columns hold each key's description and number, and each further column is one
    // lock in lock order; for example, 3 locks give 5 columns.
    const int columns = static_cast<int>(locks.size()) + 2;
    // No header line: two rows of lock labels take its place.
    out.HeaderLineWanted = false;
    out.SetColumnCount(columns);
    // Clears every cell, so the two leading cells of both label rows stay empty; the later SetText
    // calls only touch the lock columns.
    for (int c = 0; c < columns; ++c)
        out.GetColumn(c)->value = std::string();
    for (size_t i = 0; i < locks.size(); ++i)
        SetText(out, static_cast<int>(i) + 2, locks[i]->lock_description);
    // First label row: the lock descriptions. The second row reuses the same columns, overwritten
    // with the lock numbers.
    out.WriteRow(false);
    for (size_t i = 0; i < locks.size(); ++i)
        SetText(out, static_cast<int>(i) + 2, locks[i]->lock_number);
    out.WriteRow(false);

    // The marks of a key come from its links, not from asking about every lock. With as many
    // columns as locks the rows are put together from the two quoted cells they can hold.
    std::unordered_map<int64_t, size_t> columnOfLock;
    // Maps each lock id to its column, so a link finds its cell without searching the lock list.
    columnOfLock.reserve(locks.size());
    for (size_t i = 0; i < locks.size(); ++i)
        columnOfLock.emplace(locks[i]->lock_id, i);
    // Both cell texts are formed once with the separator in front, so each lock cell of a key row
    // is one plain append of either text.
    const std::string empty = out.Separator + out.FormatRecord({std::string()});
    const std::string mark = out.Separator + out.FormatRecord({"X"});
    const std::vector<PKeyLock>& links = file.KeyLocksByKey();
    std::vector<char> marked(locks.size(), 0);
    std::string row;
    for (PKey key : file.KeysByOrder()) {
        // A key's links lie together in this list. The walk starts at the key's first link and
        // stops at the end or at a link of another key. A negative start, meaning no links, skips
        // the walk. A link to a lock missing from the map is ignored.
        int link = file.FirstKeyLockOfKey(key->key_id);
        for (; link >= 0 && link < static_cast<int>(links.size())
               && links[static_cast<size_t>(link)]->key_id == key->key_id;
             ++link) {
            auto it = columnOfLock.find(links[static_cast<size_t>(link)]->lock_id);
            if (it != columnOfLock.end())
                marked[it->second] = 1;
        }
        // Description before number, matching the order of the two empty leading cells of the
        // label rows.
        row = out.FormatRecord({key->key_description, key->key_number});
        size_t used = row.size();
        // Grows the row for the longest possible case, then trims it to what was written. For
        // example, 3 locks with a link only to the second give description, number, empty, X,
        // empty.
        row.resize(used + marked.size() * std::max(mark.size(), empty.size()));
        char* at = row.data() + used;
        for (char& m : marked) {
            // A few bytes per cell: copied by hand, a library call each would cost more.
            for (char c : m ? mark : empty)
                *at++ = c;
            // Clearing each mark as it is copied leaves the vector all zero for the next key,
            // without a separate pass.
            m = 0;
        }
        row.resize(static_cast<size_t>(at - row.data()));
        out.WriteFormattedRecord(row);
    }
}

class TCsvFileFormat : public TFileFormat
{
public:
    std::string Name() const override { return "CSV"; }

    std::string ActionName() const override { return "actExportCSV"; }

    std::string DialogName() const override { return "dlgExportCSV"; }

    std::vector<RFileFilter> Filters() const override { return {{"CSV", "*.csv"}, {"All", "*"}}; }

    std::string DefaultExtension() const override { return "csv"; }

    bool CanWrite() const override { return true; }

    std::vector<RFormatSwitch> Switches() const override
    {
        return {{"keysets", "the locks with their part numbers and pin charts"},
                {"matrix", "the key matrix"}};
    }

    void Write(TTumbralFile& file, std::ostream& out, const RFormatOptions& options) const override
    {
        // Keys unless a switch says otherwise; when both switches are given, keysets wins.
        TCsvExportKind kind = TCsvExportKind::Keys;
        if (options.Has("keysets"))
            kind = TCsvExportKind::KeySets;
        else if (options.Has("matrix"))
            kind = TCsvExportKind::KeyMatrix;
        // The export is built in memory first, then copied to the stream in a single write.
        TDRW_Text writer;
        WriteCsvExport(file, kind, writer);
        const std::string text = writer.Contents();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
};

} // namespace

// Any value other than KeySets or KeyMatrix falls through to Keys, here and in CsvExportWord.
const char* CsvExportPhrase(TCsvExportKind kind)
{
    switch (kind) {
    case TCsvExportKind::KeySets:
        return "KeySets";
    case TCsvExportKind::KeyMatrix:
        return "KeyMatrix";
    default:
        return "Keys";
    }
}

const char* CsvExportWord(TCsvExportKind kind)
{
    switch (kind) {
    case TCsvExportKind::KeySets:
        return "keysets";
    case TCsvExportKind::KeyMatrix:
        return "matrix";
    default:
        return "keys";
    }
}

bool CsvExportKindOfWord(const std::string& word, TCsvExportKind& kind)
{
    // Exact, case-sensitive comparison with the three words; kind is left untouched when nothing
    // matches.
    for (TCsvExportKind k :
         {TCsvExportKind::Keys, TCsvExportKind::KeySets, TCsvExportKind::KeyMatrix}) {
        if (word == CsvExportWord(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

std::string CsvExportFileName(TTumbralFile& file, TCsvExportKind kind)
{
    // The base is cleaned before the empty test, and the joined name is cleaned again, so the
    // translated phrase goes through the same cleaning.
    std::string base = CleanFileName(
        ProjectFileSuggestion(file.GetInfo("SystemNumber"), file.GetInfo("SystemName")));
    if (base.empty())
        base = Translate("Export");
    return CleanFileName(base + " - " + Translate(CsvExportPhrase(kind)));
}

void WriteCsvExport(TTumbralFile& file, TCsvExportKind kind, TDRW_Text& out)
{
    // Checked before anything is written. A kind outside the three writes nothing.
    file.CheckOpen();
    switch (kind) {
    case TCsvExportKind::Keys:
        WriteKeys(file, out);
        break;
    case TCsvExportKind::KeySets:
        WriteKeySets(file, out);
        break;
    case TCsvExportKind::KeyMatrix:
        WriteKeyMatrix(file, out);
        break;
    }
}

void ExportCsv(TTumbralFile& file, TCsvExportKind kind, const std::string& path)
{
    // Only a project held in a real file has a file name the target could clash with.
    if (file.HasRealFile() && IsSameFile(path, file.FileName()))
        throw TTumbralException("Error_WriteOntoOpenProject", {path});
    if (!IsFileNameToWrite(path))
        throw TTumbralException("Error_CannotWriteFile", {path, Translate("Error_NotAFileName")});
    // The text is complete before the file is touched, so a failure while building leaves the
    // target as it was.
    TDRW_Text writer;
    WriteCsvExport(file, kind, writer);
    try {
        writer.SaveToFile(path);
    } catch (const std::system_error& e) {
        throw TTumbralException("Error_CannotWriteFile", {path, e.code().message()});
    }
}

const TFileFormat& CsvFileFormat()
{
    // Made on first use and shared by every caller.
    static const TCsvFileFormat format;
    return format;
}

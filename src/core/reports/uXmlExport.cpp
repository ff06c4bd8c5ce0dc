/*
 * Turns the open project into a TXmlNode tree and writes its text, and offers that as a registered
 * export format. BuildTree reads the information values, the hardware, the keys and locks in
 * display order, and then the key-lock links straight from the database. Step moves the progress
 * window only while Write runs, and a scope object keeps that window shown for the whole of Write.
 * Export passes the registered format to ExportToFile.
 */
#include "core/reports/uXmlExport.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uProgress.h"
#include "core/io/uFileFormats.h"
#include "core/reports/uXmlNode.h"
#include "core/storage/uMinDatabase.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <ostream>

namespace {

// The format options are not used. Each Write makes a new exporter for the file it is given.
class TXmlFileFormat : public TFileFormat
{
public:
    std::string Name() const override { return "XML"; }

    std::string ActionName() const override { return "actExportXML"; }

    std::string CliName() const override { return "export-xml"; }

    std::string CliSummary() const override
    {
        return "Write the project's information values, hardware, keys, locks and links as XML "
               "to OUT. Prints the path written.";
    }

    std::string DialogName() const override { return "dlgExportXML"; }

    std::vector<RFileFilter> Filters() const override { return {{"XML", "*.xml"}, {"All", "*"}}; }

    std::string DefaultExtension() const override { return "xml"; }

    bool CanWrite() const override { return true; }

    void Write(TTumbralFile& file, std::ostream& out, const RFormatOptions&) const override
    {
        TXmlExport(file).Write(out);
    }
};

// Hides the progress window however the export ends.
class TProgressScope
{
public:
    // The window is shown when the scope starts. The destructor hides it however the scope ends,
    // including by an exception.
    TProgressScope() { GlobalProgress().Show(Translate("Exporting")); }

    ~TProgressScope() { GlobalProgress().Hide(); }

    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;
};

} // namespace

TXmlExport::TXmlExport(TTumbralFile& file)
    : m_file(file)
{}

void TXmlExport::Step(int percent)
{
    if (m_progress)
        GlobalProgress().SetPercent(percent);
}

std::unique_ptr<TXmlNode> TXmlExport::BuildTree()
{
    auto root = std::make_unique<TXmlNode>("Tumbral.System");
    TXmlNode& info = root->AddNew("Info");
    // Each information value becomes a child element named after the value's name, with the value
    // as its text.
    for (const RNameValue& row : m_file.GetAllInfo())
        info.AddNew(row.name).SetText(row.value);
    Step(10);

    TXmlNode& hardware = root->AddNew("Hardware");
    hardware.SetAttribute("BlankPartCode", m_file.GetInfo("BlankPartCode"));
    hardware.SetAttribute("BlankDescription", m_file.GetInfo("BlankDescription"));
    hardware.SetAttribute("DefaultHardwareId", std::to_string(m_file.DefaultHardwareId()));
    for (int i = 0; i < m_file.HardwareCount(); ++i) {
        // Items are read by position, from 0 to one less than HardwareCount.
        const RHardware* item = m_file.HardwareAt(i);
        TXmlNode& node = hardware.AddNew("LockHardware");
        node.SetAttribute("ID", std::to_string(item->hardware_id));
        node.SetAttribute("PartNumber", item->part_number);
        node.SetAttribute("Description", item->part_description);
    }

    TXmlNode& keys = root->AddNew("Keys");
    for (const RKey* key : m_file.KeysByOrder()) {
        TXmlNode& node = keys.AddNew("Key");
        node.SetAttribute("ID", std::to_string(key->key_id));
        node.SetAttribute("Number", key->key_number);
        node.SetAttribute("Description", key->key_description);
        node.SetAttribute("Cuts", key->key_cuts);
    }
    Step(20);

    TXmlNode& locks = root->AddNew("Locks");
    for (const RLock* lock : m_file.LocksByOrder()) {
        TXmlNode& node = locks.AddNew("Lock");
        node.SetAttribute("ID", std::to_string(lock->lock_id));
        node.SetAttribute("Number", lock->lock_number);
        node.SetAttribute("Description", lock->lock_description);
        node.SetAttribute("HardwareId", std::to_string(lock->hardware_id));
    }
    Step(30);

    // The links in the order of the project's key-lock table.
    TXmlNode& links = root->AddNew("Links");
    auto q = m_file.Database().CreateQuery();
    // Ordering by rowid gives the links in the order the table stores them, since the table has no
    // order column of its own.
    q->SetSQL("select key_id, lock_id from key_lock order by rowid");
    q->Open();
    while (q->Next()) {
        TXmlNode& node = links.AddNew("Link");
        node.SetAttribute("KeyID", std::to_string(q->GetField(0).AsInteger()));
        node.SetAttribute("LockID", std::to_string(q->GetField(1).AsInteger()));
    }
    q->Close();
    Step(50);
    return root;
}

void TXmlExport::Write(std::ostream& out)
{
    // The scope is made before the try block, so the window is hidden on a normal return and on an
    // exception alike.
    TProgressScope scope;
    m_progress = true;
    try {
        GlobalProgress().SetPercent(0);
        // The whole text is built in memory first, so a failure while building the tree writes
        // nothing to out.
        const std::string text = BuildTree()->AsText();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        GlobalProgress().SetPercent(100);
    } catch (...) {
        // The flag is reset on both paths, so a later BuildTree called outside Write leaves the
        // progress window alone.
        m_progress = false;
        throw;
    }
    m_progress = false;
}

void TXmlExport::Export(const std::string& path)
{
    ExportToFile(XmlFileFormat(), m_file, path, {});
}

const TFileFormat& XmlFileFormat()
{
    // A function-local static, made once on its first call; C++11 makes that first initialisation
    // thread-safe.
    static const TXmlFileFormat format;
    return format;
}

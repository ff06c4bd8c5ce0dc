/*
 * Holds the registry of file formats and the export path built on it. RegisterFileFormats fills
 * the registry once, in menu order, and the Find functions look a format up by its action or
 * command-line name. ExportToFile checks the target, has the format write the whole text into
 * memory and then replaces the file. The TFileFormat defaults make a format ask nothing and refuse
 * both reading and writing until it overrides them.
 */
#include "core/io/uFileFormats.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/io/uCsvExport.h"
#include "core/io/uCutwiseImport.h"
#include "core/io/uSSIExport.h"
#include "core/io/uSheetExport.h"
#include "core/io/uWebOrderImport.h"
#include "core/reports/uHTMLExport.h"
#include "core/reports/uXmlExport.h"
#include "core/storage/uTumbralFile.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

bool TFileFormat::AskOptions(TPrompts&, RFormatOptions&) const
{
    // Formats with no choices go ahead without asking.
    return true;
}

void TFileFormat::Write(TTumbralFile&, std::ostream&, const RFormatOptions&) const
{
    throw std::logic_error("[TFileFormat.Write] " + Name() + " cannot be written");
}

void TFileFormat::Read(std::istream&, TTumbralFile&, const RFormatOptions&) const
{
    throw std::logic_error("[TFileFormat.Read] " + Name() + " cannot be read");
}

TClassRegistry<TFileFormat>& FileFormats()
{
    // A function-local static, so the registry exists before the first registration whatever the
    // start-up order.
    static TClassRegistry<TFileFormat> registry("FileFormat index out of bounds ");
    return registry;
}

void RegisterFileFormats()
{
    static bool done = false;
    // A second call returns at once, so no format is registered twice.
    if (done)
        return;
    done = true;
    // In the order of the export menu.
    FileFormats().Register(&CsvFileFormat());
    FileFormats().Register(&XmlFileFormat());
    FileFormats().Register(&HTMLFileFormat());
    FileFormats().Register(&CutwiseFileFormat());
    FileFormats().Register(&SpreadsheetFileFormat());
    FileFormats().Register(&WebOrderFileFormat());
    FileFormats().Register(&SSIFileFormat());
}

const TFileFormat* FindFormatByAction(const std::string& actionName)
{
    // An empty name never matches, not even the formats whose ActionName is empty by default.
    if (actionName.empty())
        return nullptr;
    return FileFormats().Find([&](const TFileFormat& f) { return f.ActionName() == actionName; });
}

const TFileFormat* FindFormatByCliName(const std::string& cliName)
{
    if (cliName.empty())
        return nullptr;
    return FileFormats().Find([&](const TFileFormat& f) { return f.CliName() == cliName; });
}

void ExportToFile(const TFileFormat& format,
                  TTumbralFile& file,
                  const std::string& path,
                  const RFormatOptions& options)
{
    // Only a project with a real file can be overwritten by mistake; a project held in memory
    // skips the comparison.
    if (file.HasRealFile() && IsSameFile(path, file.FileName()))
        throw TTumbralException("Error_WriteOntoOpenProject", {path});
    if (!IsFileNameToWrite(path))
        throw TTumbralException("Error_CannotWriteFile", {path, Translate("Error_NotAFileName")});
    // The whole output exists before the file is touched, so an error in Write leaves the target
    // as it was.
    std::ostringstream out;
    format.Write(file, out, options);
    try {
        WriteFileReplacing(path, std::move(out).str());
    } catch (const std::system_error& e) {
        throw TTumbralException("Error_CannotWriteFile", {path, e.code().message()});
    }
}

std::string ExportFileSuggestion(TTumbralFile& file, const std::string& extension)
{
    std::string name;
    if (file.HasRealFile())
        name = std::filesystem::path(file.FileName()).stem().string();
    else
        name = ProjectFileSuggestion(file.GetInfo("SystemNumber"), file.GetInfo("SystemName"));
    name = CleanFileName(name);
    // Cleaning can leave nothing, so the translated word and then the fixed "Export" serve as
    // fallbacks.
    if (name.empty())
        name = CleanFileName(Translate("Export"));
    if (name.empty())
        name = "Export";
    return name + "." + extension;
}

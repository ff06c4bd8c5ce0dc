#pragma once

#include <functional>
#include <map>
#include <string>

class TFileFormat;
class TTumbralFile;
struct RLock;

// The open project as one self-contained HTML page: the system details, the key matrix, the
// key list and the lock list, optionally with cuts and pin charts. The page is the program's
// template with its phrase tags ("{%code%}") and value tags ("[%name%]") filled in; a script in
// the page turns it into a small tabbed viewer.
//
// Everything taken from the project or a translation is HTML-escaped before it reaches the
// page: a description from an imported file must never become markup or script.
class THTMLExport
{
public:
    explicit THTMLExport(TTumbralFile& file);

    // The value tags' contents by name, as the last build filled them.
    std::map<std::string, std::string> Values;
    // Key cuts, pin charts and the system type's settings are written.
    bool IncludeCodes = false;
    // Locks as rows and keys as columns; read from the setting "SwapKeysAndLocks" by each build.
    bool Swap = false;

    // The filled page.
    std::string BuildPage();
    // Writes the page to the file (beside it first, then renamed into place). A file that
    // cannot be written raises "Error_CannotWriteFile" with the system's reason.
    void Export(const std::string& path);

    // Fills Values from the project (the setting "SwapKeysAndLocks" read first).
    void FillValues();
    // The lock's pin chart as the lock table shows it; empty when the type gives none.
    std::string PinChart(const RLock* lock);

    // The text with & < > " written as entities.
    static std::string Escape(const std::string& text);
    // Escaped, without surrounding blanks and control characters, every blank as "&nbsp;";
    // "&nbsp" when nothing is left.
    static std::string Safe(const std::string& text);
    // One scan over the template: each "{%code%}" becomes phrase(code) and each "[%name%]"
    // value(name); a tag without its end is dropped and the scan goes on after it. What is
    // inserted is never scanned again.
    static std::string FillTags(const std::string& text,
                                const std::function<std::string(const std::string&)>& phrase,
                                const std::function<std::string(const std::string&)>& value);

private:
    std::string ProjectName();
    std::string DetailsTable();
    void AddSystemTypeRows(std::string& out);
    std::string SystemNotes();
    void FillMatrixValues();
    std::string KeyTable();
    std::string LockTable();

    TTumbralFile& m_file;
};

// The HTML page as a registered export format ("actExportHTML", "export-html").
const TFileFormat& HTMLFileFormat();

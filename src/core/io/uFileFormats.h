#pragma once

#include "core/common/uClassRegistry.h"

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

class TPrompts;
class TTumbralFile;

// One entry of a file dialog's type list: a name and its patterns ("HTML", "*.html").
struct RFileFilter
{
    std::string Name;
    std::string Patterns; // blank-separated
};

// A yes/no choice of a format (the command line's flag --Name, a question of the desktop).
struct RFormatSwitch
{
    std::string Name; // "codes"
    std::string Help; // the command line's help text
};

// The choices an import or export runs with.
struct RFormatOptions
{
    std::set<std::string> Switches; // names of the switches that are on

    bool Has(const std::string& name) const { return Switches.count(name) > 0; }
};

// A file format the program reads (an import) or writes (an export). The main window's import
// and export commands and the command line's are made from the registered formats.
class TFileFormat
{
public:
    virtual ~TFileFormat() = default;

    // Short name for messages and lists ("HTML").
    virtual std::string Name() const = 0;

    // The main window's action that runs it ("actExportHTML"); empty when it has none.
    virtual std::string ActionName() const { return {}; }

    // The command line's command ("export-html") and its one-line summary; empty when it has
    // none.
    virtual std::string CliName() const { return {}; }

    virtual std::string CliSummary() const { return {}; }

    // The file dialog: its component name (its title is the phrase Name + ".Title"), the type
    // list and the extension given to a name typed without one.
    virtual std::string DialogName() const = 0;
    virtual std::vector<RFileFilter> Filters() const = 0;
    virtual std::string DefaultExtension() const = 0;

    virtual bool CanRead() const { return false; }

    virtual bool CanWrite() const { return false; }

    virtual std::vector<RFormatSwitch> Switches() const { return {}; }

    // Asks the desktop user for the choices before a write or read; false when cancelled.
    virtual bool AskOptions(TPrompts& prompts, RFormatOptions& options) const;

    // Writes the open project to the stream. Formats that cannot raise std::logic_error.
    virtual void Write(TTumbralFile& file, std::ostream& out, const RFormatOptions& options) const;
    // Reads the stream into the (new, open) project. Formats that cannot raise
    // std::logic_error.
    virtual void Read(std::istream& in, TTumbralFile& file, const RFormatOptions& options) const;
};

// The registered formats, in the order menus list them.
TClassRegistry<TFileFormat>& FileFormats();
// Registers the built-in formats once; safe to call more than once (and during start-up).
void RegisterFileFormats();
// The registered format of that action or command-line name, or null.
const TFileFormat* FindFormatByAction(const std::string& actionName);
const TFileFormat* FindFormatByCliName(const std::string& cliName);

// Writes the project in the format to the file: the whole text is made first, then written
// beside the file and renamed into place, so a failure leaves no partial file and an earlier
// file unchanged. Refuses the project's own file ("Error_WriteOntoOpenProject"); a file that
// cannot be written raises "Error_CannotWriteFile" with the name and the system's reason.
void ExportToFile(const TFileFormat& format,
                  TTumbralFile& file,
                  const std::string& path,
                  const RFormatOptions& options);

// The file name an export offers: the project file's name with the format's extension instead
// of its own, or for a project without a file the system number and name (as Save As offers
// them), or the phrase "Export" when neither is set; cleaned by CleanFileName.
std::string ExportFileSuggestion(TTumbralFile& file, const std::string& extension);

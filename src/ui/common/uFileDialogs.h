#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

// What a command asks of a file dialog.
struct TFileDialogRequest
{
    std::string Name;          // component name ("dlgOpen"); its title is the phrase Name.Title
    bool Save = false;         // a save dialog (any name) or an open dialog (an existing file)
    bool Folder = false;       // a folder chooser (an existing folder) instead
    std::string Filter;        // in the toolkit's form: "Tumbral (*.tmb)"
    std::string DefaultSuffix; // added to a typed name without one ("tmb")
    std::string Directory;     // where the dialog starts
    std::string SuggestedName; // the file name offered
};

// The file dialogs of the program, one call each: the chosen file, or empty when cancelled.
class TFileDialogs
{
public:
    virtual ~TFileDialogs() = default;
    virtual std::string Choose(QWidget* parent, const TFileDialogRequest& request) = 0;
};

// The toolkit's file dialog.
class TQtFileDialogs : public TFileDialogs
{
public:
    std::string Choose(QWidget* parent, const TFileDialogRequest& request) override;
    // The dialog as Choose shows it. It is made for one use, so no translation pass ever walks
    // into the toolkit's own widgets inside it.
    static std::unique_ptr<QFileDialog> Make(QWidget* parent, const TFileDialogRequest& request);
};

// Answers from a list, for tests: each dialog takes the next answer (an empty one, or none left,
// cancels) and is recorded.
class TScriptedFileDialogs : public TFileDialogs
{
public:
    std::deque<std::string> answers;
    std::vector<TFileDialogRequest> asked;

    std::string Choose(QWidget* parent, const TFileDialogRequest& request) override;
};

// The process-wide file dialogs: the toolkit's unless a test set its own.
TFileDialogs& GlobalFileDialogs();
void SetGlobalFileDialogs(TFileDialogs* dialogs);

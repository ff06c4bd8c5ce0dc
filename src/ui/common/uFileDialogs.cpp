/*
 * Turns a TFileDialogRequest into a configured QFileDialog, runs it modally and returns the first
 * chosen path, or an empty string on cancel. The scripted variant replays queued answers and
 * records each request instead. GlobalFileDialogs returns whatever SetGlobalFileDialogs last set,
 * or else one static toolkit instance.
 */
#include "ui/common/uFileDialogs.h"

#include "ui/common/uTranslateWidgets.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>

namespace {

// Not owned: an object set here must outlive its use, and null means the toolkit dialogs.
TFileDialogs*& CurrentDialogs()
{
    static TFileDialogs* current = nullptr;
    return current;
}

} // namespace

std::unique_ptr<QFileDialog> TQtFileDialogs::Make(QWidget* parent,
                                                  const TFileDialogRequest& request)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setObjectName(QString::fromStdString(request.Name));
    // Named before the translation pass so that the pass sees the component name.
    TranslateComponent(dialog.get());
    dialog->setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Folder wins over Save: the modes are reset to open plus directories only, so Save has no
    // effect for a folder chooser.
    if (request.Folder) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    }
    if (!request.DefaultSuffix.empty())
        dialog->setDefaultSuffix(QString::fromStdString(request.DefaultSuffix));
    if (!request.Filter.empty())
        dialog->setNameFilter(QString::fromStdString(request.Filter));
    // An empty Directory starts the dialog in the user's home folder.
    dialog->setDirectory(request.Directory.empty() ? QDir::homePath()
                                                   : QString::fromStdString(request.Directory));
    if (!request.SuggestedName.empty())
        dialog->selectFile(QString::fromStdString(request.SuggestedName));
    return dialog;
}

std::string TQtFileDialogs::Choose(QWidget* parent, const TFileDialogRequest& request)
{
    auto dialog = Make(parent, request);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty QString when nothing is selected, which comes back as an empty
    // path.
    return dialog->selectedFiles().value(0).toStdString();
}

std::string TScriptedFileDialogs::Choose(QWidget*, const TFileDialogRequest& request)
{
    asked.push_back(request);
    // The request is recorded even when no answer is left.
    if (answers.empty())
        return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

TFileDialogs& GlobalFileDialogs()
{
    static TQtFileDialogs qtDialogs;
    // With nothing set, the static toolkit instance is used.
    return CurrentDialogs() ? *CurrentDialogs() : qtDialogs;
}

void SetGlobalFileDialogs(TFileDialogs* dialogs)
{
    CurrentDialogs() = dialogs;
}

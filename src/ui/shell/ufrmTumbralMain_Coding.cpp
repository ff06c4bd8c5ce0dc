// The main window's commands on the open project (coding, the phantom check) and its small
// windows (presets, manual, about).
#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uStatusTexts.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uFinally.h"
#include "ui/common/ufrmTumbralBase.h"
#include "ui/engine/ufrmPresets.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/workspace/ufrmProject.h"

#include <QAction>
#include <QDesktopServices>
#include <QGroupBox>
#include <QUrl>

#include <chrono>

#ifndef TUMBRAL_VERSION
// Fallback used by the About text when the build does not supply TUMBRAL_VERSION.
#define TUMBRAL_VERSION "1.0.0"
#endif

namespace {

const char* const kManualName = "Tumbral - Manual - English.pdf";

} // namespace

// Does nothing unless a project is open and has a system type; otherwise it runs the type's
// Generate with the controls and the project window disabled.
void TfrmTumbralMain::DoCodeSystem()
{
    TTumbralFile& file = File();
    TSystemType* type = file.IsOpen() ? file.GetSystemType() : nullptr;
    if (!type)
        return;
    // A QPointer goes null if the project window is deleted while Generate runs, so the cleanup
    // below never touches a destroyed window.
    QPointer<TfrmProject> projectWindow = m_projectWindow;
    // Also after a failure or an abort, once the window is no longer busy.
    TFinally updated([this] { UpdateActions(); });
    {
        TBusyScope busy(*this);
        _gbControls->setEnabled(false);
        if (projectWindow)
            projectWindow->setEnabled(false);
        // Made after the busy scope, so it is destroyed first: controls come back and pages reload
        // while still busy, and the outer UpdateActions runs only after m_busy has dropped.
        TFinally done([this, projectWindow]() {
            _gbControls->setEnabled(true);
            if (projectWindow) {
                projectWindow->setEnabled(true);
                // Every page shows the new cuts and pinnings, the details panel included.
                projectWindow->ReloadPages();
            }
            Global().HideProgress();
            update();
        });
        const auto start = std::chrono::steady_clock::now();
        Global().ShowProgress(Translate("Progress_CodingSystem"));
        // Each handler sets its status text and rethrows, so the caller still sees the abort or
        // failure and the success status below is skipped.
        try {
            type->Generate();
        } catch (const TAbortException&) {
            ShowStatus(Translate("Status_CodingAborted"));
            throw;
        } catch (...) {
            ShowStatus(Translate("Status_CodingFailed"));
            throw;
        }
        // A double duration counts seconds, so a run of two and a half seconds hands 2.5 to
        // CodedText.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ShowStatus(CodedText(file, took.count()));
    }
}

// Counting runs under the busy mark, and the detail lines are built only when keys were found; the
// prompts come after the scope, once progress is hidden.
void TfrmTumbralMain::DoPhantomCheck()
{
    TTumbralFile& file = File();
    TSystemType* type = file.IsOpen() ? file.GetSystemType() : nullptr;
    if (!type || !type->SupportsPhantomCheck())
        return;
    int found = 0;
    std::vector<std::string> lines;
    {
        TBusyScope busy(*this);
        TFinally done([]() { Global().HideProgress(); });
        Global().ShowProgress(Translate("Progress_PhantomCheck"));
        found = type->FindKeysWithPhantoms();
        if (found > 0)
            lines = PhantomLines(file, *type);
    }
    ShowStatus(PhantomStatusText(found));
    TPrompts& prompts = GlobalPrompts();
    if (found == 0)
        prompts.Information(Translate("NoPhantoms.Title"), Translate("NoPhantoms.Text"));
    else
        prompts.WarningList(
            Translate("PhantomsFound.Title"), TranslateCount("PhantomsFound.Text", found), lines);

    // Starts with the count and the action text with its mnemonic ampersands removed, for example
    // "3 " followed by the label.
    QString hint = QString::number(found) + " " + actPhantomCheck->text().remove('&');
    int listed = 0;
    // At most ten keys are listed; an id with no key in the file is skipped and does not count
    // toward the ten.
    for (int64_t id : type->KeysWithPhantomIds) {
        if (listed == 10)
            break;
        if (PKey key = file.FindKey(id)) {
            hint += "\n" + QString::fromStdString(key->key_number) + " ["
                    + QString::fromStdString(type->KeyCutsDisplayText(key->key_cuts)) + "]";
            ++listed;
        }
    }
    // The hint is kept and also set as the action's tooltip.
    m_phantomHint = hint;
    actPhantomCheck->setToolTip(hint);
    UpdateActions();
}

void TfrmTumbralMain::DoPresets()
{
    // Runs the presets window to its end before the actions are refreshed.
    TfrmTumbralBase::Execute<TfrmPresets>();
    UpdateActions();
}

void TfrmTumbralMain::DoOpenManual()
{
    // A missing manual and a failure to open it both throw with the path, so the user sees which
    // file was sought.
    const std::string path = GetProgramDir() + kManualName;
    if (!FileExists(path))
        throw TTumbralException("Manual_NotFound", {path});
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
        throw TTumbralException("Manual_CannotOpen", {path});
}

void TfrmTumbralMain::DoHelpAbout()
{
    GlobalPrompts().Information(Translate("About.Title"),
                                TumbralFormat(Translate("About.Text"), {TUMBRAL_VERSION}));
}

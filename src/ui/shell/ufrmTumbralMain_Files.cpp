// The main window's file commands: the project window, opening, new, save, close and the recent
// projects.
#include "core/common/TumbralTranslate.h"
#include "core/common/uFileNames.h"
#include "core/common/uPlatform.h"
#include "core/common/uPrompts.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "core/workspace/uOpenFailure.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uFinally.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/engine/ufrmSelectWizard.h"
#include "ui/shell/ufrmTumbralMain.h"
#include "ui/workspace/ufrmProject.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include <filesystem>

namespace {

const char* const kProjectFilter = "Tumbral (*.tmb)";
const char* const kProjectSuffix = "tmb";

std::string FileNameOnly(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

// --- the project window ---

TfrmProject* TfrmTumbralMain::ProjectWindow() const
{
    return m_projectWindow;
}

TfrmProject* TfrmTumbralMain::CreateProjectWindow()
{
    return new TfrmProject;
}

void TfrmTumbralMain::SetProjectWindow(TfrmProject* window)
{
    if (window == m_projectWindow)
        return;
    if (TfrmProject* old = m_projectWindow) {
        m_projectWindow = nullptr;
        // Later: the old window may be the one whose command led here.
        old->hide();
        m_clientLayout->removeWidget(old);
        old->deleteLater();
    }
    if (!window) {
        imgCorner->show();
        return;
    }
    m_projectWindow = window;
    window->setParent(m_client, Qt::Widget);
    TranslateTree(window);
    m_clientLayout->addWidget(window);
    imgCorner->hide();
    window->show();
}

void TfrmTumbralMain::ShowOpenProject()
{
    if (File().IsOpen() && !m_projectWindow)
        SetProjectWindow(CreateProjectWindow());
}

void TfrmTumbralMain::CloseProject()
{
    SetProjectWindow(nullptr);
    File().Close();
}

void TfrmTumbralMain::ReplaceProject(const std::function<void()>& work)
{
    TFinally done([this] {
        UpdateActions();
        update();
    });
    TBusyScope busy(*this);
    // The project's own "Close" takes its window away (the observer), so a window that makes
    // nothing leaves the open project and its window as they were.
    work();
    ShowOpenProject();
}

void TfrmTumbralMain::OpenProject(const std::string& fileName)
{
    SetProjectWindow(nullptr);
    TBusyScope busy(*this);
    TFinally done([this]() {
        Global().HideProgress();
        UpdateActions();
    });
    Global().ShowProgress(Translate("Progress_Loading"));
    try {
        File().OpenFile(fileName);
    } catch (const TTumbralException&) {
        // The project file's own message stands, unless the file itself shows what is wrong.
        const std::string problem = ProjectFileProblem(fileName);
        if (problem.empty())
            throw;
        throw TTumbralException("Error_OpenProject", {fileName, problem});
    } catch (const TAbortException&) {
        throw;
    } catch (const std::exception& e) {
        // The database layer speaks of its own calls; say in words what is wrong with the file.
        throw TTumbralException("Error_OpenProject",
                                {fileName, OpenFailureReason(fileName, e.what())});
    }
    if (!File().IsOpen())
        return;
    SetProjectWindow(CreateProjectWindow());
    AddRecentProject(Global(), fileName);
    ShowStatus(TumbralFormat(Translate("Status_Opened"), {FileNameOnly(fileName)}));
}

bool TfrmTumbralMain::CheckSaved()
{
    TTumbralFile& file = File();
    if (!file.IsOpen() || !file.Modified())
        return true;
    switch (GlobalPrompts().QuestionYesNoCancel(Translate("NotSaved_Title"),
                                                Translate("NotSaved_Text"))) {
    case TAnswer::Cancel:
        return false;
    case TAnswer::No:
        return true;
    case TAnswer::Yes:
        break;
    }
    DoSave();
    return !file.IsOpen() || !file.Modified();
}

// --- commands ---

TFileDialogRequest TfrmTumbralMain::ProjectFileDialog(const char* name, bool save) const
{
    TFileDialogRequest request;
    request.Name = name;
    request.Save = save;
    request.Filter = kProjectFilter;
    request.DefaultSuffix = kProjectSuffix;
    request.Directory = OpenDialogFolder(Global());
    return request;
}

std::string TfrmTumbralMain::SuggestedFileName()
{
    TTumbralFile& file = File();
    std::string name;
    if (file.HasRealFile())
        name = FileNameOnly(file.FileName());
    else
        name = ProjectFileSuggestion(file.GetInfo("SystemNumber"), file.GetInfo("SystemName"));
    name = CleanFileName(name);
    const std::string suffix = std::string(".") + kProjectSuffix;
    if (!name.empty()
        && (name.size() < suffix.size()
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0))
        name += suffix;
    return name;
}

void TfrmTumbralMain::DoFileNew()
{
    if (!CheckSaved())
        return;
    // The new project is built beside the open one, which is put aside with its window's
    // state given up but its data, lock and unsaved changes kept: it comes back as it was
    // when no project is built (the dialog or a wizard cancelled, or a build failed).
    ReplaceProject([this] {
        std::unique_ptr<TTumbralFile> parked;
        const auto putAside = [this, &parked] {
            if (parked || !File().IsOpen())
                return;
            File().FlushPendingSaves();
            SetProjectWindow(nullptr);
            parked = Global().ExchangeProjectFile(std::make_unique<TTumbralFile>());
        };
        TFinally restore([&parked] {
            if (!parked)
                return;
            if (Global().ProjectFile().IsOpen()) {
                try {
                    parked->Close();
                } catch (...) {
                    // Closing an in-memory copy that was never to be saved loses nothing.
                }
                return;
            }
            Global().ExchangeProjectFile(std::move(parked));
        });
        if (RunNewProjectDialog(this, putAside))
            ShowStatus(Translate("Status_Created"));
    });
}

void TfrmTumbralMain::DoFileOpen()
{
    if (!CheckSaved())
        return;
    // The open project stays until a file is chosen.
    const std::string chosen =
        GlobalFileDialogs().Choose(this, ProjectFileDialog("dlgOpen", false));
    if (chosen.empty()) {
        UpdateActions();
        return;
    }
    OpenProject(chosen);
}

void TfrmTumbralMain::DoOpenRecent(const std::string& fileName)
{
    if (!CheckSaved())
        return;
    if (!std::filesystem::exists(fileName)) {
        // A project that is gone leaves the list.
        RemoveRecentProject(Global(), fileName);
        throw TTumbralException("Error_OpenProject", {fileName, ProjectFileProblem(fileName)});
    }
    OpenProject(fileName);
}

void TfrmTumbralMain::DoClearRecent()
{
    ClearRecentProjects(Global());
}

void TfrmTumbralMain::FillRecentMenu()
{
    mnuRecentProjects->clear();
    const std::vector<std::string> recent = RecentProjects(Global());
    int number = 0;
    for (const std::string& path : recent) {
        ++number;
        const QString name = QString::fromStdString(FileNameOnly(path));
        // "&1 Riverside.tmb": the digit selects it from the keyboard.
        auto* entry = new QAction(
            (number < 10 ? QString("&%1 ").arg(number) : QString("%1 ").arg(number)) + name,
            mnuRecentProjects);
        entry->setObjectName(QString("_mnuRecent%1").arg(number));
        entry->setToolTip(QString::fromStdString(path));
        entry->setStatusTip(QString::fromStdString(path));
        connect(entry, &QAction::triggered, this, [this, path] {
            Command([this, path] { DoOpenRecent(path); });
        });
        mnuRecentProjects->addAction(entry);
    }
    if (recent.empty()) {
        auto* none = new QAction(Tr("mnuRecentProjects.Empty"), mnuRecentProjects);
        none->setObjectName("_mnuRecentEmpty");
        none->setEnabled(false);
        mnuRecentProjects->addAction(none);
    }
    mnuRecentProjects->addSeparator();
    actClearRecentProjects->setEnabled(!recent.empty());
    mnuRecentProjects->addAction(actClearRecentProjects);
}

void TfrmTumbralMain::DoSave()
{
    TTumbralFile& file = File();
    if (!file.IsOpen())
        return;
    if (!file.HasRealFile()) {
        DoSaveAs();
        return;
    }
    file.Save();
    AddRecentProject(Global(), file.FileName());
    ShowStatus(TumbralFormat(Translate("Status_Saved"), {FileNameOnly(file.FileName())}));
    UpdateActions();
}

void TfrmTumbralMain::DoSaveAs()
{
    TTumbralFile& file = File();
    if (!file.IsOpen())
        return;
    TFileDialogRequest request = ProjectFileDialog("dlgSave", true);
    request.SuggestedName = SuggestedFileName();
    const std::string chosen = GlobalFileDialogs().Choose(this, request);
    if (!chosen.empty()) {
        file.SaveAS(chosen);
        AddRecentProject(Global(), chosen);
        ShowStatus(TumbralFormat(Translate("Status_Saved"), {FileNameOnly(chosen)}));
    }
    UpdateActions();
}

void TfrmTumbralMain::DoFileClose()
{
    if (!CheckSaved())
        return;
    CloseProject();
    ShowStatus({});
    UpdateActions();
    update();
}

void TfrmTumbralMain::DoFileExit()
{
    TumbralTranslator().WriteMissingCodes(GetConfigDir(true));
    close();
}

/*
 * Asks for an xlsx path and writes the project, or the one job given, as a spreadsheet. The
 * constructor lays out the controls and proposes a full path from the open project or the job's
 * title. FindFile lets the user pick a path through the save dialog. The path field's text drives
 * the OK button. OkClicked adds a missing extension, writes, and remembers the path for the caller
 * before accepting.
 */
#include "ui/io/ufrmExportSpreadsheet.h"

#include "core/common/uFileNames.h"
#include "core/io/uFileFormats.h"
#include "core/io/uSheetExport.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

TfrmExportSpreadsheet::TfrmExportSpreadsheet(const TTumbralJob* job, QWidget* parent)
    : TfrmTumbralBase(parent)
    , m_job(job)
{
    setObjectName("frmExportSpreadsheet");
    lblFileName = new QLabel(this);
    lblFileName->setObjectName("lblFileName");
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName("edtFileName");
    // Wide enough for about 50 digit-width characters of path.
    edtFileName->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QString(50, '0')));
    _btnFind = new QPushButton("...", this);
    _btnFind->setObjectName("_btnFind");
    _btnFind->setAutoDefault(false);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(lblFileName, 0, 0);
    grid->addWidget(edtFileName, 0, 1);
    grid->addWidget(_btnFind, 0, 2);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    // The OK and Cancel row spans all three columns and is pushed right by the stretch.
    grid->addLayout(buttons, 1, 0, 1, 3);

    // The proposed name in the folder projects are opened from.
    TTumbralFile& file = Global().ProjectFile();
    // With no project open the field stays empty, so OK starts disabled.
    if (file.IsOpen()) {
        std::string name = ExportFileSuggestion(file, "xlsx");
        // A job's title, made usable as a file name, replaces the project-based suggestion. An
        // empty title keeps the project's name.
        if (m_job && !m_job->Title.empty())
            name = CleanFileName(m_job->Title) + ".xlsx";
        const std::string folder = OpenDialogFolder(Global());
        // Without a known folder the bare name is shown, otherwise the folder and name are joined,
        // e.g. folder "D:/work" and "Order.xlsx" give "D:/work/Order.xlsx".
        edtFileName->setText(QString::fromStdString(
            folder.empty() ? name : (std::filesystem::path(folder) / name).string()));
    }
    connect(_btnFind, &QPushButton::clicked, this, [this] { Guarded([this] { FindFile(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { RefreshView(); });
    InitializeForm();
}

void TfrmExportSpreadsheet::RefreshView()
{
    // Text of only spaces counts as empty, matching the trim in OkClicked.
    if (btnOk)
        btnOk->setEnabled(!edtFileName->text().trimmed().isEmpty());
}

void TfrmExportSpreadsheet::FindFile()
{
    TFileDialogRequest request;
    request.Name = "dlgSaveSpreadsheet";
    request.Save = true;
    request.Filter = "Spreadsheet (*.xlsx);;Any (*.*)";
    request.DefaultSuffix = "xlsx";
    const std::filesystem::path current(edtFileName->text().toStdString());
    // The dialog opens where the typed path points: "D:/work/a.xlsx" starts in "D:/work" with
    // "a.xlsx" proposed. A bare name falls back to the folder projects are opened from.
    request.Directory =
        current.has_parent_path() ? current.parent_path().string() : OpenDialogFolder(Global());
    request.SuggestedName = current.filename().string();
    const std::string chosen = GlobalFileDialogs().Choose(this, request);
    // A cancelled dialog leaves the typed path as it was.
    if (!chosen.empty())
        edtFileName->setText(QString::fromStdString(chosen));
}

void TfrmExportSpreadsheet::OkClicked()
{
    std::string path = edtFileName->text().trimmed().toStdString();
    if (path.empty())
        return;
    // Only a path with no extension gets ".xlsx": "report" becomes "report.xlsx", but "report.v2"
    // is kept as it is.
    if (std::filesystem::path(path).extension().empty())
        path += ".xlsx";
    // The project file is passed even when a job is set, and Guarded's result decides whether the
    // window closes.
    const bool done = Guarded([&] { ExportSpreadsheet(Global().ProjectFile(), m_job, path); });
    if (done) {
        m_written = path;
        accept();
    }
}

/*
 * Shows a window that imports a backup file into the project named by Global().ProjectFile(). A
 * file name is typed into the box or chosen with the "..." button, and every change to the box
 * re-runs RefreshView, which enables Import only while the box holds more than spaces. Import
 * hands the name to ImportCutwiseBackup inside Guarded, and the dialog is accepted only when that
 * call succeeds. Cancel rejects the dialog without touching the project.
 */
#include "ui/io/ufrmImportCutwise.h"

#include "core/io/uCutwiseImport.h"
#include "core/io/uFileFormats.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uLayoutAdapter.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmImportCutwise::TfrmImportCutwise(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmImportCutwise");
    lblSelectCutwiseBackup = new QLabel(this);
    lblSelectCutwiseBackup->setObjectName("lblSelectCutwiseBackup");
    m_pnlFile = new QWidget(this);
    m_pnlFile->setObjectName("_pnlFile");
    m_pnlButtons = new QWidget(this);
    m_pnlButtons->setObjectName("_pnlButtons");
    edtFileName = new QLineEdit(m_pnlFile);
    edtFileName->setObjectName("edtFileName");
    edtFileName->setFixedWidth(440);
    _btnFind = new QPushButton("...", m_pnlFile);
    _btnFind->setFixedWidth(36);
    _btnFind->setObjectName("_btnFind");
    lblImportCutwiseDescription = new QLabel(this);
    lblImportCutwiseDescription->setObjectName("lblImportCutwiseDescription");
    lblImportCutwiseDescription->setWordWrap(true);
    // No address of the other program's site is known: the link stays hidden.
    _lblCutwiseLink = new QLabel(this);
    _lblCutwiseLink->setObjectName("_lblCutwiseLink");
    _lblCutwiseLink->hide();
    btnImport = new QPushButton(m_pnlButtons);
    btnImport->setObjectName("btnImport");
    btnImport->setDefault(true);
    btnCancel = new QPushButton(m_pnlButtons);
    btnCancel->setObjectName("btnCancel");
    connect(_btnFind, &QPushButton::clicked, this, [this] { Guarded([this] { FindFile(); }); });
    // textChanged fires both for typing and for FindFile's setText, so Import's enabled state
    // follows either way of filling the box.
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { RefreshView(); });
    connect(btnImport, &QPushButton::clicked, this, [this] {
        // Guarded's result decides whether the window closes, so a failed import leaves it open
        // with the same file name for another try.
        if (Guarded([this] { Import(); }))
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitializeForm();
}

void TfrmImportCutwise::FindFile()
{
    const TFileFormat& format = CutwiseFileFormat();
    TFileDialogRequest request;
    request.Name = format.DialogName();
    request.DefaultSuffix = format.DefaultExtension();
    // The format's filters are joined in Qt's filter syntax, for example "A (*.a)" and "B (*.b)"
    // become "A (*.a);;B (*.b)".
    for (const RFileFilter& filter : format.Filters()) {
        if (!request.Filter.empty())
            request.Filter += ";;";
        request.Filter += filter.Name + " (" + filter.Patterns + ")";
    }
    const std::string current = edtFileName->text().toStdString();
    // An empty box opens the dialog in the stored open folder; otherwise it opens in the folder of
    // the typed name, and that name is offered as the suggestion.
    request.Directory = current.empty()
                            ? OpenDialogFolder(Global())
                            : QFileInfo(edtFileName->text()).absolutePath().toStdString();
    request.SuggestedName =
        current.empty() ? std::string() : QFileInfo(edtFileName->text()).fileName().toStdString();
    const std::string chosen = GlobalFileDialogs().Choose(this, request);
    // An empty result means the dialog was cancelled, and the box keeps its text.
    if (!chosen.empty())
        edtFileName->setText(QString::fromStdString(chosen));
}

void TfrmImportCutwise::Import()
{
    ImportCutwiseBackup(edtFileName->text().toStdString(), Global().ProjectFile());
}

void TfrmImportCutwise::RefreshView()
{
    // Trimming keeps Import disabled for a box that holds only spaces.
    btnImport->setEnabled(!edtFileName->text().trimmed().isEmpty());
}

void TfrmImportCutwise::ArrangeControls()
{
    for (QWidget* w : {static_cast<QWidget*>(lblSelectCutwiseBackup),
                       static_cast<QWidget*>(edtFileName),
                       static_cast<QWidget*>(_btnFind),
                       static_cast<QWidget*>(lblImportCutwiseDescription),
                       static_cast<QWidget*>(btnImport),
                       static_cast<QWidget*>(btnCancel)})
        SetBorderSpacingAround(w, 4);
    {
        TQtLayout row;
        row.AddRow({edtFileName, _btnFind});
        row.SetRowAlignment(TLayoutAlign::Centre, 0);
        row.Arrange(m_pnlFile);
    }
    {
        TQtLayout row;
        row.AddRow({btnImport, btnCancel});
        row.Arrange(m_pnlButtons);
    }
    // The file panel is arranged just above, so its width is known here; the description wraps to
    // that width less its 4-pixel border on each side, and this has to come after the panel's
    // Arrange.
    lblImportCutwiseDescription->setFixedWidth(m_pnlFile->width() - 8);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    grid.AddRow({lblSelectCutwiseBackup});
    grid.AddRow({m_pnlFile});
    grid.AddRow({lblImportCutwiseDescription});
    grid.AddRow({m_pnlButtons});
    // The grid has one column, so cell (0, 3) is the button panel in the fourth row, which is
    // pushed to the end.
    grid.Cell(0, 3).HorizontalAlignment = TLayoutAlign::End;
    grid.Arrange(this);
}

/*
 * Offers the open job's keys as a Silca file for one card. The card list comes from the project's
 * system type, and the combo box's text is matched against it. SelectCard runs on every change of
 * that text and stores the match and whether it is valid, and RefreshView turns that flag into the
 * OK button's state. OK runs WriteFile, which asks for the target path, writes the file and closes
 * the window.
 */
#include "ui/io/uFrmSSIExport.h"

#include "core/io/uFileFormats.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/shell/uRecentProjects.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/io/uIoCommands.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmSSIExport::TfrmSSIExport(QWidget* parent, TTumbralJob& job)
    : TfrmTumbralBase(parent)
    , m_job(job)
{
    setObjectName("frmSSIExport");
    lblSilcaCardNumber = new QLabel(this);
    lblSilcaCardNumber->setObjectName("lblSilcaCardNumber");
    cmbCardNumber = new QComboBox(this);
    cmbCardNumber->setObjectName("cmbCardNumber");
    cmbCardNumber->setEditable(true);
    cmbCardNumber->setInsertPolicy(QComboBox::NoInsert);
    auto* pnlButtons = new QWidget(this);
    pnlButtons->setObjectName("_pnlButtons");
    btnOk = new QPushButton(pnlButtons);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(pnlButtons);
    btnCancel->setObjectName("btnCancel");

    // A file without a system type leaves m_cards empty. The box then starts with no selection and
    // only typed text can name a card.
    if (TSystemType* type = job.File().GetSystemType())
        m_cards = SSICardsOf(*type);
    for (const RSSICard& card : m_cards)
        cmbCardNumber->addItem(QString::fromStdString(card.Name));
    cmbCardNumber->setCurrentIndex(m_cards.empty() ? -1 : 0);
    // Runs once before the signal is connected, so m_cardValid and m_selection already match the
    // starting text when the window first shows.
    SelectCard();

    connect(cmbCardNumber, &QComboBox::editTextChanged, this, [this] { SelectCard(); });
    // Guarded keeps a raised error inside the window, so a failed write does not close it.
    connect(btnOk, &QPushButton::clicked, this, [this] { Guarded([this] { WriteFile(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitializeForm();
}

bool TfrmSSIExport::Execute(QWidget* parent, TTumbralJob& job)
{
    TfrmSSIExport form(parent, job);
    return form.exec() == QDialog::Accepted;
}

void TfrmSSIExport::SelectCard()
{
    // The flag is Guarded's result: true only when SelectSSICard returned without raising for this
    // text. A rejected text keeps OK disabled until a later edit matches.
    m_cardValid = Guarded([this] {
        m_selection = SelectSSICard(m_cards, cmbCardNumber->currentText().toStdString());
    });
    RefreshView();
}

void TfrmSSIExport::WriteFile()
{
    // Returns while the current text has no valid card, so the file is never written for a
    // rejected selection.
    if (!btnOk->isEnabled())
        return;
    const TFileFormat& format = SSIFileFormat();
    TFileDialogRequest request = ExportDialogRequest(format, SSIFileSuggestion(m_job.File()));
    const std::string chosen = GlobalFileDialogs().Choose(this, request);
    // An empty result means the save dialog was cancelled. The window stays open and nothing is
    // written.
    if (chosen.empty())
        return;
    // A failed write raises with the path; the window stays open for another try.
    WriteSSIFile(m_job, m_selection, chosen);
    accept();
}

void TfrmSSIExport::TranslateForm()
{
    TfrmTumbralBase::TranslateForm();
    setWindowTitle(TrS("frmSSIExport.Caption"));
}

void TfrmSSIExport::RefreshView()
{
    // The text may be empty while cards exist, so validity alone decides the button in that case.
    const bool hasText = !cmbCardNumber->currentText().isEmpty() || !m_cards.empty();
    btnOk->setEnabled(hasText && m_cardValid);
}

void TfrmSSIExport::ArrangeControls()
{
    QWidget* pnlButtons = btnOk->parentWidget();
    for (QWidget* w : {static_cast<QWidget*>(lblSilcaCardNumber),
                       static_cast<QWidget*>(cmbCardNumber),
                       static_cast<QWidget*>(btnOk),
                       static_cast<QWidget*>(btnCancel)})
        SetBorderSpacingAround(w, 4);
    TQtLayout buttons;
    buttons.AddRow({btnOk, btnCancel});
    buttons.Arrange(pnlButtons);

    // Wide enough for about 28 digit-width characters of card name.
    cmbCardNumber->setMinimumWidth(fontMetrics().horizontalAdvance("0") * 28);
    SetInnerBorder(this, 8);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    grid.AddRow({lblSilcaCardNumber});
    grid.AddRow({cmbCardNumber});
    grid.AddRow({pnlButtons});
    // The column is set to End for the button panel, then the first two cells are put back to
    // Start so the label and the box stay left-aligned.
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.Cell(0, 0).HorizontalAlignment = TLayoutAlign::Start;
    grid.Cell(0, 1).HorizontalAlignment = TLayoutAlign::Start;
    grid.Arrange(this);
    setMinimumWidth(300);
}

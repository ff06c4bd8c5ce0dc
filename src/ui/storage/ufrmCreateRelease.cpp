/*
 * Shows what a release of the open project would take and creates it with the typed notes. The
 * counts are taken once, on the first show. Count writes the keys and locks held in memory to the
 * file before counting them. RefreshView does nothing until that first show, so the six count
 * labels keep their "?" and OK stays disabled. ArrangeControls lays out a four-column grid of
 * captions and counts, then a button row, stacks the notes, grid and buttons, and fixes the window
 * size from where OK and the notes end. OkClicked runs the creation through the error handler and
 * closes the dialog only when it succeeds.
 */
#include "ui/storage/ufrmCreateRelease.h"

#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Every project access in this file goes through the project file held by the global state.
TTumbralFile& Project()
{
    return Global().ProjectFile();
}

// Labels made here get 3 pixels of border spacing on every side; the buttons and notes below use
// 5.
QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    SetBorderSpacingAround(label, 3);
    return label;
}

} // namespace

TfrmCreateRelease::TfrmCreateRelease(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmCreateRelease");
    // Qt::Tool is added to the flags already set, not put in their place.
    setWindowFlags(windowFlags() | Qt::Tool);
    lblReleaseNotes = MakeLabel(this, "lblReleaseNotes");
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName("memNotes");
    _pnlDetails = new QWidget(this);
    _pnlDetails->setObjectName("_pnlDetails");
    lblNewKeys = MakeLabel(_pnlDetails, "lblNewKeys");
    _lblNewKeys = MakeLabel(_pnlDetails, "_lblNewKeys");
    lblNewLocks = MakeLabel(_pnlDetails, "lblNewLocks");
    _lblNewLocks = MakeLabel(_pnlDetails, "_lblNewLocks");
    lblAlteredKeys = MakeLabel(_pnlDetails, "lblAlteredKeys");
    _lblAlteredKeys = MakeLabel(_pnlDetails, "_lblAlteredKeys");
    lblRePinLocks = MakeLabel(_pnlDetails, "lblRePinLocks");
    _lblRePinLocks = MakeLabel(_pnlDetails, "_lblRePinLocks");
    lblBadKeys = MakeLabel(_pnlDetails, "lblBadKeys");
    _lblBadKeys = MakeLabel(_pnlDetails, "_lblBadKeys");
    lblBadLocks = MakeLabel(_pnlDetails, "lblBadLocks");
    _lblBadLocks = MakeLabel(_pnlDetails, "_lblBadLocks");
    _pnlControl = new QWidget(this);
    _pnlControl->setObjectName("_pnlControl");
    btnAbort = new QPushButton(_pnlControl);
    btnAbort->setObjectName("btnAbort");
    // With Abort not auto-default, Enter goes to OK, the default button, which stays disabled
    // until the counts allow a release.
    btnAbort->setAutoDefault(false);
    btnOk = new QPushButton(_pnlControl);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    SetBorderSpacingAround(btnAbort, 5);
    SetBorderSpacingAround(btnOk, 5);
    SetBorderSpacingAround(lblReleaseNotes, 5);
    SetBorderSpacing(memNotes, 5, 0, 5, 5);

    // The notes box is as wide as forty zeros in the dialog font and six lines tall; with a
    // 7-pixel zero it is 280 pixels wide.
    const int w = QFontMetrics(font()).horizontalAdvance(QString(40, '0'));
    memNotes->setFixedSize(w, 6 * QFontMetrics(font()).lineSpacing());
    // Each count label is at least six digits wide, so a count up to 999999 fits within that
    // minimum.
    for (QLabel* l :
         {_lblNewKeys, _lblAlteredKeys, _lblBadKeys, _lblNewLocks, _lblRePinLocks, _lblBadLocks}) {
        l->setText("?");
        l->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("000000"));
    }
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClicked(); });
    // Only RefreshView, after a count, can turn OK on.
    btnOk->setEnabled(false);
    InitializeForm();
}

void TfrmCreateRelease::showEvent(QShowEvent* event)
{
    TfrmTumbralBase::showEvent(event);
    // Counting runs on the first show only; later shows keep the counts. Guarded passes any error
    // to the error handler.
    if (!m_counted) {
        m_counted = true;
        Guarded([this] { Count(); });
    }
}

void TfrmCreateRelease::Count()
{
    TTumbralFile& file = Project();
    // The counts are reset first, so a closed project shows default counts rather than those of an
    // earlier call.
    m_counts = RReleaseCounts();
    if (file.IsOpen()) {
        // The file must hold what the user sees before it is counted.
        file.SaveDirtyKeys();
        file.SaveDirtyLocks();
        m_counts = file.CountReleaseChanges();
    }
    // When Count is called before the first show, m_counted is still false and this leaves the
    // labels as they are.
    RefreshView();
}

void TfrmCreateRelease::RefreshView()
{
    // Before the first show the labels keep "?" and OK keeps its state.
    if (!m_counted)
        return;
    // The order matters: entries 4 and 5, the bad keys and bad locks, are coloured below.
    const std::pair<QLabel*, int64_t> values[] = {{_lblNewKeys, m_counts.NewKeys},
                                                  {_lblAlteredKeys, m_counts.AlteredKeys},
                                                  {_lblNewLocks, m_counts.NewLocks},
                                                  {_lblRePinLocks, m_counts.RePinLocks},
                                                  {_lblBadKeys, m_counts.BadKeys},
                                                  {_lblBadLocks, m_counts.BadLocks}};
    for (const auto& [label, value] : values)
        label->setText(QString::number(value));
    // Only the bad counts turn red, and only above zero: BadKeys 2 shows a red "2", BadKeys 0 a
    // black "0".
    for (const auto& [label, value] : {values[4], values[5]})
        label->setStyleSheet(value > 0 ? "QLabel { color: #ff0000; }"
                                       : "QLabel { color: #000000; }");
    btnOk->setEnabled(m_counts.CanRelease());
}

void TfrmCreateRelease::ArrangeControls()
{
    // btnOk is the last control the constructor makes, so arranging waits until it exists.
    if (!btnOk)
        return;
    {
        TQtLayout grid;
        grid.AddRow({lblNewKeys, _lblNewKeys, lblNewLocks, _lblNewLocks});
        grid.AddRow({lblAlteredKeys, _lblAlteredKeys, lblRePinLocks, _lblRePinLocks});
        grid.AddRow({lblBadKeys, _lblBadKeys, lblBadLocks, _lblBadLocks});
        // Columns 1 and 3 hold the counts, so the numbers end at the right edge of their column.
        grid.SetColumnAlignment(TLayoutAlign::End, 1);
        grid.SetColumnAlignment(TLayoutAlign::End, 3);
        grid.Measure();
        grid.ApplyTo(_pnlDetails, false);
        // The panel ends 10 pixels below the grid.
        _pnlDetails->setFixedHeight(_pnlDetails->height() + 10);
    }
    {
        TQtLayout buttons;
        buttons.AddRow({btnAbort, btnOk});
        buttons.Arrange(_pnlControl);
    }
    TQtLayout form;
    form.AddRow({lblReleaseNotes});
    form.AddRow({memNotes});
    form.AddRow({_pnlDetails});
    form.AddRow({_pnlControl});
    // The form has one column, so this is the fourth row, the button panel, which goes to the
    // right edge.
    form.Cell(0, 3).HorizontalAlignment = TLayoutAlign::End;
    form.Measure();
    // OK's rectangle in dialog coordinates; the window ends 5 pixels past whichever reaches
    // further right, OK or the notes, and 5 below OK. With OK ending at x 299 and the notes at
    // 284, the width is 299 + 1 + 5 = 305.
    const QRect ok(btnOk->mapTo(this, QPoint(0, 0)), btnOk->size());
    setFixedSize(std::max(ok.right(), memNotes->geometry().right()) + 1 + 5, ok.bottom() + 1 + 5);
}

void TfrmCreateRelease::OkClicked()
{
    // The dialog is disabled while the release is made, so a second click cannot start another
    // one.
    setEnabled(false);
    const bool made =
        Guarded([this] { Project().CreateRelease(memNotes->toPlainText().toStdString()); });
    // A failure leaves the dialog open, the message shown by the error handler.
    setEnabled(true);
    // Guarded's result is true only when CreateRelease finished without error.
    if (made)
        accept();
}

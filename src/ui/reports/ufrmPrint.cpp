/*
 * Implements the print window. One of UseProject, UseJob or UseRelease fills copies of the keys
 * and locks and their parallel number lists before the window shows. The first showEvent then sets
 * the default sections for that kind of caller. The number boxes are checked against those lists
 * as they are typed. Print and Preview both go through DrawReport, which hands the copied records,
 * the chosen sections and the positions named in the boxes to a TPrintReport that draws on a
 * TQtPrintDevice.
 */
#include "ui/reports/ufrmPrint.h"

#include "core/common/uTumbralException.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/reports/uQtPrintDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

TfrmPrint::TfrmPrint(QPrinter* printer, QWidget* parent)
    : TfrmTumbralBase(parent)
    , m_printer(printer)
{
    setObjectName("frmPrint");
    // The factories parent every control to the window, so Qt deletes them with it.
    const auto check = [this](const char* name, bool checked) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        c->setChecked(checked);
        return c;
    };
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    cbxPrintTitlePage = check("cbxPrintTitlePage", true);
    cbxPrintSystemNotes = check("cbxPrintSystemNotes", false);
    cbxPrintKeys = check("cbxPrintKeys", true);
    lblFirstKeyNumber = label("lblFirstKeyNumber");
    edtFirstKeyNumber = edit("edtFirstKeyNumber");
    lblLastKeyNumber = label("lblLastKeyNumber");
    edtLastKeyNumber = edit("edtLastKeyNumber");
    cbxPrintLocks = check("cbxPrintLocks", true);
    lblFirstLockNumber = label("lblFirstLockNumber");
    edtFirstLockNumber = edit("edtFirstLockNumber");
    lblLastLockNumber = label("lblLastLockNumber");
    edtLastLockNumber = edit("edtLastLockNumber");
    cbxPrintHardwareTotals = check("cbxPrintHardwareTotals", false);
    cbxPrintKeyingMatrix = check("cbxPrintKeyingMatrix", false);
    btnCancel = button("btnCancel");
    btnPreview = button("btnPreview");
    btnOk = button("btnOk");
    btnOk->setDefault(true);
    // pnlPrinting is a raised, bold, centred label that stays hidden until Print shows it over the
    // controls, and the layout leaves its size alone.
    pnlPrinting = label("pnlPrinting");
    pnlPrinting->setFrameShape(QFrame::Panel);
    pnlPrinting->setFrameShadow(QFrame::Raised);
    pnlPrinting->setAlignment(Qt::AlignCenter);
    pnlPrinting->setAutoFillBackground(true);
    QFont bold = pnlPrinting->font();
    bold.setBold(true);
    pnlPrinting->setFont(bold);
    pnlPrinting->hide();
    SetLayoutAutoSize(pnlPrinting, TLayoutAutoSize::None);

    // Only these three boxes change which other controls are enabled, so only they refresh the
    // view.
    connect(cbxPrintTitlePage, &QCheckBox::toggled, this, [this] { RefreshView(); });
    connect(cbxPrintKeys, &QCheckBox::toggled, this, [this] { RefreshView(); });
    connect(cbxPrintLocks, &QCheckBox::toggled, this, [this] { RefreshView(); });
    // The lambdas read the member vector when the text changes, so they see the list filled by a
    // later Use call, not the empty one present at construction.
    for (QLineEdit* e : {edtFirstKeyNumber, edtLastKeyNumber})
        connect(e, &QLineEdit::textChanged, this, [this, e] { CheckNumber(e, m_keyNumbers); });
    for (QLineEdit* e : {edtFirstLockNumber, edtLastLockNumber})
        connect(e, &QLineEdit::textChanged, this, [this, e] { CheckNumber(e, m_lockNumbers); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Print wraps its own drawing in Guarded, so OK calls it directly, unlike Preview.
    connect(btnOk, &QPushButton::clicked, this, [this] { Print(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { Guarded([this] { Preview(); }); });
    InitializeForm();
}

void TfrmPrint::UseProject()
{
    // Each record is copied, so the report prints the project as it stood when the window was
    // filled.
    TTumbralFile& file = Global().ProjectFile();
    m_keys.clear();
    m_locks.clear();
    for (PKey k : file.KeysByOrder())
        m_keys.push_back(*k);
    for (PLock l : file.LocksByOrder())
        m_locks.push_back(*l);
    // The number lists stay parallel to the records: index i of m_keyNumbers is m_keys[i]'s
    // number, and that index is what KeyPosition returns.
    m_keyNumbers.clear();
    m_lockNumbers.clear();
    for (const auto& k : m_keys)
        m_keyNumbers.push_back(k.key_number);
    for (const auto& l : m_locks)
        m_lockNumbers.push_back(l.lock_number);
}

void TfrmPrint::UseJob(TTumbralJob& job)
{
    // A throwaway report selects the job's keys and locks, and only its lists are kept; Print is
    // never called on it.
    TRecordingPrintDevice none;
    TPrintReport report(Global().ProjectFile(), none);
    report.UseJob(job);
    // A set job pointer is passed on by DrawReport and makes showEvent choose the job's default
    // sections.
    m_job = &job;
    m_keys = report.Keys;
    m_locks = report.Locks;
    m_keyNumbers = report.KeyNumbers();
    m_lockNumbers = report.LockNumbers();
}

void TfrmPrint::UseRelease(const std::string& number,
                           const std::string& date,
                           const std::string& notes,
                           std::vector<RKey> keys,
                           std::vector<RLock> locks)
{
    // Release mode and the number, date and notes are passed to the report by DrawReport and
    // select the release defaults in showEvent.
    m_releaseMode = true;
    m_releaseNumber = number;
    m_releaseDate = date;
    m_releaseNotes = notes;
    m_keys = std::move(keys);
    m_locks = std::move(locks);
    m_keyNumbers.clear();
    m_lockNumbers.clear();
    for (const auto& k : m_keys)
        m_keyNumbers.push_back(k.key_number);
    for (const auto& l : m_locks)
        m_lockNumbers.push_back(l.lock_number);
}

void TfrmPrint::showEvent(QShowEvent* event)
{
    // Defaults are set on the first show only, after the caller's Use call, so showing the window
    // again keeps the user's choices.
    if (!m_activated) {
        m_activated = true;
        const TPrintSections first = TPrintSections::ForCaller(m_job != nullptr, m_releaseMode);
        cbxPrintHardwareTotals->setChecked(first.HardwareTotals);
        cbxPrintSystemNotes->setChecked(first.SystemNotes);
        // The two boxes set above have no connection to RefreshView, so the enabled states are
        // brought in line here.
        RefreshView();
    }
    TfrmTumbralBase::showEvent(event);
}

void TfrmPrint::RefreshView()
{
    // System notes are offered only with the title page. ChosenSections ignores the box when it is
    // checked but disabled.
    cbxPrintSystemNotes->setEnabled(cbxPrintTitlePage->isChecked());
    for (QLineEdit* w : {edtFirstKeyNumber, edtLastKeyNumber})
        w->setEnabled(cbxPrintKeys->isChecked());
    for (QLineEdit* w : {edtFirstLockNumber, edtLastLockNumber})
        w->setEnabled(cbxPrintLocks->isChecked());
}

void TfrmPrint::ArrangeControls()
{
    // Skips calls made before the controls exist, since pnlPrinting is built last, and calls that
    // re-enter while an arrangement is running.
    if (!pnlPrinting || m_arranging)
        return;
    m_arranging = true;
    // The number boxes are 16 widths of '0', so they follow the font: with a 7-pixel '0' each box
    // is 112 pixels wide.
    const int zero = QFontMetrics(font()).horizontalAdvance('0');
    for (QLineEdit* e :
         {edtFirstKeyNumber, edtLastKeyNumber, edtFirstLockNumber, edtLastLockNumber})
        e->setFixedWidth(16 * zero);
    TQtLayout grid;
    grid.AddRow({cbxPrintTitlePage});
    grid.AddRow({cbxPrintSystemNotes});
    grid.AddRow({cbxPrintKeys});
    grid.AddRow({lblFirstKeyNumber, lblLastKeyNumber});
    grid.AddRow({edtFirstKeyNumber, edtLastKeyNumber});
    grid.AddRow({cbxPrintLocks});
    grid.AddRow({lblFirstLockNumber, lblLastLockNumber});
    grid.AddRow({edtFirstLockNumber, edtLastLockNumber});
    grid.AddRow({cbxPrintHardwareTotals});
    grid.AddRow({cbxPrintKeyingMatrix});
    grid.AddRow({btnCancel, btnOk});
    for (QWidget* w : std::initializer_list<QWidget*>{cbxPrintSystemNotes,
                                                      lblFirstKeyNumber,
                                                      edtFirstKeyNumber,
                                                      lblFirstLockNumber,
                                                      edtFirstLockNumber})
        SetBorderSpacing(w, 20, 2, 2, 2, 2);
    grid.SetRowAlignment(TLayoutAlign::Centre, -1);
    // Cell(1, 10) is column 1 of the last row. The grid has 11 rows counted from 0, and that cell
    // holds OK, which is pushed to the end of the row.
    grid.Cell(1, 10).HorizontalAlignment = TLayoutAlign::End;
    grid.SetMargins(5, 5);
    grid.Arrange(this);
    // The preview button stands beside OK, within the last row.
    AutoSizeWidget(btnPreview);
    // btnPreview is left out of the grid and placed 5 pixels left of OK at OK's top. It must come
    // after Arrange, so that OK's position is final.
    btnPreview->move(btnOk->x() - btnPreview->width() - 5, btnOk->y());
    m_arranging = false;
}

int TfrmPrint::KeyPosition(QLineEdit* edit) const
{
    return TPrintReport::FindNumber(m_keyNumbers, edit->text().toStdString());
}

int TfrmPrint::LockPosition(QLineEdit* edit) const
{
    return TPrintReport::FindNumber(m_lockNumbers, edit->text().toStdString());
}

void TfrmPrint::CheckNumber(QLineEdit* edit, const std::vector<std::string>& numbers)
{
    const std::string text = edit->text().toStdString();
    // An empty box is never marked bad.
    const bool bad = !text.empty() && TPrintReport::FindNumber(numbers, text) < 0;
    // Colours come from the application palette for this widget, not from the edit's own palette,
    // which may already be red.
    QPalette normal = QApplication::palette(edit);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, bad ? QColor(255, 0, 0) : normal.color(QPalette::Base));
    p.setColor(QPalette::Text, bad ? QColor(255, 255, 255) : normal.color(QPalette::Text));
    edit->setPalette(p);
}

TPrintSections TfrmPrint::ChosenSections() const
{
    TPrintSections s;
    s.TitlePage = cbxPrintTitlePage->isChecked();
    // A box stays checked while disabled, so the enabled state decides.
    s.SystemNotes = cbxPrintSystemNotes->isChecked() && cbxPrintSystemNotes->isEnabled();
    s.Keys = cbxPrintKeys->isChecked();
    s.Locks = cbxPrintLocks->isChecked();
    s.HardwareTotals = cbxPrintHardwareTotals->isChecked();
    s.KeyingMatrix = cbxPrintKeyingMatrix->isChecked();
    return s;
}

int TfrmPrint::DrawReport(TPrintDevice& device)
{
    TPrintReport report(Global().ProjectFile(), device);
    report.Keys = m_keys;
    report.Locks = m_locks;
    report.Job = m_job;
    report.ReleaseMode = m_releaseMode;
    report.ReleaseNumber = m_releaseNumber;
    report.ReleaseDate = m_releaseDate;
    report.ReleaseNotes = m_releaseNotes;
    report.Sections = ChosenSections();
    // Each bound is the position of the typed number in its list, or -1 when the box is empty or
    // the number is unknown.
    report.FirstKey = KeyPosition(edtFirstKeyNumber);
    report.LastKey = KeyPosition(edtLastKeyNumber);
    report.FirstLock = LockPosition(edtFirstLockNumber);
    report.LastLock = LockPosition(edtLastLockNumber);
    return report.Print();
}

void TfrmPrint::Print()
{
    // With no section chosen, the window closes as if cancelled and the printer is never used.
    if (!ChosenSections().Any()) {
        reject();
        return;
    }
    // The panel is the window's width less 5 pixels on each side and twice its natural height,
    // centred vertically. For example, a 300×400 window and a 20-pixel hint give a 290×40 panel at
    // (5, 180).
    pnlPrinting->setGeometry(5, 0, width() - 10, pnlPrinting->sizeHint().height() * 2);
    pnlPrinting->move(5, height() / 2 - pnlPrinting->height() / 2);
    pnlPrinting->raise();
    pnlPrinting->show();
    btnOk->setEnabled(false);
    btnCancel->setEnabled(false);
    btnPreview->setEnabled(false);
    // The repaint and the event pass let the panel and the disabled buttons appear before drawing
    // blocks the event loop.
    repaint();
    QApplication::processEvents();
    Guarded([this] {
        int pages = 0;
        {
            // The device has its own scope, so it and its painter on the printer are destroyed
            // before the page count is checked.
            TQtPrintDevice device(*m_printer);
            pages = DrawReport(device);
        }
        // A count of zero pages becomes the NothingToPrint error, raised inside Guarded.
        if (pages == 0)
            throw TTumbralException("Print.NothingToPrint");
    });
    accept();
}

void TfrmPrint::Preview()
{
    // The preview shares the caller's printer, so its settings carry over. Each paintRequested
    // draws the whole report anew on the printer the preview supplies.
    QPrintPreviewDialog preview(m_printer, this);
    preview.setObjectName("_dlgPreview");
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        Guarded([this, printer] {
            TQtPrintDevice device(*printer);
            DrawReport(device);
        });
    });
    preview.exec();
}

/*
 * Binds the General page's edit boxes, stamping lists and notes to named information values of the
 * open project file. Every edit restarts a one-second single-shot timer. When the timer fires,
 * SaveTimerFired writes all values back, redraws the stamping previews and lays the boxes out
 * again. FlushPendingSave runs that save at once if the timer is active. It is run by the file's
 * pending-saver hook, a project Close event, closeEvent, the destructor and LoadFromProject.
 * m_loading keeps the box changes made while loading from starting the timer.
 */
#include "ui/workspace/upgGeneral.h"

#include "core/jobs/uStamping.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uPendingSaves.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// The file Global holds now. After a project is replaced, this can differ from m_file.
TTumbralFile& Project()
{
    return Global().ProjectFile();
}

// An information value of the project, converted from std::string as UTF-8.
QString Info(const char* name)
{
    return QString::fromStdString(Project().GetInfo(name));
}

void SetText(QLineEdit* edit, const char* name)
{
    edit->setText(Info(name));
}

// Clearing and filling the list emits currentIndexChanged, so callers set m_loading first or the
// load itself would start a save.
void LoadStampingList(QComboBox* list, bool locks, const std::string& stored)
{
    list->clear();
    for (const std::string& item : StampingItems(locks))
        list->addItem(QString::fromStdString(item));
    // Selects the index ReadStampingScheme gives for the stored text; SaveToProject stores the
    // index as a decimal string.
    list->setCurrentIndex(static_cast<int>(ReadStampingScheme(stored)));
}

// A label shows line breaks as LF.
QString PreviewText(const std::string& text)
{
    // For example, "A\r\nB" becomes "A\nB".
    return QString::fromStdString(text).replace("\r\n", "\n");
}

} // namespace

TpgGeneral::TpgGeneral(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("pgGeneral");
    _pnlLeft = new QWidget(this);
    _pnlLeft->setObjectName("_pnlLeft");
    _pnlRight = new QWidget(this);
    _pnlRight->setObjectName("_pnlRight");

    gbSystemDetails = new QGroupBox(_pnlLeft);
    gbSystemDetails->setObjectName("gbSystemDetails");
    lblSystemNumber = AddLabel(gbSystemDetails, "lblSystemNumber");
    edtSystemNumber = AddEdit(gbSystemDetails, "edtSystemNumber");
    lblSystemName = AddLabel(gbSystemDetails, "lblSystemName");
    edtSystemName = AddEdit(gbSystemDetails, "edtSystemName");

    gbCustomerInformation = new QGroupBox(_pnlLeft);
    gbCustomerInformation->setObjectName("gbCustomerInformation");
    lblCustomerName = AddLabel(gbCustomerInformation, "lblCustomerName");
    edtCustomerName = AddEdit(gbCustomerInformation, "edtCustomerName");
    lblEmail = AddLabel(gbCustomerInformation, "lblEmail");
    edtEmail = AddEdit(gbCustomerInformation, "edtEmail");
    lblPhoneNumber = AddLabel(gbCustomerInformation, "lblPhoneNumber");
    edtPhoneNumber = AddEdit(gbCustomerInformation, "edtPhoneNumber");
    lblContactPerson = AddLabel(gbCustomerInformation, "lblContactPerson");
    edtContactPerson = AddEdit(gbCustomerInformation, "edtContactPerson");

    gbStamping = new QGroupBox(_pnlLeft);
    gbStamping->setObjectName("gbStamping");
    lblKeys = AddLabel(gbStamping, "lblKeys");
    lblLocks = AddLabel(gbStamping, "lblLocks");
    cmbKeyStamping = new QComboBox(gbStamping);
    cmbKeyStamping->setObjectName("cmbKeyStamping");
    cmbLockStamping = new QComboBox(gbStamping);
    cmbLockStamping->setObjectName("cmbLockStamping");
    // A change of either stamping list is saved like an edit.
    for (QComboBox* list : {cmbKeyStamping, cmbLockStamping}) {
        list->setMinimumWidth(130);
        connect(list, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    }
    _lblKeyStamping = AddLabel(gbStamping, "_lblKeyStamping");
    _lblLockStamping = AddLabel(gbStamping, "_lblLockStamping");

    gbSystemNotes = new QGroupBox(_pnlRight);
    gbSystemNotes->setObjectName("gbSystemNotes");
    memNotes = new QPlainTextEdit(gbSystemNotes);
    memNotes->setObjectName("memNotes");
    connect(memNotes, &QPlainTextEdit::textChanged, this, [this] { Changed(); });

    for (QGroupBox* box : {gbSystemDetails, gbCustomerInformation, gbStamping})
        SetInnerBorder(box, 6);
    for (QWidget* w : std::initializer_list<QWidget*>{lblSystemNumber,
                                                      edtSystemNumber,
                                                      lblSystemName,
                                                      edtSystemName,
                                                      lblCustomerName,
                                                      edtCustomerName,
                                                      lblEmail,
                                                      edtEmail,
                                                      lblPhoneNumber,
                                                      edtPhoneNumber,
                                                      lblContactPerson,
                                                      edtContactPerson,
                                                      lblKeys,
                                                      lblLocks,
                                                      cmbKeyStamping,
                                                      cmbLockStamping,
                                                      _lblKeyStamping,
                                                      _lblLockStamping})
        SetBorderSpacingAround(w, 2);

    tmrSaveChanges = new QTimer(this);
    tmrSaveChanges->setObjectName("tmrSaveChanges");
    // One second after the last change, and only once: a burst of typing ends in a single save.
    tmrSaveChanges->setInterval(1000);
    tmrSaveChanges->setSingleShot(true);
    connect(
        tmrSaveChanges, &QTimer::timeout, this, [this] { Guarded([this] { SaveTimerFired(); }); });

    // Whatever reads the project's modified state or writes the file sees the last edits.
    m_file = &Project();
    // The weak token expires with the file, so the destructor can tell whether m_file may still be
    // used.
    m_fileAlive = m_file->LifeToken();
    // Lets the file make this page write its pending edits before anything reads the modified
    // state or writes to disk.
    m_file->AddPendingSaver(this, [this] { FlushPendingSave(); });
    // A project closing takes the last edits with it, before the page itself goes away.
    Global().AddObserver(this, [this](TTumbralFile*, const std::string& event) {
        if (event == "Close")
            Guarded([this] { FlushPendingSave(); });
    });
    InitializeForm();
}

TpgGeneral::~TpgGeneral()
{
    // Removed first, so a Close event cannot reach a page being destroyed.
    Global().RemoveObserver(this);
    // The saver is taken from the file it was given to, if that still exists: a project put
    // aside while a new one is built must not keep a page that is gone, and the window may go
    // away later than the project file a new project replaced.
    if (m_fileAlive.expired())
        return;
    m_file->RemovePendingSaver(this);
    // Saves only when a save is pending and m_file is still the project Global holds and that
    // project is open. Errors are swallowed because a destructor must not throw.
    if (tmrSaveChanges->isActive() && m_file == &Project() && m_file->IsOpen()) {
        try {
            FlushPendingSave();
        } catch (...) {
            // The page is going away with its window; the project reports its own errors.
        }
    }
}

QLabel* TpgGeneral::AddLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* TpgGeneral::AddEdit(QGroupBox* box, const char* name)
{
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    edit->setMinimumWidth(200);
    // The filter swallows Return and Enter in these edits; see eventFilter.
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
    return edit;
}

void TpgGeneral::LoadFromProject()
{
    // With no project open the boxes keep what they show.
    if (!Project().IsOpen())
        return;
    // A save still pending belongs to what the boxes show now: write it before reloading.
    FlushPendingSave();
    // Every setText below fires textChanged; with m_loading set, Changed ignores it.
    m_loading = true;
    SetText(edtCustomerName, "CustomerName");
    SetText(edtEmail, "CustomerEmail");
    SetText(edtPhoneNumber, "PhoneNumber");
    SetText(edtContactPerson, "ContactPerson");
    SetText(edtSystemNumber, "SystemNumber");
    SetText(edtSystemName, "SystemName");
    memNotes->setPlainText(Info("SystemNotes"));
    LoadStampingList(cmbKeyStamping, false, Project().GetInfo("KeyStamping"));
    LoadStampingList(cmbLockStamping, true, Project().GetInfo("LockStamping"));
    m_loading = false;
    // The preview is built from the project's values, so it is updated after the load rather than
    // from the boxes.
    UpdateStampingPreview();
    // The new texts may change the labels' sizes, so the layout is redone.
    ArrangeControls();
}

// Writes every box on each save, not only the changed one. A list with no selection (index -1) is
// stored as "0".
void TpgGeneral::SaveToProject()
{
    TTumbralFile& f = Project();
    f.SetInfo("SystemNumber", edtSystemNumber->text().toStdString());
    f.SetInfo("SystemName", edtSystemName->text().toStdString());
    f.SetInfo("CustomerName", edtCustomerName->text().toStdString());
    f.SetInfo("CustomerEmail", edtEmail->text().toStdString());
    f.SetInfo("PhoneNumber", edtPhoneNumber->text().toStdString());
    f.SetInfo("ContactPerson", edtContactPerson->text().toStdString());
    f.SetInfo("KeyStamping", std::to_string(std::max(0, cmbKeyStamping->currentIndex())));
    f.SetInfo("LockStamping", std::to_string(std::max(0, cmbLockStamping->currentIndex())));
    f.SetInfo("SystemNotes", memNotes->toPlainText().toStdString());
}

void TpgGeneral::UpdateStampingPreview()
{
    // Only saved values appear here, which is why SaveTimerFired saves before updating the
    // preview.
    if (!Project().IsOpen())
        return;
    _lblKeyStamping->setText(PreviewText(ProjectStampingPreview(Project(), false)));
    _lblLockStamping->setText(PreviewText(ProjectStampingPreview(Project(), true)));
}

void TpgGeneral::Changed()
{
    if (m_loading)
        return;
    // Stop and start restart the interval. Edits at 0.0, 0.5 and 0.9 seconds therefore lead to one
    // save at 1.9 seconds.
    tmrSaveChanges->stop();
    tmrSaveChanges->start();
    NotifySavePending();
}

void TpgGeneral::SaveTimerFired()
{
    // When FlushPendingSave calls this directly the timer is still running; stopping it keeps the
    // same edits from being saved a second time.
    tmrSaveChanges->stop();
    SaveToProject();
    UpdateStampingPreview();
    // The preview's lines grow with the system number: the boxes follow.
    ArrangeControls();
}

void TpgGeneral::FlushPendingSave()
{
    // Nothing happens when no change is waiting.
    if (tmrSaveChanges->isActive())
        SaveTimerFired();
}

void TpgGeneral::closeEvent(QCloseEvent* e)
{
    // The edits are written before the base form closes the page.
    Guarded([this] { FlushPendingSave(); });
    TfrmTumbralBase::closeEvent(e);
}

void TpgGeneral::keyPressEvent(QKeyEvent* e)
{
    // A page embedded in the project window never closes or accepts on Escape or Enter.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    TfrmTumbralBase::keyPressEvent(e);
}

bool TpgGeneral::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses in the line edits are handled here; every other event goes to the base
    // filter.
    if (e->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Returning true drops the key, so Enter in an edit neither presses a default button nor
        // reaches the form.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return TfrmTumbralBase::eventFilter(watched, e);
}

void TpgGeneral::ArrangeControls()
{
    // Does nothing until the boxes exist.
    if (!gbSystemDetails)
        return;
    {
        TQtLayout grid;
        grid.AddRow({lblSystemNumber, edtSystemNumber});
        grid.AddRow({lblSystemName, edtSystemName});
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(gbSystemDetails);
    }
    {
        TQtLayout grid;
        grid.AddRow({lblCustomerName, edtCustomerName});
        grid.AddRow({lblEmail, edtEmail});
        grid.AddRow({lblPhoneNumber, edtPhoneNumber});
        grid.AddRow({lblContactPerson, edtContactPerson});
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(gbCustomerInformation);
    }
    {
        TQtLayout grid;
        grid.AddRow({lblKeys, lblLocks});
        grid.AddRow({cmbKeyStamping, cmbLockStamping});
        grid.AddRow({_lblKeyStamping, _lblLockStamping});
        grid.SetColumnAlignment(TLayoutAlign::Start, -1);
        grid.SetRowAlignment(TLayoutAlign::Centre, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, 1);
        grid.SetRowAlignment(TLayoutAlign::Start, 2);
        grid.Arrange(gbStamping);
    }
    // The left column: the three boxes stacked, as wide as the widest.
    int width =
        std::max({gbSystemDetails->width(), gbCustomerInformation->width(), gbStamping->width()});
    // Boxes stack 5 pixels apart. For example, boxes 60, 120 and 90 high start at y 5, 70 and 195,
    // and top ends at 290, the left panel's height.
    int top = 5;
    for (QGroupBox* box : {gbSystemDetails, gbCustomerInformation, gbStamping}) {
        box->setGeometry(5, top, width, box->height());
        top += box->height() + 5;
    }
    _pnlLeft->setGeometry(0, 0, width + 10, top);

    // The notes panel has a fixed width of 320 plus 5 on each side, beside the left panel and as
    // tall as it.
    const int notesWidth = 320;
    _pnlRight->setGeometry(_pnlLeft->width(), 0, notesWidth + 10, top);
    gbSystemNotes->setGeometry(5, 5, notesWidth, top - 10);
    QRect inner = gbSystemNotes->contentsRect();
    memNotes->move(inner.left() + 5, inner.top() + 5);
    // The first resize fixes the width only; the height needs the memo's position, which is read
    // next.
    memNotes->resize(inner.width() - 10, memNotes->height());
    // The notes end where the stamping group starts.
    int stampingTop = gbStamping->mapTo(this, QPoint(0, 0)).y();
    int notesTop = memNotes->mapTo(this, QPoint(0, 0)).y();
    memNotes->resize(memNotes->width(), std::max(40, stampingTop - notesTop));
    // The page takes the size of both panels. In its scroll area on the sheet, a smaller sheet
    // shows scroll bars.
    resize(_pnlLeft->width() + _pnlRight->width(), top);
}

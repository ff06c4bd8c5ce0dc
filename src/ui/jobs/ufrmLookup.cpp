/*
 * Shows the open project's keys or locks that match the search text in a list with multiple
 * selection, and returns the ids of those chosen with OK. Typing restarts a 500 ms single-shot
 * timer, so the list refills once typing pauses; the first show fills it once. OK with nothing
 * selected rejects the dialog, so Accepted always comes with ids.
 */
#include "ui/jobs/ufrmLookup.h"

#include "core/jobs/uJobLookup.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmLookup::TfrmLookup(QWidget* parent, TMode mode, bool releasedOnly)
    : TfrmTumbralBase(parent)
    , m_mode(mode)
    , m_releasedOnly(releasedOnly)
{
    setObjectName("frmLookup");
    setWindowFlag(Qt::Tool);
    gbSearch = new QGroupBox(this);
    gbSearch->setObjectName("gbSearch");
    edtSearch = new QLineEdit(gbSearch);
    edtSearch->setObjectName("edtSearch");
    lst = new QListWidget(this);
    lst->setObjectName("lst");
    lst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnAbort = new QPushButton(this);
    btnAbort->setObjectName("btnAbort");
    btnAbort->setAutoDefault(false);
    tmr = new QTimer(this);
    tmr->setObjectName("tmr");
    tmr->setSingleShot(true);
    tmr->setInterval(500);

    auto* searchLayout = new QVBoxLayout(gbSearch);
    searchLayout->addWidget(edtSearch);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnAbort);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbSearch);
    layout->addWidget(lst, 1);
    layout->addLayout(buttons);

    // Typing "abc" quickly refills only once, 500 ms after the "c".
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { tmr->start(); });
    connect(tmr, &QTimer::timeout, this, [this] { Guarded([this] { Refill(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
    connect(lst, &QListWidget::itemDoubleClicked, this, [this] { OkClicked(); });
    resize(360, 420);
    InitializeForm();
}

void TfrmLookup::ArrangeControls() {}

void TfrmLookup::showEvent(QShowEvent* e)
{
    TfrmTumbralBase::showEvent(e);
    // Only the first show fills the list; later shows keep its contents and selection.
    if (!m_activated) {
        m_activated = true;
        Guarded([this] { Refill(); });
    }
}

void TfrmLookup::Refill()
{
    // A direct call cancels any refill the timer still has pending.
    tmr->stop();
    lst->clear();
    TTumbralFile& file = Global().ProjectFile();
    if (!file.IsOpen())
        return;
    for (const RIDCaption& entry : JobLookupEntries(
             file, m_mode == TMode::Locks, m_releasedOnly, edtSearch->text().toStdString())) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.caption), lst);
        // The id is kept in UserRole, where OkClicked reads it back.
        item->setData(Qt::UserRole, static_cast<qlonglong>(entry.id));
    }
}

void TfrmLookup::OkClicked()
{
    m_ids.clear();
    for (int i = 0; i < lst->count(); ++i)
        if (lst->item(i)->isSelected())
            m_ids.push_back(lst->item(i)->data(Qt::UserRole).toLongLong());
    if (m_ids.empty())
        reject();
    else
        accept();
}

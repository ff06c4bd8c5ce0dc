/*
 * Builds the project window's releases page: a scrolling column of TReleaseEntry frames, one per
 * release read from the project file, plus buttons to make a release and to open the selected one.
 * Each entry shows its number and date, its key and lock counts and its trimmed notes, and reports
 * clicks by release number through Clicked. The page keeps the selected number in m_selected and
 * draws the frame on the matching entry. RefreshPage deletes and rebuilds every entry, so it runs
 * after the create dialog and the release form close, and a roll-back made in that form is passed
 * on as ProjectReloaded.
 */
#include "ui/storage/upgReleases.h"

#include "core/shell/uGlobal.h"
#include "core/storage/uMinDatabase.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/storage/ufrmCreateRelease.h"
#include "ui/storage/ufrmRelease.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TTumbralFile& Project()
{
    return Global().ProjectFile();
}

// The release date in the locale's short form; the stored text when it is not a date.
QString ShortDate(const RRelease& r)
{
    // With no numeric date (zero), the release_date text is shown unchanged instead of being
    // formatted by the locale.
    if (r.date == 0)
        return QString::fromStdString(r.release_date);
    int y, m, d, h, n, s, ms;
    DecodeDateTime(r.date, y, m, d, h, n, s, ms);
    return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat);
}

// The notes without blanks and control characters around them.
QString TrimmedNotes(const std::string& notes)
{
    QString text = QString::fromStdString(notes);
    qsizetype start = 0, end = text.size();
    // Only the two ends are cut, and code points below 0x20 go along with whitespace: "\t Fixed
    // cams\r\n" becomes "Fixed cams", while line breaks inside the notes stay.
    while (start < end && (text[start].isSpace() || text[start].unicode() < 0x20))
        ++start;
    while (end > start && (text[end - 1].isSpace() || text[end - 1].unicode() < 0x20))
        --end;
    return text.mid(start, end - start);
}

} // namespace

TReleaseEntry::TReleaseEntry(QWidget* parent, const RRelease& release)
    : QFrame(parent)
    , m_release(release.release_id)
{
    // The object name carries the release number, so each entry's name differs from the others'.
    setObjectName("_pnlRelease" + QString::number(release.release_id));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    _lblTitle = new QLabel(this);
    _lblTitle->setObjectName("_lblTitle");
    QFont bold = _lblTitle->font();
    bold.setBold(true);
    _lblTitle->setFont(bold);
    // Release 7 gives "7) " followed by the locale's short date, or by the stored text when there
    // is no date.
    _lblTitle->setText(QString::number(release.release_id) + ") " + ShortDate(release));
    _lblCounts = new QLabel(this);
    _lblCounts->setObjectName("_lblCounts");
    _lblCounts->setText(QString::number(release.key_count) + ", "
                        + QString::number(release.lock_count));
    _lblNotes = new QLabel(this);
    _lblNotes->setObjectName("_lblNotes");
    _lblNotes->setWordWrap(true);
    _lblNotes->setTextFormat(Qt::PlainText);
    _lblNotes->setText(TrimmedNotes(release.release_notes));
    // Clicks on the labels are clicks on the entry.
    for (QLabel* l : {_lblTitle, _lblCounts, _lblNotes})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setVerticalSpacing(5);
    grid->addWidget(_lblTitle, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(_lblCounts, 0, 1, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(_lblNotes, 1, 0, 1, 2);
    // An empty notes label is hidden, so an entry without notes takes only the title row.
    if (_lblNotes->text().isEmpty())
        _lblNotes->hide();
    // A fixed height keeps the entries packed, and the list's trailing stretch takes any spare
    // space.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TReleaseEntry::SetSelected(bool selected)
{
    // Repaints only on a real change.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void TReleaseEntry::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    // The entry takes focus and then reports its release number, not itself, to the page.
    setFocus(Qt::MouseFocusReason);
    emit Clicked(m_release);
}

void TReleaseEntry::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_selected)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 3));
    p.setBrush(Qt::NoBrush);
    // The 3-pixel pen is centred on a rectangle inset by 1.5, so the whole stroke stays inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
}

TpgReleases::TpgReleases(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("pgReleases");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _pnlReleaseControl = new QWidget(this);
    _pnlReleaseControl->setObjectName("_pnlReleaseControl");
    btnCreateRelease = new QPushButton(_pnlReleaseControl);
    btnCreateRelease->setObjectName("btnCreateRelease");
    btnCreateRelease->setAutoDefault(false);
    btnOpenRelease = new QPushButton(_pnlReleaseControl);
    btnOpenRelease->setObjectName("btnOpenRelease");
    btnOpenRelease->setAutoDefault(false);
    for (QWidget* b :
         {static_cast<QWidget*>(btnCreateRelease), static_cast<QWidget*>(btnOpenRelease)})
        SetBorderSpacingAround(b, 5);
    layout->addWidget(_pnlReleaseControl);

    scr = new QScrollArea(this);
    scr->setObjectName("scr");
    scr->setMinimumSize(200, 150);
    scr->setWidgetResizable(true);
    scr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scr);
    m_list->setObjectName("_pnlReleases");
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(5, 5, 5, 5);
    m_listLayout->setSpacing(0);
    // The stretch must stay the last item, because RefreshPage inserts entries before it so they
    // pack at the top.
    m_listLayout->addStretch(1);
    scr->setWidget(m_list);
    auto* row = new QHBoxLayout();
    row->addWidget(scr, 1);
    // The list takes one third of the row's width and the stretch takes the rest.
    row->addStretch(2);
    layout->addLayout(row, 1);

    tmr = new QTimer(this);
    tmr->setObjectName("tmr");
    // A double click opens through this single-shot timer, so the modal form and the RefreshPage
    // that deletes every entry run only after the clicked entry's signal handling has returned.
    tmr->setInterval(1);
    tmr->setSingleShot(true);
    connect(tmr, &QTimer::timeout, this, [this] { Guarded([this] { OpenRelease(); }); });
    connect(btnCreateRelease, &QPushButton::clicked, this, [this] {
        Guarded([this] { CreateRelease(); });
    });
    connect(btnOpenRelease, &QPushButton::clicked, this, [this] {
        Guarded([this] { OpenRelease(); });
    });
    InitializeForm();
}

void TpgReleases::RefreshPage()
{
    // Entries are rebuilt from scratch, and m_selected is cleared so that no old number survives a
    // closed file or a changed list.
    for (TReleaseEntry* e : m_entries)
        delete e;
    m_entries.clear();
    m_selected = 0;
    TTumbralFile& file = Project();
    if (file.IsOpen()) {
        for (const RRelease& r : file.ReadReleases()) {
            auto* entry = new TReleaseEntry(m_list, r);
            connect(entry, &TReleaseEntry::Clicked, this, [this](int32_t release) {
                Guarded([this, release] { EntryClicked(release); });
            });
            // Inserting at count()-1 puts the entry before the stretch.
            m_listLayout->insertWidget(m_listLayout->count() - 1, entry);
            m_entries.push_back(entry);
        }
        // Selects the file's current release; when no entry has that number, no frame is drawn but
        // m_selected still holds it.
        SelectRelease(file.CurrentRelease());
    }
    RefreshView();
}

void TpgReleases::RefreshView()
{
    const bool open = Project().IsOpen();
    btnCreateRelease->setEnabled(open);
    // Opening needs an open file and a selected number above zero.
    btnOpenRelease->setEnabled(open && m_selected > 0);
}

void TpgReleases::ArrangeControls()
{
    TQtLayout buttons;
    buttons.AddRow({btnCreateRelease, btnOpenRelease});
    buttons.Arrange(_pnlReleaseControl);
    // Fixes the panel's height at the size the arrangement gave it.
    _pnlReleaseControl->setMinimumHeight(_pnlReleaseControl->height());
}

void TpgReleases::SelectRelease(int32_t release)
{
    m_selected = release;
    for (TReleaseEntry* e : m_entries) {
        e->SetSelected(e->Release() == release);
        if (e->Release() == release)
            scr->ensureWidgetVisible(e);
    }
    RefreshView();
}

void TpgReleases::EntryClicked(int32_t release)
{
    const auto now = std::chrono::steady_clock::now();
    // A click on the entry that is already selected, within 1.5 s of the previous click, starts
    // the open timer; any other click only selects. m_lastClick is updated on every click.
    if (release == m_selected && now - m_lastClick < std::chrono::milliseconds(1500))
        tmr->start();
    else
        SelectRelease(release);
    m_lastClick = now;
}

void TpgReleases::CreateRelease()
{
    if (!Project().IsOpen())
        return;
    // Modal. Only on Accepted is the list rebuilt and the file's current release selected.
    TfrmCreateRelease dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    RefreshPage();
    SelectRelease(Project().CurrentRelease());
}

void TpgReleases::OpenRelease()
{
    // Stops the timer so that a pending shot does not open the form a second time.
    tmr->stop();
    if (m_selected <= 0 || !Project().IsOpen())
        return;
    bool rolledBack = false;
    {
        // The form lives in its own scope so it is destroyed before the list is rebuilt;
        // RolledBack is read while it still exists.
        TfrmRelease form(this);
        form.SetRelease(m_selected);
        form.exec();
        rolledBack = form.RolledBack();
    }
    // The list is rebuilt after every open, because the form can save notes or roll the project
    // back.
    RefreshPage();
    if (rolledBack)
        emit ProjectReloaded();
}

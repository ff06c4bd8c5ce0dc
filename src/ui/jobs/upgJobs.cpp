/*
 * Shows the project's jobs in a single-selection table and lets the user create, open and delete
 * them. TJobListModel holds a copy of the job records, which ReadList reloads from the project
 * file. Only the table's selection records which job is current, and SelectedJob reads it back
 * through the model. Each button, double click or key action runs through Guarded, then re-reads
 * the list, reselects the job by id while it still exists and calls RefreshView. RefreshView also
 * runs on every selection change to enable or disable the buttons. OpenJobWindow opens one job
 * modally and is not tied to the page.
 */
#include "ui/jobs/upgJobs.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uClock.h"
#include "core/common/uPrompts.h"
#include "core/jobs/uJobFormat.h"
#include "core/jobs/uTumbralJob.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/jobs/ufrmJob.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The project file that all of the page's reads and writes go to.
TTumbralFile& Project()
{
    return Global().ProjectFile();
}

} // namespace

// The job list: title, their reference, our reference; open jobs in blue.
class TJobListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetJobs(std::vector<RJob> jobs)
    {
        // The reset drops the table's selection, so a caller that wants it back must reselect by
        // id afterwards, as ReadList does.
        beginResetModel();
        m_jobs = std::move(jobs);
        endResetModel();
    }

    // The headers stay empty until this runs. TranslateForm calls it, so a language change
    // retitles all three columns.
    void SetCaptions()
    {
        for (int i = 0; i < 3; ++i)
            m_captions[i] = Tr(kCaptions[i]);
        emit headerDataChanged(Qt::Horizontal, 0, 2);
    }

    const RJob* JobAt(int row) const
    {
        // Any row outside the list, including -1, gives null rather than an out-of-range read.
        return row >= 0 && row < static_cast<int>(m_jobs.size()) ? &m_jobs[row] : nullptr;
    }

    // Searches the list in order by id. It gives -1 when the job is no longer in the list, for
    // example after a delete.
    int RowOf(int64_t id) const
    {
        for (size_t i = 0; i < m_jobs.size(); ++i)
            if (m_jobs[i].job_id == id)
                return static_cast<int>(i);
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_jobs.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 3;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const RJob* job = JobAt(index.row());
        if (!job)
            return {};
        if (role == Qt::DisplayRole) {
            // Column 0 is the title and 1 is their reference; any other column gives our
            // reference, and columnCount keeps the table to three columns.
            const std::string& text = index.column() == 0   ? job->title
                                      : index.column() == 1 ? job->their_reference
                                                            : job->our_reference;
            return QString::fromStdString(text);
        }
        if (role == Qt::ForegroundRole)
            return job->job_status == TJobStatus::js_Quote ? QColor(Qt::blue) : QColor(Qt::black);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section > 2)
            return {};
        if (role == Qt::DisplayRole)
            return m_captions[section];
        return {};
    }

private:
    // These are translation keys, turned into captions by SetCaptions.
    static constexpr const char* kCaptions[3] = {
        "col_JobTitle", "col_TheirReference", "col_OurReference"};
    std::vector<RJob> m_jobs;
    QString m_captions[3];
};

TpgJobs::TpgJobs(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("pgJobs");
    grdJobs = new QTableView(this);
    grdJobs->setObjectName("grdJobs");
    m_model = new TJobListModel(this);
    grdJobs->setModel(m_model);
    grdJobs->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdJobs->setSelectionMode(QAbstractItemView::SingleSelection);
    grdJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdJobs->verticalHeader()->hide();
    grdJobs->setWordWrap(false);
    grdJobs->installEventFilter(this);
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    btnCreateJob = button("btnCreateJob");
    btnLoadJob = button("btnLoadJob");
    btnDeleteJob = button("btnDeleteJob");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCreateJob);
    buttons->addWidget(btnLoadJob);
    buttons->addWidget(btnDeleteJob);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(grdJobs);
    gridRow->addStretch(1);
    layout->addLayout(gridRow, 1);

    connect(
        btnCreateJob, &QPushButton::clicked, this, [this] { Guarded([this] { CreateJob(); }); });
    connect(btnLoadJob, &QPushButton::clicked, this, [this] {
        Guarded([this] { OpenSelectedJob(); });
    });
    connect(btnDeleteJob, &QPushButton::clicked, this, [this] {
        Guarded([this] { DeleteSelectedJob(); });
    });
    connect(grdJobs, &QTableView::doubleClicked, this, [this] {
        Guarded([this] { OpenSelectedJob(); });
    });
    connect(grdJobs->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        RefreshView();
    });
    InitializeForm();
}

TpgJobs::~TpgJobs() = default;

void TpgJobs::TranslateForm()
{
    TfrmTumbralBase::TranslateForm();
    m_model->SetCaptions();
}

void TpgJobs::ArrangeControls()
{
    // Every size derives from one unit, the font's line height plus 10 pixels. With a 16-pixel
    // font, h is 26: rows are 26 high, the columns 208, 78 and 78, and the table is fixed at 416
    // wide, 52 more than the columns.
    const QFontMetrics fm(grdJobs->font());
    const int h = fm.height() + 10;
    grdJobs->verticalHeader()->setDefaultSectionSize(h);
    grdJobs->setColumnWidth(0, 8 * h);
    grdJobs->setColumnWidth(1, 3 * h);
    grdJobs->setColumnWidth(2, 3 * h);
    grdJobs->setFixedWidth(16 * h);
}

void TpgJobs::RefreshPage()
{
    ReadList();
    RefreshView();
}

void TpgJobs::ReadList()
{
    // The id is taken before the reset, which invalidates the pointer SelectedJob returns. 0
    // stands for no selection, so a job with id 0 is never reselected.
    const int64_t selected = SelectedJob() ? SelectedJob()->job_id : 0;
    TTumbralFile& f = Project();
    std::vector<RJob> jobs;
    // With no project open the list is emptied rather than left showing earlier jobs.
    if (f.IsOpen()) {
        f.LoadJobs();
        jobs = f.Jobs();
    }
    m_model->SetJobs(std::move(jobs));
    if (selected != 0)
        SelectJob(selected);
}

void TpgJobs::RefreshView()
{
    const bool open = Project().IsOpen();
    // Creating needs an open project whose current release is above zero; CreateJob repeats the
    // same test before doing anything.
    btnCreateJob->setEnabled(open && Project().CurrentRelease() > 0);
    btnLoadJob->setEnabled(SelectedJob() != nullptr);
    btnDeleteJob->setEnabled(SelectedJob() != nullptr);
}

const RJob* TpgJobs::SelectedJob() const
{
    // Only one row can be selected, so the first selected row is the job, and an empty selection
    // gives null.
    const QModelIndexList rows = grdJobs->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->JobAt(rows.front().row());
}

void TpgJobs::SelectJob(int64_t jobId)
{
    // An id no longer in the list gives -1 and leaves the selection as it is.
    const int row = m_model->RowOf(jobId);
    if (row < 0)
        return;
    // Setting the current index as well as the selection makes keyboard movement start from the
    // reselected row.
    grdJobs->setCurrentIndex(m_model->index(row, 0));
    grdJobs->selectRow(row);
}

void TpgJobs::CreateJob()
{
    TTumbralFile& f = Project();
    if (!f.IsOpen() || f.CurrentRelease() <= 0)
        return;
    // The check runs before the form is built, so a refused creation opens no window.
    TTumbralJob::CheckCanCreateJob(f);
    int64_t id = 0;
    {
        // The form lives only in this block, so it is destroyed before the list is read again.
        TfrmJob form(window());
        form.CreateNew(DayMonthYearText(GlobalClock().Now()));
        // The id is read after CreateNew and before the dialog runs, then used to select the new
        // job in the reloaded list.
        id = form.Job().JobId;
        form.exec();
    }
    ReadList();
    SelectJob(id);
    RefreshView();
}

void TpgJobs::OpenSelectedJob()
{
    const RJob* job = SelectedJob();
    if (!job)
        return;
    // The id is copied out because ReadList replaces the records the pointer points into.
    const int64_t id = job->job_id;
    OpenJobWindow(window(), id);
    ReadList();
    SelectJob(id);
    RefreshView();
}

void TpgJobs::DeleteSelectedJob()
{
    const RJob* job = SelectedJob();
    if (!job)
        return;
    const int64_t id = job->job_id;
    // Nothing is deleted unless the user confirms. No reselect follows, since the job is gone.
    if (!GlobalPrompts().Question(Translate("dlgConfirm"), Translate("dlgConfirm_DeleteJob")))
        return;
    Project().DeleteJob(id);
    ReadList();
    RefreshView();
}

bool TpgJobs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdJobs && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return, Enter and Space open the selected job like a double click. They are consumed so
        // the table does not handle them too, and other keys go on to the base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Guarded([this] { OpenSelectedJob(); });
            return true;
        }
    }
    return TfrmTumbralBase::eventFilter(watched, event);
}

void OpenJobWindow(QWidget* parent, int64_t jobId)
{
    TTumbralFile& f = Project();
    // A closed project or an id of 0 opens nothing and leaves the stored LastJobId unchanged.
    if (!f.IsOpen() || jobId == 0)
        return;
    // The id is stored in the project's info before the form loads the job, so it is recorded even
    // when the load does not complete.
    f.SetInfo("LastJobId", std::to_string(jobId));
    TfrmJob form(parent);
    form.Load(jobId);
    form.exec();
}

#pragma once

#include "core/common/TumbralTypes.h"
#include "ui/common/ufrmTumbralBase.h"

#include <vector>

class QPushButton;
class QTableView;
class TJobListModel;

// The Jobs page: the project's jobs (open ones in blue) with create, open and delete.
class TpgJobs : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TpgJobs(QWidget* parent = nullptr);
    ~TpgJobs() override;

    // The page's refresh when shown: the list is read again.
    void RefreshPage();
    void TranslateForm() override;
    void RefreshView() override;
    void ArrangeControls() override;

    // A new job titled with today's date, opened in the job window. Nothing while the project has
    // no release; "Error_CreateReleaseFirst" while a key or lock is unreleased.
    void CreateJob();
    void OpenSelectedJob();
    void DeleteSelectedJob();

    // The job of the selected row, or null.
    const RJob* SelectedJob() const;
    void SelectJob(int64_t jobId);

    QTableView* grdJobs = nullptr;
    QPushButton* btnCreateJob = nullptr;
    QPushButton* btnLoadJob = nullptr;
    QPushButton* btnDeleteJob = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadList();

    TJobListModel* m_model = nullptr;
};

// Opens the job window modally on a stored job (the Keys and Locks pages' instance grids use it
// too); installed as the job window opener by the project window.
void OpenJobWindow(QWidget* parent, int64_t jobId);

#pragma once

#include "core/storage/uReleases.h"
#include "ui/common/ufrmTumbralBase.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Makes a release: the records in memory are written first, then the dialog shows what the
// release would take. OK is offered only without records lacking cuts or pinning and with
// something to release; a failed release leaves the dialog open.
class TfrmCreateRelease : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmCreateRelease(QWidget* parent = nullptr);

    // Writes the changed records and counts again.
    void Count();

    const RReleaseCounts& Counts() const { return m_counts; }

    void RefreshView() override;
    void ArrangeControls() override;

    QLabel* lblReleaseNotes;
    QPlainTextEdit* memNotes;
    QWidget* _pnlDetails;
    QLabel* lblNewKeys;
    QLabel* _lblNewKeys;
    QLabel* lblNewLocks;
    QLabel* _lblNewLocks;
    QLabel* lblAlteredKeys;
    QLabel* _lblAlteredKeys;
    QLabel* lblRePinLocks;
    QLabel* _lblRePinLocks;
    QLabel* lblBadKeys;
    QLabel* _lblBadKeys;
    QLabel* lblBadLocks;
    QLabel* _lblBadLocks;
    QWidget* _pnlControl;
    QPushButton* btnAbort;
    QPushButton* btnOk;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OkClicked();

    RReleaseCounts m_counts;
    bool m_counted = false;
};

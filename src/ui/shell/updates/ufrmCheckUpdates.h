#pragma once

#include "ui/common/ufrmTumbralBase.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TUpdates;

// The update status window: starts a run of the update check when it opens and shows, once a
// second, what the check is doing (checking, downloading with its progress, up to date, failed
// and why, ready to install).
class TfrmCheckUpdates : public TfrmTumbralBase
{
    Q_OBJECT

public:
    TfrmCheckUpdates(TUpdates& updates, QWidget* parent = nullptr);

    void RefreshView() override;
    void ArrangeControls() override;

    QLabel* _lblStatus;
    QProgressBar* pg;
    QPushButton* btnClose;
    QTimer* tmr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TUpdates& m_updates;
    bool m_started = false;
};

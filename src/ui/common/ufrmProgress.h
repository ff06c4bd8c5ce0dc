#pragma once

#include "core/common/uProgress.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of long operations: a label, a bar and an Abort button that is shown
// only while an abort handler is set. The main window is disabled while it shows, so the
// window is a top-level one of its own (it must stay enabled for Abort); it sits centred on the
// main window, above it, with a frame of its own also where no window manager draws one.
class TfrmProgress
    : public QFrame
    , public TProgress
{
    Q_OBJECT

public:
    explicit TfrmProgress(QWidget* mainWindow);
    ~TfrmProgress() override;

    void Show(const std::string& caption) override;
    void SetPercent(int percent) override;
    void SetAbortHandler(std::function<void()> handler) override;
    void Hide() override;
    void ProcessEvents() override;

    bool IsShown() const override { return isVisible(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CentreOnMain();

    QWidget* m_main;
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_abort;
    std::function<void()> m_handler;
};

/*
 * Implements TProgress as a top-level Qt frame holding a caption, a 0–100 bar and an optional
 * Abort button. Show disables the main window, makes this window transient for it and centres it
 * there; Hide re-enables the main window and returns focus to it if this window had focus. Each
 * public call ends by processing pending events so the window updates while work runs. The
 * constructor hands this object to SetGlobalProgress and the destructor hands over nullptr.
 */
#include "ui/common/ufrmProgress.h"

#include "ui/common/uTranslateWidgets.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

TfrmProgress::TfrmProgress(QWidget* mainWindow)
    : QFrame(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_main(mainWindow)
{
    setObjectName("frmProgress");
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setWindowTitle(Tr("frmTumbralMain.Caption"));
    setFixedWidth(360);
    auto* box = new QVBoxLayout(this);
    m_label = new QLabel(this);
    // The "_" prefix stops the translator from replacing the caption that Show sets.
    m_label->setObjectName("_lblCaption");
    m_label->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    // Matches the clamp in SetPercent.
    m_bar->setRange(0, 100);
    m_abort = new QPushButton(this);
    m_abort->setObjectName("btnAbort");
    m_abort->setText(Tr("btnAbort.Caption"));
    m_abort->hide();
    connect(m_abort, &QPushButton::clicked, this, [this]() {
        // Hide clears the handler, so a click that arrives after Hide does nothing.
        if (m_handler)
            m_handler();
    });
    box->addWidget(m_label);
    box->addWidget(m_bar);
    box->addWidget(m_abort, 0, Qt::AlignCenter);
    setAutoFillBackground(true);
    SetGlobalProgress(this);
}

TfrmProgress::~TfrmProgress()
{
    SetGlobalProgress(nullptr);
}

void TfrmProgress::Show(const std::string& caption)
{
    m_label->setText(QString::fromStdString(caption));
    m_bar->setValue(0);
    adjustSize();
    if (m_main) {
        // Kept above the main window by the window manager, as a dialog of it.
        if (!windowHandle())
            create();
        if (QWidget* main = m_main->window(); main->windowHandle() && windowHandle())
            windowHandle()->setTransientParent(main->windowHandle());
        CentreOnMain();
        // Re-enabled only in Hide.
        m_main->setEnabled(false);
    }
    setEnabled(true);
    show();
    raise();
    ProcessEvents();
}

void TfrmProgress::CentreOnMain()
{
    if (!m_main)
        return;
    const QRect main = m_main->window()->frameGeometry();
    move(main.center() - QPoint(width() / 2, height() / 2));
}

void TfrmProgress::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Placed again once shown: a window manager may have put it elsewhere.
    CentreOnMain();
}

void TfrmProgress::SetPercent(int percent)
{
    // Out-of-range values are clamped: 130 shows as 100 and -5 as 0.
    m_bar->setValue(std::max(0, std::min(100, percent)));
    ProcessEvents();
}

void TfrmProgress::SetAbortHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
    // The caption is read again so it follows the current translation.
    m_abort->setText(Tr("btnAbort.Caption"));
    // Shown exactly when a handler is set; an empty std::function hides it.
    m_abort->setVisible(static_cast<bool>(m_handler));
    adjustSize();
    CentreOnMain();
    ProcessEvents();
}

void TfrmProgress::Hide()
{
    m_handler = nullptr;
    m_abort->hide();
    // Read before hiding, because a hidden window is no longer active.
    const bool hadFocus = isActiveWindow();
    hide();
    if (m_main) {
        m_main->setEnabled(true);
        // The keyboard goes back to the main window (no window manager has to do it).
        if (hadFocus)
            m_main->window()->activateWindow();
    }
    ProcessEvents();
}

void TfrmProgress::ProcessEvents()
{
    QApplication::processEvents();
}

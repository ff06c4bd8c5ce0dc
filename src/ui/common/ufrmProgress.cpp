#include "ui/common/ufrmProgress.h"

#include "ui/common/uTranslateWidgets.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmProgress::TfrmProgress(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_main(mainWindow)
{
    setObjectName("frmProgress");
    setFixedWidth(360);
    auto* box = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName("_lblCaption");
    m_label->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_abort = new QPushButton(this);
    m_abort->setObjectName("btnAbort");
    m_abort->setText(Tr("btnAbort.Caption"));
    m_abort->hide();
    connect(m_abort, &QPushButton::clicked, this, [this]() {
        if (m_handler)
            m_handler();
    });
    box->addWidget(m_label);
    box->addWidget(m_bar);
    box->addWidget(m_abort, 0, Qt::AlignCenter);
    setAutoFillBackground(true);
    setStyleSheet("TfrmProgress { border: 1px solid palette(dark); }");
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
        QRect g = m_main->geometry();
        move(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
        m_main->setEnabled(false);
    }
    setEnabled(true);
    show();
    raise();
    ProcessEvents();
}

void TfrmProgress::SetPercent(int percent)
{
    m_bar->setValue(std::max(0, std::min(100, percent)));
    ProcessEvents();
}

void TfrmProgress::SetAbortHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
    m_abort->setText(Tr("btnAbort.Caption"));
    m_abort->setVisible(static_cast<bool>(m_handler));
    adjustSize();
    ProcessEvents();
}

void TfrmProgress::Hide()
{
    m_handler = nullptr;
    m_abort->hide();
    hide();
    if (m_main)
        m_main->setEnabled(true);
    ProcessEvents();
}

void TfrmProgress::ProcessEvents()
{
    QApplication::processEvents();
}

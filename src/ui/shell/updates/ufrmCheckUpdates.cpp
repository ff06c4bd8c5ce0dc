/*
 * A tool-style dialog that starts one update check the first time it is shown and then polls the
 * update state every second. Each poll builds the text from the status code, adds the translated
 * reason on a second line when there is one, and moves the progress bar to the reported percent.
 * The controls are laid out again only when the text changes. Errors from starting the check and
 * from each poll pass through Guarded rather than escaping the event handler.
 */
#include "ui/shell/updates/ufrmCheckUpdates.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/shell/uUpdates.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TfrmCheckUpdates::TfrmCheckUpdates(TUpdates& updates, QWidget* parent)
    : TfrmTumbralBase(parent)
    , m_updates(updates)
{
    setObjectName("frmCheckUpdates");
    setWindowFlag(Qt::Tool);
    _lblStatus = new QLabel(this);
    _lblStatus->setObjectName("_lblStatus");
    _lblStatus->setWordWrap(true);
    _lblStatus->setFixedWidth(380);
    _lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pg = new QProgressBar(this);
    pg->setObjectName("pg");
    pg->setRange(0, 100);
    pg->setFixedWidth(380);
    btnClose = new QPushButton(this);
    btnClose->setObjectName("btnClose");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    tmr = new QTimer(this);
    tmr->setObjectName("tmr");
    tmr->setInterval(1000);
    // Every tick goes through Guarded, so a failing poll does not throw out of the timer signal.
    connect(tmr, &QTimer::timeout, this, [this]() { Guarded([this]() { RefreshView(); }); });
    InitializeForm();
}

void TfrmCheckUpdates::showEvent(QShowEvent* event)
{
    TfrmTumbralBase::showEvent(event);
    // The check starts only on the first show; showing the dialog again keeps polling without
    // starting another run.
    if (m_started)
        return;
    m_started = true;
    _lblStatus->clear();
    // RefreshView runs even if CheckNow failed, so the dialog still shows whatever status the
    // state reports.
    Guarded([this]() { m_updates.CheckNow(); });
    RefreshView();
    tmr->start();
}

void TfrmCheckUpdates::RefreshView()
{
    // Before the first show there is no run to report, so the view stays empty.
    if (!m_started)
        return;
    const TUpdates::RStatus status = m_updates.Status();
    QString text;
    if (!status.Code.empty())
        text = QString::fromStdString(TumbralFormat(Translate(status.Code), status.Args));
    if (!status.Reason.Empty())
        text += "\n"
                + QString::fromStdString(
                    TumbralFormat(Translate(status.Reason.Code), status.Reason.Args));
    // The word-wrapped label can change height with its text, so layout is redone only on a real
    // change.
    if (_lblStatus->text() != text) {
        _lblStatus->setText(text);
        ArrangeControls();
    }
    // The percent lands in the 0 to 100 range set in the constructor.
    pg->setValue(status.Percent);
}

void TfrmCheckUpdates::ArrangeControls()
{
    for (QWidget* w : {static_cast<QWidget*>(_lblStatus),
                       static_cast<QWidget*>(pg),
                       static_cast<QWidget*>(btnClose)})
        SetBorderSpacingAround(w, 4);
    SetInnerBorder(this, 8);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    grid.AddRow({_lblStatus});
    grid.AddRow({pg});
    grid.AddRow({btnClose});
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.Cell(0, 0).HorizontalAlignment = TLayoutAlign::Start;
    grid.Cell(0, 1).HorizontalAlignment = TLayoutAlign::Start;
    grid.Arrange(this);
}

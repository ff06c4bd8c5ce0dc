/*
 * A modal dialog for the part number and description of a new hardware item, installed as the
 * project's hardware editor. Each edit re-runs Problem, which requires a part number, applies the
 * file's text rule for each field, and refuses a part number already in the open project.
 * RefreshView turns that result into a red field, a translated reason and the state of OK, and OK
 * repeats the check before accepting. Ask fills the record and returns true only when the dialog
 * is accepted.
 */
#include "ui/storage/udlgNewHardware.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uLayoutAdapter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Red with white text for a text that cannot be taken, as the grid editor shows it.
void ShowRefused(QLineEdit* edit, bool refused)
{
    // The application palette supplies the normal colours, so clearing a refusal restores the
    // defaults instead of keeping the red.
    QPalette normal = QApplication::palette(edit);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, refused ? QColor(255, 0, 0) : normal.color(QPalette::Base));
    p.setColor(QPalette::Text, refused ? QColor(255, 255, 255) : normal.color(QPalette::Text));
    edit->setPalette(p);
}

} // namespace

TdlgNewHardware::TdlgNewHardware(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("dlgNewHardware");
    lblPartNumber = new QLabel(this);
    lblPartNumber->setObjectName("lblPartNumber");
    edtPartNumber = new QLineEdit(this);
    edtPartNumber->setObjectName("edtPartNumber");
    lblPartDescription = new QLabel(this);
    lblPartDescription->setObjectName("lblPartDescription");
    edtPartDescription = new QLineEdit(this);
    edtPartDescription->setObjectName("edtPartDescription");
    _lblProblem = new QLabel(this);
    _lblProblem->setObjectName("_lblProblem");
    _lblProblem->setWordWrap(true);
    _lblProblem->setTextFormat(Qt::PlainText);
    _lblProblem->setStyleSheet("QLabel { color: #c00000; }");
    _pnlButtons = new QWidget(this);
    _pnlButtons->setObjectName("_pnlButtons");
    btnCancel = new QPushButton(_pnlButtons);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    btnOk = new QPushButton(_pnlButtons);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);

    // Room for a part number of fifteen characters and a description twice that.
    const int w = QFontMetrics(font()).horizontalAdvance(QString(15, '0'));
    // All three take twice the width of fifteen zeros, so they line up in the grid's second
    // column.
    edtPartNumber->setFixedWidth(2 * w);
    edtPartDescription->setFixedWidth(2 * w);
    _lblProblem->setFixedWidth(2 * w);
    for (QWidget* c : std::initializer_list<QWidget*>{
             lblPartNumber, edtPartNumber, lblPartDescription, edtPartDescription, _lblProblem})
        SetBorderSpacingAround(c, 5);
    SetBorderSpacingAround(btnCancel, 5);
    SetBorderSpacingAround(btnOk, 5);

    connect(edtPartNumber, &QLineEdit::textChanged, this, [this] { RefreshView(); });
    connect(edtPartDescription, &QLineEdit::textChanged, this, [this] { RefreshView(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // Checked again: the catalogue may have changed while the dialog was open.
        RefreshView();
        // The dialog closes only when the fresh check finds no problem.
        if (Problem().empty())
            accept();
    });
    InitializeForm();
}

bool TdlgNewHardware::Ask(QWidget* parent, RHardware& hardware)
{
    TdlgNewHardware dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    hardware = dialog.Result();
    return true;
}

RHardware TdlgNewHardware::Result() const
{
    RHardware h;
    // Only the part number is trimmed: "  AB1 " becomes "AB1", and Problem checks and looks up
    // that trimmed text.
    h.part_number = edtPartNumber->text().trimmed().toStdString();
    h.part_description = edtPartDescription->text().toStdString();
    return h;
}

std::string TdlgNewHardware::Problem() const
{
    using TField = TTumbralFile::THardwareField;
    const RHardware h = Result();
    // With no part number nothing else is checked, and RefreshView shows no red box for this case.
    if (h.part_number.empty())
        return "ERROR_PartNumberRequired";
    // The first problem found wins, the part number before the description.
    for (auto [field, text] : {std::pair{TField::PartNumber, &h.part_number},
                               std::pair{TField::PartDescription, &h.part_description}}) {
        std::string problem = TTumbralFile::HardwareTextProblem(field, *text);
        if (!problem.empty())
            return problem;
    }
    // Uniqueness is checked against the project file held by Global.
    if (Global().ProjectFile().FindHardwareByPartNumber(h.part_number))
        return "ERROR_PartNumberInUse";
    return {};
}

void TdlgNewHardware::RefreshView()
{
    const std::string problem = Problem();
    // An empty part number is no mistake yet: OK waits for it without a red box.
    const bool shown = !problem.empty() && problem != "ERROR_PartNumberRequired";
    // This code paints the description red; any other shown problem paints the part number.
    const bool descriptionRefused = problem == "ERROR_HardwareLineBreak";
    ShowRefused(edtPartNumber, shown && !descriptionRefused);
    ShowRefused(edtPartDescription, descriptionRefused);
    // The reason is formatted with the trimmed part number as its argument.
    _lblProblem->setText(shown ? QString::fromStdString(TumbralFormat(
                             Translate(problem), {edtPartNumber->text().trimmed().toStdString()}))
                               : QString());
    btnOk->setEnabled(problem.empty());
}

void TdlgNewHardware::ArrangeControls()
{
    // Does nothing while btnOk is null, before the constructor has made the controls.
    if (!btnOk)
        return;
    {
        TQtLayout buttons;
        buttons.AddRow({btnCancel, btnOk});
        buttons.Arrange(_pnlButtons);
    }
    // Two lines of room for the reason a part number is refused, so the dialog keeps its size.
    _lblProblem->setMinimumHeight(2 * QFontMetrics(_lblProblem->font()).lineSpacing());
    TQtLayout grid;
    grid.SetMargins(5, 5);
    grid.AddRow({lblPartNumber, edtPartNumber});
    grid.AddRow({lblPartDescription, edtPartDescription});
    grid.AddRow({nullptr, _lblProblem});
    grid.AddRow({nullptr, _pnlButtons});
    grid.SetRowAlignment(TLayoutAlign::Centre, 0);
    grid.SetRowAlignment(TLayoutAlign::Centre, 1);
    // Column 1 of row 3 holds the button panel, which is pushed to the right edge.
    grid.Cell(1, 3).HorizontalAlignment = TLayoutAlign::End;
    // Measuring places the controls, so btnOk's position is known before the dialog is sized.
    grid.Measure();
    // The dialog ends 5 pixels right of and below its OK button.
    const QRect ok(btnOk->mapTo(this, QPoint(0, 0)), btnOk->size());
    // With OK at (200, 150) and 80 by 25 in size, right is 279 and bottom 174, giving a dialog of
    // 285 by 180.
    setFixedSize(ok.right() + 1 + 5, ok.bottom() + 1 + 5);
}

void InstallHardwareEditor()
{
    SetHardwareEditor([](RHardware& hardware) {
        // The dialog's parent is whichever window is active when the editor is called.
        return TdlgNewHardware::Ask(QApplication::activeWindow(), hardware);
    });
}

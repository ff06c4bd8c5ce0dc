/*
 * A dialog that asks for one or more lock or key numbers; the constructor's flag chooses which.
 * ExpandNumbers turns the text into a list, and each edit checks that list against the project
 * file. An empty list, or any number already in use, disables OK. AskNumbers runs the dialog
 * modally and returns the numbers, or an empty list when cancelled.
 */
#include "ui/engine/udlgEnterNumber.h"

#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

TdlgEnterNumber::TdlgEnterNumber(QWidget* parent, bool locks)
    : TfrmTumbralBase(parent)
    , m_locks(locks)
{
    // The title depends on the mode, so the window is not translated by its name.
    setObjectName("_dlgEnterNumber");
    _lblPrompt = new QLabel(this);
    _lblPrompt->setObjectName("_lblPrompt");
    _lblPrompt->setWordWrap(true);
    _lblPrompt->setFixedWidth(320);
    edtNumber = new QLineEdit(this);
    edtNumber->setObjectName("edtNumber");
    QFont bold = edtNumber->font();
    bold.setBold(true);
    edtNumber->setFont(bold);
    edtNumber->setFixedWidth(320);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    auto* pnlButtons = new QWidget(this);
    pnlButtons->setObjectName("_pnlButtons");
    // The buttons sit in their own panel, laid out as one row. ArrangeControls finds that panel
    // again through btnOk's parent.
    btnOk->setParent(pnlButtons);
    btnCancel->setParent(pnlButtons);
    connect(edtNumber, &QLineEdit::textChanged, this, [this]() { RefreshView(); });
    connect(btnOk, &QPushButton::clicked, this, [this]() {
        // Accepts only when the last RefreshView found no conflict.
        if (!m_conflict)
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitializeForm();
}

std::vector<std::string> TdlgEnterNumber::AskNumbers(QWidget* parent, bool locks)
{
    TdlgEnterNumber dialog(parent, locks);
    // Cancel, or closing the window, gives an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Numbers();
}

std::vector<std::string> TdlgEnterNumber::Numbers() const
{
    return ExpandNumbers(edtNumber->text().toStdString());
}

void TdlgEnterNumber::TranslateForm()
{
    TfrmTumbralBase::TranslateForm();
    // The title and prompt keys come from the mode, for example "dlgInsertLock.Title". The layout
    // is redone because the new text changes sizes.
    const char* prefix = m_locks ? "dlgInsertLock" : "dlgInsertKey";
    setWindowTitle(TrS(std::string(prefix) + ".Title"));
    _lblPrompt->setText(TrS(std::string(prefix) + ".Prompt"));
    ArrangeControls();
}

void TdlgEnterNumber::RefreshView()
{
    const std::vector<std::string> numbers = Numbers();
    // An empty expansion counts as a conflict. The scan stops at the first number the project
    // already has as a lock (or as a key, in key mode).
    bool conflict = numbers.empty();
    TTumbralFile& file = Global().ProjectFile();
    for (const auto& n : numbers) {
        if (m_locks ? file.FindLockByNumber(n) != nullptr : file.FindKeyByNumber(n) != nullptr) {
            conflict = true;
            break;
        }
    }
    m_conflict = conflict;
    // Red only for a number in use: an empty box is no mistake yet.
    const bool red = conflict && !numbers.empty();
    edtNumber->setStyleSheet(red ? "QLineEdit { background-color: #ff8080; }" : QString());
    btnOk->setEnabled(!conflict);
}

void TdlgEnterNumber::ArrangeControls()
{
    // The button panel is arranged first, and the outer grid then places it as a single cell.
    QWidget* pnlButtons = btnOk->parentWidget();
    for (QWidget* w : {static_cast<QWidget*>(_lblPrompt), static_cast<QWidget*>(edtNumber)})
        SetBorderSpacingAround(w, 4);
    SetBorderSpacingAround(btnOk, 4);
    SetBorderSpacingAround(btnCancel, 4);
    TQtLayout buttons;
    buttons.AddRow({btnOk, btnCancel});
    buttons.Arrange(pnlButtons);

    SetInnerBorder(this, 8);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    grid.AddRow({_lblPrompt});
    grid.AddRow({edtNumber});
    grid.AddRow({pnlButtons});
    // Column 0 is right-aligned so the button panel sits at the right; the prompt and the number
    // box, in rows 0 and 1, are set back to start.
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.Cell(0, 0).HorizontalAlignment = TLayoutAlign::Start;
    grid.Cell(0, 1).HorizontalAlignment = TLayoutAlign::Start;
    grid.Arrange(this);
}

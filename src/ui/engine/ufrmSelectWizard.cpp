/*
 * Runs the new-project dialog and the loop around it. RunNewProjectDialog shows a fresh
 * TfrmSelectWizard modally, reads back the chosen wizard index, preset id and entry text, and then
 * starts that wizard; this repeats until a wizard leaves a project open or the user cancels. The
 * dialog puts every preset of every registered system type into a combo, sorted without regard to
 * case, after a prompt entry at index 0. It also builds one block per registered wizard, whose
 * ">>>" buttons are enabled only when a real entry is chosen. InstallWizardForms binds the three
 * wizard class names to form runners that use the parent kept by FormParent.
 */
#include "ui/engine/ufrmSelectWizard.h"

#include "core/engine/uSystemType.h"
#include "core/engine/uWizards.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/engine/ufrmWizard_2Level.h"
#include "ui/engine/ufrmWizard_Simple.h"
#include "ui/engine/ufrmWizard_Tree.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cctype>

namespace {

// (570 − 550) / 2 gives a 10-pixel margin on each side of the blocks.
constexpr int kDialogWidth = 570;
constexpr int kBlockWidth = 550;
constexpr int kBlockGap = 5;

// Key for the case-insensitive sort. The cast to unsigned char keeps std::tolower defined for
// bytes above 127.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Parent of the wizard forms: the window the new-project dialog was asked for.
QPointer<QWidget>& FormParent()
{
    // Being a QPointer, it reads as null once that window is destroyed.
    static QPointer<QWidget> parent;
    return parent;
}

} // namespace

void InstallWizardForms()
{
    // The runners call FormParent() only when they run, so they use the parent set by the latest
    // RunNewProjectDialog call.
    SetWizardRunner("TWizard_Simple", [] { return TfrmWizard_Simple::Run(FormParent()); });
    SetWizardRunner("TWizard_2Level", [] { return TfrmWizard_2Level::Run(FormParent()); });
    SetWizardRunner("TWizard_Tree", [] { return TfrmWizard_Tree::Run(FormParent()); });
}

bool RunNewProjectDialog(QWidget* parent, const std::function<void()>& beforeBuild)
{
    InstallWizardForms();
    FormParent() = parent;
    // The loop is left only through one of the two returns.
    for (;;) {
        int wizard = -1;
        int64_t preset = 0;
        std::string entry;
        {
            // The inner scope destroys the dialog before the wizard starts, and each pass builds a
            // new one, whose constructor fills the preset list again.
            TfrmSelectWizard dialog(parent);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            wizard = dialog.ChosenWizard();
            preset = dialog.ChosenPreset();
            entry = dialog.ChosenEntry();
        }
        // The dialog is away while the wizard runs; it comes back when the wizard did not
        // finish (cancelled, or an error was shown).
        bool built = false;
        // Runs on every pass, including those after a wizard that did not finish.
        if (beforeBuild)
            beforeBuild();
        // If the body does not complete, built stays false and the dialog is shown again.
        Guarded([&] {
            const TProjectWizardClass* cls = GetWizard(wizard);
            built = ::StartWizard(preset, entry, [cls] { return cls->Create()->Execute(); });
        });
        // Both are needed: a wizard that reports success without leaving a project open sends the
        // user back to the dialog.
        if (built && Global().ProjectFile().IsOpen())
            return true;
    }
}

TfrmSelectWizard::TfrmSelectWizard(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmSelectWizard");
    gbSystemType = new QGroupBox(this);
    gbSystemType->setObjectName("gbSystemType");
    gbSystemType->setFixedWidth(kBlockWidth);
    cmbSystemType = new QComboBox(gbSystemType);
    cmbSystemType->setObjectName("cmbSystemType");
    cmbSystemType->setFixedWidth(kBlockWidth - 30);
    _pnlItems = new QWidget(this);
    _pnlItems->setObjectName("_pnlItems");
    // Blocks follow registry order; index i is captured so StartWizard receives the registry
    // index.
    for (int i = 0; i < WizardCount(); ++i) {
        auto* box = new QGroupBox(_pnlItems);
        box->setObjectName(QStringLiteral("_gbWizard%1").arg(i));
        box->setFixedWidth(kBlockWidth);
        auto* label = new QLabel(box);
        label->setObjectName(QStringLiteral("_lblWizard%1").arg(i));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        auto* button = new QPushButton(QStringLiteral(">>>"), box);
        button->setObjectName(QStringLiteral("_btnWizard%1").arg(i));
        button->setProperty("wizardIndex", i);
        connect(button, &QPushButton::clicked, this, [this, i]() { StartWizard(i); });
        WizardBoxes.push_back(box);
        WizardLabels.push_back(label);
        WizardButtons.push_back(button);
    }
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbSystemType, &QComboBox::currentIndexChanged, this, [this]() { RefreshView(); });
    setFixedWidth(kDialogWidth);
    // Sets m_filled, so showEvent does not fill the list a second time.
    FillSystemTypes();
    InitializeForm();
}

void TfrmSelectWizard::FillSystemTypes()
{
    // Every preset of every registered type; a stored preset of a type this program does not
    // know could never start a project.
    std::vector<std::pair<std::string, int64_t>> items;
    // If reading fails partway, the entries gathered so far are still shown.
    Guarded([&] {
        for (int i = 0; i < SystemTypeClassCount(); ++i)
            for (auto& item : Global().PresetItems(GetSystemTypeClass(i)->Identifier))
                items.push_back(std::move(item));
    });
    // A stable sort keeps names that differ only in case, such as "abc" and "ABC", in the order of
    // type registration.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return Lower(a.first) < Lower(b.first);
    });
    const QString last = QString::fromStdString(Global().GetSetting("LastSystemType"));
    cmbSystemType->clear();
    // The prompt has no data; RefreshView and StartWizard treat index 0 as no choice.
    cmbSystemType->addItem(Tr("SelectASystemType"), QVariant());
    int selected = 0;
    for (const auto& [name, id] : items) {
        const QString text = QString::fromStdString(name);
        cmbSystemType->addItem(text, QVariant::fromValue<qlonglong>(id));
        // The first entry whose text equals the LastSystemType setting is selected; an empty
        // setting keeps the prompt.
        if (selected == 0 && !last.isEmpty() && text == last)
            selected = cmbSystemType->count() - 1;
    }
    cmbSystemType->setCurrentIndex(selected);
    m_filled = true;
}

void TfrmSelectWizard::showEvent(QShowEvent* event)
{
    if (!m_filled)
        FillSystemTypes();
    TfrmTumbralBase::showEvent(event);
}

void TfrmSelectWizard::RefreshView()
{
    // Index 0 is the prompt, so the buttons stay disabled until a preset is picked.
    const bool chosen = cmbSystemType->currentIndex() > 0;
    for (QPushButton* b : WizardButtons)
        b->setEnabled(chosen);
}

void TfrmSelectWizard::ArrangeControls()
{
    // Names and descriptions come from the registry, not from component names.
    for (int i = 0; i < static_cast<int>(WizardBoxes.size()); ++i) {
        const TProjectWizardClass* cls = GetWizard(i);
        WizardBoxes[i]->setTitle(TrS(cls->WizardName));
        WizardLabels[i]->setText(TrS(cls->WizardDescription));
    }
    // The prompt entry is translated again together with the wizard titles.
    cmbSystemType->setItemText(0, Tr("SelectASystemType"));

    SetInnerBorder(gbSystemType, 8);
    TQtLayout type;
    type.SetMargins(8, 8);
    type.AddRow({cmbSystemType});
    type.Arrange(gbSystemType);

    TQtLayout items;
    for (int i = 0; i < static_cast<int>(WizardBoxes.size()); ++i) {
        QGroupBox* box = WizardBoxes[i];
        QPushButton* button = WizardButtons[i];
        button->setFixedWidth(std::max(60, button->sizeHint().width()));
        SetBorderSpacingAround(button, 4);
        SetBorderSpacingAround(WizardLabels[i], 4);
        SetInnerBorder(box, 6);
        // The description takes what the button leaves of the block.
        WizardLabels[i]->setFixedWidth(kBlockWidth - button->width() - 2 * 6 - 4 * 4 - 8);
        TQtLayout block;
        block.SetMargins(6, 6);
        block.AddRow({WizardLabels[i], button});
        block.SetRowAlignment(TLayoutAlign::Centre, 0);
        block.Arrange(box);
        // Every block but the last gets the gap below it.
        if (i + 1 < static_cast<int>(WizardBoxes.size()))
            SetBorderSpacing(box, 0, 0, 0, kBlockGap);
        items.AddRow({box});
    }
    items.Arrange(_pnlItems);

    SetBorderSpacing(gbSystemType, 0, 0, 0, kBlockGap);
    SetBorderSpacing(_pnlItems, 0, 0, 0, 8);
    btnCancel->setMinimumWidth(80);
    SetInnerBorder(this, (kDialogWidth - kBlockWidth) / 2);
    TQtLayout grid;
    grid.SetMargins((kDialogWidth - kBlockWidth) / 2, (kDialogWidth - kBlockWidth) / 2);
    grid.AddRow({gbSystemType});
    grid.AddRow({_pnlItems});
    grid.AddRow({btnCancel});
    // Puts Cancel at the right end of its row.
    grid.Cell(0, 2).HorizontalAlignment = TLayoutAlign::End;
    grid.Arrange(this);
    // The grid sizes the window around its rows; the dialog keeps its fixed width.
    setFixedWidth(kDialogWidth);
}

void TfrmSelectWizard::StartWizard(int index)
{
    // Guards direct calls; with index 0 the buttons are disabled anyway.
    if (cmbSystemType->currentIndex() <= 0)
        return;
    m_chosenWizard = index;
    m_chosenPreset = cmbSystemType->currentData().toLongLong();
    // The entry is the combo text, which is the preset name.
    m_chosenEntry = cmbSystemType->currentText().toStdString();
    accept();
}

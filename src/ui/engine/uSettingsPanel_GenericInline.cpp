/*
 * Builds the settings panel of the generic in-line system type, with a presets box above a group
 * of drop-downs and edit boxes for the type's rules, its master key and its cylinder order. User
 * changes go through the type's own operations (ApplySetting, SetMasterKey, ApplyPreset and the
 * Randomize calls), and most handlers then call LoadFromType, so the controls show what the type
 * accepted. While m_updating is set, the panel is writing values itself, and the combo signals and
 * the type's listener ignore what those writes cause. The type's listener reloads on value events,
 * updates enabled state on ControlsEnabled, and detaches on Destroyed.
 */
#include "ui/engine/uSettingsPanel_GenericInline.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A drop-down of the numbers a setting takes, named "cmb" + the setting's name.
QComboBox* RangeCombo(QWidget* parent, const TSystemType& type, const std::string& setting)
{
    // Each item's data is its number, so SelectValue and ComboValue work by value, not by
    // position. For example, Low 3 and High 7 give the items 3 to 7 with data 3 to 7. An unknown
    // setting, or Low above High, leaves the list empty. The "setting" property is what
    // ComboChanged reads to know which setting to apply.
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromStdString("cmb" + setting));
    c->setProperty("setting", QString::fromStdString(setting));
    TSettingInfo info;
    if (type.FindSetting(setting, info))
        for (int v = info.Low; v <= info.High; ++v)
            c->addItem(QString::number(v), v);
    return c;
}

// A value missing from the list leaves the current selection as it was, so the combo does not go
// blank.
void SelectValue(QComboBox* c, int value)
{
    int i = c->findData(value);
    if (i >= 0)
        c->setCurrentIndex(i);
}

// Gives 0 when nothing is selected, for example while the list is being refilled.
int ComboValue(QComboBox* c)
{
    return c->currentIndex() >= 0 ? c->currentData().toInt() : 0;
}

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// An empty style sheet restores the box's normal look; the red background marks a value the type
// rejected.
void SetBoxColour(QLineEdit* edit, bool ok)
{
    edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ff8080; }"));
}

} // namespace

// Order matters here: controls are built, signals connected and the listener added before the
// first load. ShareHints copies whatever tooltips the labels hold once TranslateTree has run, and
// changeEvent repeats it on each language change.
TSettingsPanel_GenericInline::TSettingsPanel_GenericInline(TSystemType_GenericInline& type,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_type(&type)
{
    setObjectName("_pnlSettings_GenericInline");
    SetInnerBorder(this, 5);

    m_gbPresets = new QGroupBox(this);
    m_gbPresets->setObjectName("gbPresets");
    m_cmbPresets = new QComboBox(m_gbPresets);
    m_cmbPresets->setObjectName("cmbPresets");
    m_cmbPresets->setMaxVisibleItems(20);
    m_btnPresets = new QPushButton(m_gbPresets);
    m_btnPresets->setObjectName("btnPresets");
    // Stays disabled until a preset is selected; the index-change handler below then turns it on.
    m_btnPresets->setEnabled(false);

    m_gbSettings = new QGroupBox(this);
    m_gbSettings->setObjectName("gbSystemType_GenericInline");
    QWidget* g = m_gbSettings;
    m_lblNumberPins = MakeLabel(g, "lblNumberPins");
    m_cmbNumberPins = RangeCombo(g, type, "NumberPins");
    m_lblCutSymbols = MakeLabel(g, "lblCutSymbols");
    m_edtCutSymbols = new QLineEdit(g);
    m_edtCutSymbols->setObjectName("edtCutSymbols");
    m_lblDeepestFirstCut = MakeLabel(g, "lblDeepestFirstCut");
    // Filled with the cut symbols, which its limits follow.
    m_cmbDeepestFirstCut = new QComboBox(g);
    m_cmbDeepestFirstCut->setObjectName("cmbDeepestFirstCut");
    m_cmbDeepestFirstCut->setProperty("setting", QStringLiteral("DeepestFirstCut"));
    m_lblMinCutDif = MakeLabel(g, "lblMinCutDif");
    m_cmbMinCutDiff = RangeCombo(g, type, "MinCutDiff");
    m_lblMinPinSize = MakeLabel(g, "lblMinPinSize");
    m_cmbMinPinSize = RangeCombo(g, type, "MinPinSize");
    m_lblMaxAdjDiff = MakeLabel(g, "lblMaxAdjDiff");
    m_cmbMaxAdjDiff = RangeCombo(g, type, "MaxAdjDiff");
    m_lblMaxAlikeAdjCuts = MakeLabel(g, "lblMaxAlikeAdjCuts");
    m_cmbMaxAlikeAdjCuts = RangeCombo(g, type, "MaxAlikeAdjCuts");
    m_lblMasterKeyCode = MakeLabel(g, "lblMasterKeyCode");
    m_edtMasterKey = new QLineEdit(g);
    m_edtMasterKey->setObjectName("edtMasterKey");
    // The master key box uses its own bold 16-point font, and its width below is measured with
    // that font rather than the panel's.
    QFont bold = m_edtMasterKey->font();
    bold.setBold(true);
    bold.setPointSize(16);
    m_edtMasterKey->setFont(bold);
    m_btnRandomMK = new QPushButton(g);
    m_btnRandomMK->setObjectName("btnRandomMK");
    m_cbxReverseBitting = new QCheckBox(g);
    m_cbxReverseBitting->setObjectName("cbxReverseBitting");
    m_lblPreset = MakeLabel(g, "_lblPreset");
    QFont presetFont = m_lblPreset->font();
    presetFont.setBold(true);
    m_lblPreset->setFont(presetFont);
    m_lblPreset->setWordWrap(true);
    m_lblCylinderOrder = MakeLabel(g, "lblCylinderOrder");
    m_edtCylinderOrder = new QLineEdit(g);
    m_edtCylinderOrder->setObjectName("edtCylinderOrder");
    m_btnRandomCylinderOrder = new QPushButton(g);
    m_btnRandomCylinderOrder->setObjectName("btnRandomCylinderOrder");

    // Drop-down lists as wide as "0000000", the symbols box 10 and the master key box 16
    // widths of "0".
    int zero = QFontMetrics(font()).horizontalAdvance('0');
    // Every listed combo routes its index changes to ComboChanged with itself as the argument, so
    // one handler serves all of them through their "setting" property.
    for (QComboBox* c : {m_cmbNumberPins,
                         m_cmbDeepestFirstCut,
                         m_cmbMinCutDiff,
                         m_cmbMinPinSize,
                         m_cmbMaxAdjDiff,
                         m_cmbMaxAlikeAdjCuts}) {
        c->setMinimumWidth(QFontMetrics(c->font()).horizontalAdvance("0000000") + 30);
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, c]() {
            ComboChanged(c);
        });
    }
    // Each box gets 12 pixels beyond its character count. For example, with '0' 7 pixels wide, the
    // symbols box is 82 pixels wide and the cylinder order box 124.
    m_edtCutSymbols->setFixedWidth(zero * 10 + 12);
    m_edtMasterKey->setFixedWidth(QFontMetrics(bold).horizontalAdvance('0') * 16 + 12);
    m_edtCylinderOrder->setFixedWidth(zero * 16 + 12);
    m_lblPreset->setMinimumWidth(zero * 20);
    // The filter swallows Enter in these three boxes; see eventFilter.
    for (QLineEdit* e : {m_edtCutSymbols, m_edtMasterKey, m_edtCylinderOrder})
        e->installEventFilter(this);

    connect(m_cmbPresets, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this]() {
        // The button is enabled only while a preset is selected and the settings are not frozen.
        m_btnPresets->setEnabled(m_cmbPresets->currentIndex() >= 0 && !Frozen());
    });
    connect(m_btnPresets, &QPushButton::clicked, this, [this]() {
        if (!m_type || m_cmbPresets->currentIndex() < 0)
            return;
        // The preset's id was stored as the item's qlonglong data in FillPresetList. A preset can
        // change many values, so the whole panel is reloaded.
        m_type->ApplyPreset(m_cmbPresets->currentData().toLongLong());
        LoadFromType();
    });
    // textEdited fires only for typing, not for setText, so LoadFromType's rewrites of these boxes
    // do not feed back into the handlers.
    connect(m_edtCutSymbols, &QLineEdit::textEdited, this, [this]() { CutSymbolsChanged(); });
    connect(m_edtMasterKey, &QLineEdit::textEdited, this, [this]() { MasterKeyEditChanged(); });
    connect(m_btnRandomMK, &QPushButton::clicked, this, [this]() {
        // Refused while frozen, even though UpdateControlsEnabled already disables the button
        // then.
        if (!m_type || Frozen())
            return;
        m_type->RandomizeMasterKey();
        LoadFromType();
    });
    connect(m_cbxReverseBitting, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires when LoadFromType calls setChecked; the m_updating check keeps that
        // reload from writing the value back to the type.
        if (m_updating || !m_type)
            return;
        m_type->ApplySetting("ReverseBitting", on ? "yes" : "no");
        LoadFromType();
    });
    // The order is re-fitted to the chambers when the user is done with the box; re-fitting
    // on every keystroke would rewrite the text under the cursor.
    connect(
        m_edtCylinderOrder, &QLineEdit::editingFinished, this, [this]() { CylinderOrderEdited(); });
    connect(m_btnRandomCylinderOrder, &QPushButton::clicked, this, [this]() {
        if (!m_type)
            return;
        m_type->RandomizeCylinderOrder();
        LoadFromType();
    });

    // Events that arrive while the panel is writing (m_updating) do not trigger a reload, because
    // the writing handler reloads on its own afterwards.
    type.AddListener(this, [this](TSystemTypeEvent e) {
        if (e == TSystemTypeEvent::Destroyed) {
            // With m_type null, the handlers return at once and the destructor does not call
            // RemoveListener on a type that is gone.
            m_type = nullptr;
            setEnabled(false);
        } else if (e == TSystemTypeEvent::ControlsEnabled) {
            UpdateControlsEnabled();
        } else if (!m_updating) {
            LoadFromType();
        }
    });

    FillPresetList();
    LoadFromType();
    TranslateTree(this);
    ShareHints();
    UpdateControlsEnabled();
    ArrangeControls();
}

TSettingsPanel_GenericInline::~TSettingsPanel_GenericInline()
{
    // Removing the listener stops the type from calling into a deleted panel; this is skipped when
    // the type was destroyed first.
    if (m_type)
        m_type->RemoveListener(this);
}

bool TSettingsPanel_GenericInline::Frozen() const
{
    // False when there is no type, so a detached panel counts as not frozen.
    return m_type && m_type->SettingsFrozen();
}

void TSettingsPanel_GenericInline::FillPresetList()
{
    m_updating = true;
    // Adding the first item to an empty QComboBox selects it automatically, so the index is reset
    // to -1 afterwards and the button is disabled explicitly.
    m_cmbPresets->clear();
    if (m_type) {
        for (const auto& [name, id] : Global().PresetItems(m_type->Identifier()))
            m_cmbPresets->addItem(QString::fromStdString(name), QVariant::fromValue<qlonglong>(id));
    }
    m_cmbPresets->setCurrentIndex(-1);
    m_btnPresets->setEnabled(false);
    m_updating = false;
}

void TSettingsPanel_GenericInline::FillDeepestFirstCut()
{
    // One item per cut symbol, with the symbol's position as data. For example, symbols "0123"
    // give items 0 to 3 with data 0 to 3. The list is cleared and refilled on each load, and
    // LoadFromType then reselects DeepestFirstCut by that position; the signals from clear and
    // addItem are ignored because m_updating is set.
    m_cmbDeepestFirstCut->clear();
    if (!m_type)
        return;
    for (int i = 0; i < static_cast<int>(m_type->CutSymbols.size()); ++i)
        m_cmbDeepestFirstCut->addItem(QString(QChar(m_type->CutSymbols[i])), i);
}

void TSettingsPanel_GenericInline::ShowMasterKey()
{
    // Dereferences m_type unchecked, so callers must make sure the type is still there.
    m_edtMasterKey->setText(QString::fromStdString(m_type->DisplayOrder(m_type->MasterKey)));
    SetBoxColour(m_edtMasterKey, m_type->MasterKeyValid());
}

void TSettingsPanel_GenericInline::LoadFromType()
{
    if (!m_type)
        return;
    // Held for the whole load so that the setCurrentIndex, setChecked and setText calls below are
    // not taken as user edits.
    m_updating = true;
    SelectValue(m_cmbNumberPins, m_type->NumberPins);
    // The box is rewritten only when its text differs from the type's symbols. Each keystroke
    // reloads the panel, and an unconditional setText would move the cursor to the end.
    if (m_edtCutSymbols->text().toStdString() != m_type->CutSymbols)
        m_edtCutSymbols->setText(QString::fromStdString(m_type->CutSymbols));
    FillDeepestFirstCut();
    SelectValue(m_cmbDeepestFirstCut, m_type->DeepestFirstCut);
    SelectValue(m_cmbMinCutDiff, m_type->MinCutDiff);
    SelectValue(m_cmbMinPinSize, m_type->MinPinSize);
    SelectValue(m_cmbMaxAdjDiff, m_type->MaxAdjDiff);
    SelectValue(m_cmbMaxAlikeAdjCuts, m_type->MaxAlikeAdjCuts);
    // The box shows the type's master key, valid or not (red); only while the user types in it
    // is the text left alone.
    if (!m_edtMasterKey->hasFocus())
        ShowMasterKey();
    else
        SetBoxColour(m_edtMasterKey, m_type->MasterKeyValid());
    m_cbxReverseBitting->setChecked(m_type->ReverseBitting);
    m_lblPreset->setText(QString::fromStdString(m_type->Preset));
    // Left alone while focused: the user's edit is applied only on editingFinished or Enter.
    if (!m_edtCylinderOrder->hasFocus())
        m_edtCylinderOrder->setText(
            QString::fromStdString(m_type->DisplayOrder(m_type->CylinderOrderText())));
    m_updating = false;
}

void TSettingsPanel_GenericInline::UpdateControlsEnabled()
{
    // Only these controls and the presets box are locked. MinCutDiff, MaxAdjDiff, MaxAlikeAdjCuts,
    // reverse bitting and the cylinder order stay editable.
    bool open = !Frozen();
    for (QWidget* w : std::initializer_list<QWidget*>{m_cmbNumberPins,
                                                      m_edtCutSymbols,
                                                      m_cmbDeepestFirstCut,
                                                      m_cmbMinPinSize,
                                                      m_edtMasterKey,
                                                      m_btnRandomMK,
                                                      m_gbPresets})
        w->setEnabled(open);
    if (!open)
        m_cmbPresets->setCurrentIndex(-1);
}

void TSettingsPanel_GenericInline::ComboChanged(QComboBox* combo)
{
    // A negative index means the list is empty or was cleared; it has no value to apply.
    if (m_updating || !m_type || combo->currentIndex() < 0)
        return;
    std::string name = combo->property("setting").toString().toStdString();
    TSettingInfo info;
    // A setting a release fixed is shown, not changed (its control is disabled anyway).
    if (m_type->FindSetting(name, info) && !(info.FrozenByRelease && Frozen())) {
        m_updating = true;
        m_type->ApplySetting(name, std::to_string(ComboValue(combo)));
        m_updating = false;
    }
    // Always reloads, so a value the type refused or adjusted is shown as the type holds it.
    LoadFromType();
}

void TSettingsPanel_GenericInline::CutSymbolsChanged()
{
    if (m_updating || !m_type)
        return;
    // While frozen, typed text is reverted to the type's symbols and the box is disabled.
    if (Frozen()) {
        m_edtCutSymbols->setText(QString::fromStdString(m_type->CutSymbols));
        m_edtCutSymbols->setEnabled(false);
        return;
    }
    m_updating = true;
    // The symbols are uppercased before they are applied. A non-empty return is a warning key,
    // which is translated and shown once the write is done.
    std::string warning =
        m_type->ApplySetting("CutSymbols", m_edtCutSymbols->text().toUpper().toStdString());
    m_updating = false;
    if (!warning.empty())
        GlobalPrompts().Warning(Translate("Warning"), Translate(warning));
    LoadFromType();
}

// No reload here: the box keeps the user's text as typed and only its colour follows
// SetMasterKey's result. A save is scheduled whether or not the key was accepted.
void TSettingsPanel_GenericInline::MasterKeyEditChanged()
{
    if (m_updating || !m_type)
        return;
    if (Frozen()) {
        ShowMasterKey();
        m_edtMasterKey->setEnabled(false);
        return;
    }
    std::string text = m_type->DisplayOrder(m_edtMasterKey->text().toUpper().toStdString());
    m_updating = true;
    bool ok = m_type->SetMasterKey(text);
    m_updating = false;
    SetBoxColour(m_edtMasterKey, ok);
    m_type->ScheduleSave();
}

// Runs from editingFinished and also from eventFilter. The filter swallows Enter before the box
// sees it, so editingFinished does not fire for that key. m_updating is not set, so a reload
// caused by the type skips this focused box; that is why the fitted order is written back
// explicitly below, replacing what the user typed.
void TSettingsPanel_GenericInline::CylinderOrderEdited()
{
    if (m_updating || !m_type)
        return;
    m_type->ApplySetting("CylinderOrder",
                         m_type->DisplayOrder(m_edtCylinderOrder->text().toStdString()));
    m_edtCylinderOrder->setText(
        QString::fromStdString(m_type->DisplayOrder(m_type->CylinderOrderText())));
}

// An empty tooltip on a label also clears the tooltip of its control.
void TSettingsPanel_GenericInline::ShareHints()
{
    // A rule's hint shows on its control as well as on its label: the locksmith points at the
    // value, not at its caption.
    const std::pair<QLabel*, QWidget*> pairs[] = {{m_lblNumberPins, m_cmbNumberPins},
                                                  {m_lblCutSymbols, m_edtCutSymbols},
                                                  {m_lblDeepestFirstCut, m_cmbDeepestFirstCut},
                                                  {m_lblMinCutDif, m_cmbMinCutDiff},
                                                  {m_lblMinPinSize, m_cmbMinPinSize},
                                                  {m_lblMaxAdjDiff, m_cmbMaxAdjDiff},
                                                  {m_lblMaxAlikeAdjCuts, m_cmbMaxAlikeAdjCuts},
                                                  {m_lblMasterKeyCode, m_edtMasterKey},
                                                  {m_lblCylinderOrder, m_edtCylinderOrder}};
    for (const auto& [label, control] : pairs)
        control->setToolTip(label->toolTip());
}

// Enter is consumed in all three watched boxes, but only the cylinder order needs committing; the
// other two apply on every keystroke.
bool TSettingsPanel_GenericInline::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in an edit box is swallowed (it must not press a dialog's default button).
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_edtCylinderOrder)
                CylinderOrderEdited();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSettingsPanel_GenericInline::changeEvent(QEvent* event)
{
    // On a language change, the labels' hints are copied again and the layout is redone, because
    // translated text changes widths.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ShareHints();
        ArrangeControls();
    }
}

void TSettingsPanel_GenericInline::ArrangeControls()
{
    {
        TQtLayout grid;
        grid.AddRow({m_cmbPresets, m_btnPresets});
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        for (QWidget* w : std::initializer_list<QWidget*>{m_cmbPresets, m_btnPresets})
            SetBorderSpacingAround(w, 5);
        // The presets list is at least 30 widths of '0' wide.
        m_cmbPresets->setMinimumWidth(QFontMetrics(font()).horizontalAdvance('0') * 30);
        grid.Arrange(m_gbPresets);
    }
    {
        TQtLayout grid;
        // The two layouts use different row orders, which the mk and order row numbers below
        // depend on.
        if (OneColumn) {
            grid.AddRow({m_lblNumberPins, m_cmbNumberPins});
            grid.AddRow({m_lblDeepestFirstCut, m_cmbDeepestFirstCut});
            grid.AddRow({m_lblMinCutDif, m_cmbMinCutDiff});
            grid.AddRow({m_lblMinPinSize, m_cmbMinPinSize});
            grid.AddRow({m_lblMaxAdjDiff, m_cmbMaxAdjDiff});
            grid.AddRow({m_lblMaxAlikeAdjCuts, m_cmbMaxAlikeAdjCuts});
            grid.AddRow({m_lblCylinderOrder, m_edtCylinderOrder, m_btnRandomCylinderOrder});
            grid.AddRow({m_lblCutSymbols, m_edtCutSymbols});
            grid.AddRow({m_lblMasterKeyCode, m_edtMasterKey, m_btnRandomMK});
            grid.AddRow({nullptr, m_cbxReverseBitting});
            grid.AddRow({nullptr, m_lblPreset});
        } else {
            grid.AddRow({m_lblNumberPins, m_cmbNumberPins, m_lblMinPinSize, m_cmbMinPinSize});
            grid.AddRow({m_lblCutSymbols, m_edtCutSymbols, m_lblMaxAdjDiff, m_cmbMaxAdjDiff});
            grid.AddRow({m_lblDeepestFirstCut,
                         m_cmbDeepestFirstCut,
                         m_lblMaxAlikeAdjCuts,
                         m_cmbMaxAlikeAdjCuts});
            grid.AddRow({m_lblMinCutDif, m_cmbMinCutDiff, nullptr, m_cbxReverseBitting});
            grid.AddRow({m_lblMasterKeyCode, m_edtMasterKey, m_btnRandomMK});
            grid.AddRow({m_lblCylinderOrder, m_edtCylinderOrder, m_btnRandomCylinderOrder});
            grid.AddRow({nullptr, m_lblPreset});
        }
        for (QWidget* w :
             m_gbSettings->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            SetBorderSpacingAround(w, 5);
        // Label columns are right-aligned against their controls: column 0, and in the two-column
        // form also column 2.
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        if (!OneColumn)
            grid.SetColumnAlignment(TLayoutAlign::End, 2);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        // The random buttons sit right beside their boxes.
        const int mk = OneColumn ? 8 : 4, order = OneColumn ? 6 : 5;
        // Cell takes the column, then the row. Column 2 holds the random buttons, and mk and order
        // are the zero-based rows of the master key and cylinder order: 8 and 6 in one column, 4
        // and 5 in two. Any change to the AddRow order above must update them.
        grid.Cell(2, mk).HorizontalAlignment = TLayoutAlign::Start;
        grid.Cell(2, order).HorizontalAlignment = TLayoutAlign::Start;
        grid.Arrange(m_gbSettings);
    }
    {
        TQtLayout grid;
        // A type without presets hides their box: no empty row for it.
        if (!m_gbPresets->isHidden())
            grid.AddRow({m_gbPresets});
        grid.AddRow({m_gbSettings});
        SetBorderSpacingAround(m_gbPresets, 0);
        SetBorderSpacing(m_gbSettings, 0, 5, 0, 0, 0);
        grid.SetMargins(5, 5);
        grid.Arrange(this);
    }
    // The presets box is as wide as the settings below it.
    m_gbPresets->resize(m_gbSettings->width(), m_gbPresets->height());
}

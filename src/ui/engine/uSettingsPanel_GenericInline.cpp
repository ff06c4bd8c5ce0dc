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

QComboBox* RangeCombo(QWidget* parent, const char* name, int low, int high)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (int v = low; v <= high; ++v)
        c->addItem(QString::number(v), v);
    return c;
}

void SelectValue(QComboBox* c, int value)
{
    int i = c->findData(value);
    if (i >= 0)
        c->setCurrentIndex(i);
}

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

void SetBoxColour(QLineEdit* edit, bool ok)
{
    edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ff8080; }"));
}

} // namespace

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
    m_btnPresets->setEnabled(false);

    m_gbSettings = new QGroupBox(this);
    m_gbSettings->setObjectName("gbSystemType_GenericInline");
    QWidget* g = m_gbSettings;
    m_lblNumberPins = MakeLabel(g, "lblNumberPins");
    m_cmbNumberPins = RangeCombo(g, "cmbNumberPins", 2, 16);
    m_lblCutSymbols = MakeLabel(g, "lblCutSymbols");
    m_edtCutSymbols = new QLineEdit(g);
    m_edtCutSymbols->setObjectName("edtCutSymbols");
    m_lblDeepestFirstCut = MakeLabel(g, "lblDeepestFirstCut");
    m_cmbDeepestFirstCut = new QComboBox(g);
    m_cmbDeepestFirstCut->setObjectName("cmbDeepestFirstCut");
    m_lblMinCutDif = MakeLabel(g, "lblMinCutDif");
    m_cmbMinCutDiff = RangeCombo(g, "cmbMinCutDiff", 1, 6);
    m_lblMinPinSize = MakeLabel(g, "lblMinPinSize");
    m_cmbMinPinSize = RangeCombo(g, "cmbMinPinSize", 1, 6);
    m_lblMaxAdjDiff = MakeLabel(g, "lblMaxAdjDiff");
    m_cmbMaxAdjDiff = RangeCombo(g, "cmbMaxAdjDiff", 3, 9);
    m_lblMaxAlikeAdjCuts = MakeLabel(g, "lblMaxAlikeAdjCuts");
    m_cmbMaxAlikeAdjCuts = RangeCombo(g, "cmbMaxAlikeAdjCuts", 1, 15);
    m_lblMasterKeyCode = MakeLabel(g, "lblMasterKeyCode");
    m_edtMasterKey = new QLineEdit(g);
    m_edtMasterKey->setObjectName("edtMasterKey");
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
    for (QComboBox* c : {m_cmbNumberPins,
                         m_cmbDeepestFirstCut,
                         m_cmbMinCutDiff,
                         m_cmbMinPinSize,
                         m_cmbMaxAdjDiff,
                         m_cmbMaxAlikeAdjCuts}) {
        c->setMinimumWidth(QFontMetrics(c->font()).horizontalAdvance("0000000") + 30);
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this]() {
            ComboChanged();
        });
    }
    m_edtCutSymbols->setFixedWidth(zero * 10 + 12);
    m_edtMasterKey->setFixedWidth(QFontMetrics(bold).horizontalAdvance('0') * 16 + 12);
    m_edtCylinderOrder->setFixedWidth(zero * 16 + 12);
    m_lblPreset->setMinimumWidth(zero * 20);
    for (QLineEdit* e : {m_edtCutSymbols, m_edtMasterKey, m_edtCylinderOrder})
        e->installEventFilter(this);

    connect(m_cmbPresets, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this]() {
        m_btnPresets->setEnabled(m_cmbPresets->currentIndex() >= 0 && !Frozen());
    });
    connect(m_btnPresets, &QPushButton::clicked, this, [this]() {
        if (!m_type || m_cmbPresets->currentIndex() < 0)
            return;
        m_type->ApplyPreset(m_cmbPresets->currentData().toLongLong());
        LoadFromType();
    });
    connect(m_edtCutSymbols, &QLineEdit::textEdited, this, [this]() { CutSymbolsChanged(); });
    connect(m_edtMasterKey, &QLineEdit::textEdited, this, [this]() { MasterKeyEditChanged(); });
    connect(m_btnRandomMK, &QPushButton::clicked, this, [this]() {
        if (!m_type || Frozen())
            return;
        m_type->RandomizeMasterKey();
        LoadFromType();
    });
    connect(m_cbxReverseBitting, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating || !m_type)
            return;
        m_type->SetReverseBitting(on);
        m_type->ScheduleSave();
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

    type.AddListener(this, [this](TSystemTypeEvent e) {
        if (e == TSystemTypeEvent::Destroyed) {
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
    UpdateControlsEnabled();
    ArrangeControls();
}

TSettingsPanel_GenericInline::~TSettingsPanel_GenericInline()
{
    if (m_type)
        m_type->RemoveListener(this);
}

bool TSettingsPanel_GenericInline::Frozen() const
{
    return m_type && m_type->SettingsFrozen();
}

void TSettingsPanel_GenericInline::FillPresetList()
{
    m_updating = true;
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
    m_cmbDeepestFirstCut->clear();
    if (!m_type)
        return;
    for (int i = 0; i < static_cast<int>(m_type->CutSymbols.size()); ++i)
        m_cmbDeepestFirstCut->addItem(QString(QChar(m_type->CutSymbols[i])), i);
}

void TSettingsPanel_GenericInline::ShowMasterKey()
{
    m_edtMasterKey->setText(QString::fromStdString(m_type->DisplayOrder(m_type->MasterKeyText)));
    SetBoxColour(m_edtMasterKey, !m_type->TopMasterCuts.empty());
}

void TSettingsPanel_GenericInline::LoadFromType()
{
    if (!m_type)
        return;
    m_updating = true;
    SelectValue(m_cmbNumberPins, m_type->NumberPins);
    if (m_edtCutSymbols->text().toStdString() != m_type->CutSymbols)
        m_edtCutSymbols->setText(QString::fromStdString(m_type->CutSymbols));
    FillDeepestFirstCut();
    SelectValue(m_cmbDeepestFirstCut, m_type->DeepestFirstCut);
    SelectValue(m_cmbMinCutDiff, m_type->MinCutDiff);
    SelectValue(m_cmbMinPinSize, m_type->MinPinSize);
    SelectValue(m_cmbMaxAdjDiff, m_type->MaxAdjDiff);
    SelectValue(m_cmbMaxAlikeAdjCuts, m_type->MaxAlikeAdjCuts);
    if (!m_edtMasterKey->hasFocus())
        ShowMasterKey();
    else
        SetBoxColour(m_edtMasterKey, !m_type->TopMasterCuts.empty());
    m_cbxReverseBitting->setChecked(m_type->ReverseBitting);
    m_lblPreset->setText(QString::fromStdString(m_type->Preset));
    if (!m_edtCylinderOrder->hasFocus())
        m_edtCylinderOrder->setText(
            QString::fromStdString(m_type->DisplayOrder(m_type->CylinderOrderText())));
    m_updating = false;
}

void TSettingsPanel_GenericInline::UpdateControlsEnabled()
{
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

void TSettingsPanel_GenericInline::ComboChanged()
{
    if (m_updating || !m_type)
        return;
    m_updating = true;
    if (!Frozen()) {
        if (ComboValue(m_cmbNumberPins) != m_type->NumberPins)
            m_type->SetNumberPins(ComboValue(m_cmbNumberPins));
        if (m_cmbDeepestFirstCut->currentIndex() >= 0
            && ComboValue(m_cmbDeepestFirstCut) != m_type->DeepestFirstCut)
            m_type->SetDeepestFirstCut(ComboValue(m_cmbDeepestFirstCut));
        if (ComboValue(m_cmbMinPinSize) != m_type->MinPinSize)
            m_type->SetMinPinSize(ComboValue(m_cmbMinPinSize));
    }
    m_type->SetMinCutDiff(ComboValue(m_cmbMinCutDiff));
    m_type->SetMaxAdjDiff(ComboValue(m_cmbMaxAdjDiff));
    m_type->SetMaxAlikeAdjCuts(ComboValue(m_cmbMaxAlikeAdjCuts));
    m_updating = false;
    MasterKeyEditChanged();
    m_type->SettingsChanged();
    LoadFromType();
}

void TSettingsPanel_GenericInline::CutSymbolsChanged()
{
    if (m_updating || !m_type)
        return;
    if (Frozen()) {
        m_edtCutSymbols->setText(QString::fromStdString(m_type->CutSymbols));
        m_edtCutSymbols->setEnabled(false);
        return;
    }
    m_updating = true;
    bool all = m_type->SetCutSymbols(m_edtCutSymbols->text().toUpper().toStdString());
    m_updating = false;
    if (!all)
        GlobalPrompts().Warning(Translate("Warning"), Translate("Error_TooManyCutSymbols"));
    int last = std::max(0, static_cast<int>(m_type->CutSymbols.size()) - 1);
    m_type->SetDeepestFirstCut(last);
    m_type->SetDeepestCut(last);
    m_type->SettingsChanged();
    LoadFromType();
}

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

void TSettingsPanel_GenericInline::CylinderOrderEdited()
{
    if (m_updating || !m_type)
        return;
    m_type->SetCylinderOrder(m_type->DisplayOrder(m_edtCylinderOrder->text().toStdString()));
    m_edtCylinderOrder->setText(
        QString::fromStdString(m_type->DisplayOrder(m_type->CylinderOrderText())));
    m_type->ScheduleSave();
}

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
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ArrangeControls();
}

void TSettingsPanel_GenericInline::ArrangeControls()
{
    {
        TQtLayout grid;
        grid.AddRow({m_cmbPresets, m_btnPresets});
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        for (QWidget* w : std::initializer_list<QWidget*>{m_cmbPresets, m_btnPresets})
            SetBorderSpacingAround(w, 5);
        m_cmbPresets->setMinimumWidth(QFontMetrics(font()).horizontalAdvance('0') * 30);
        grid.Arrange(m_gbPresets);
    }
    {
        TQtLayout grid;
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
        for (QWidget* w :
             m_gbSettings->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            SetBorderSpacingAround(w, 5);
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetColumnAlignment(TLayoutAlign::End, 2);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        // The random buttons sit right beside their boxes.
        grid.Cell(2, 4).HorizontalAlignment = TLayoutAlign::Start;
        grid.Cell(2, 5).HorizontalAlignment = TLayoutAlign::Start;
        grid.Arrange(m_gbSettings);
    }
    {
        TQtLayout grid;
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

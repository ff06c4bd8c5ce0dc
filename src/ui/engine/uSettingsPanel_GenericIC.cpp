/*
 * A settings panel for an interchangeable-core system type. It embeds the generic in-line settings
 * panel for the same type and adds a group box of core settings: stack height, gap, first and last
 * chamber, and control code. Each core combo carries its setting name in a "setting" property, so
 * ListChanged can apply any of them and then reload. With the family flag set, it hides the
 * presets, cut symbols and core combos, trims the pin-count list to 5–7, adds a large title and
 * re-lays out the in-line panel's widgets itself. m_updating keeps the panel's own writes from
 * looping back through signals or the listener, and m_arranging stops arranging from nesting
 * through resize events.
 */
#include "ui/engine/uSettingsPanel_GenericIC.h"

#include "core/engine/ic/uSystemType_GenericIC.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/engine/uSettingsPanel_GenericInline.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// The "setting" property is read back by ListChanged as the name passed to ApplySetting.
QComboBox* MakeList(QWidget* parent, const char* name, const char* setting)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setProperty("setting", QString::fromLatin1(setting));
    return c;
}

void AddRange(QComboBox* c, int low, int high)
{
    for (int v = low; v <= high; ++v)
        c->addItem(QString::number(v), v);
}

// Unlike a plain setCurrentIndex(findData()), a value not in the list keeps the current selection.
void SelectValue(QComboBox* c, int value)
{
    int i = c->findData(value);
    if (i >= 0)
        c->setCurrentIndex(i);
}

void SetBoxColour(QLineEdit* edit, bool ok)
{
    edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ff0000; }"));
}

} // namespace

TSettingsPanel_GenericIC::TSettingsPanel_GenericIC(TSystemType_GenericIC& type,
                                                   bool corbinRusswin,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_type(&type)
    , m_corbinRusswin(corbinRusswin)
{
    setObjectName(corbinRusswin ? "_pnlSettings_CorbinRusswinIC" : "_pnlSettings_GenericIC");
    if (corbinRusswin) {
        m_lblTitle = MakeLabel(this, "_lblCorbinRusswin");
        QFont f = m_lblTitle->font();
        f.setPointSize(18);
        m_lblTitle->setFont(f);
    }
    m_inline = new TSettingsPanel_GenericInline(type, this);

    m_gbCore = new QGroupBox(this);
    m_gbCore->setObjectName("gbInterchangeableCore");
    SetInnerBorder(m_gbCore, 5);
    QWidget* g = m_gbCore;
    m_lblICStackHeight = MakeLabel(g, "lblICStackHeight");
    m_cmbICStackHeight = MakeList(g, "cmbICStackHeight", "ICStackHeight");
    // Items 11..30, each with its number as data.
    AddRange(m_cmbICStackHeight, 11, 30);
    m_lblICGap = MakeLabel(g, "lblICGap");
    m_cmbICGap = MakeList(g, "cmbICGap", "ICGap");
    m_lblICFirstChamber = MakeLabel(g, "lblICFirstChamber");
    m_cmbICFirstChamber = MakeList(g, "cmbICFirstChamber", "ICFirstChamber");
    AddRange(m_cmbICFirstChamber, 1, 14);
    m_lblICLastChamber = MakeLabel(g, "lblICLastChamber");
    m_cmbICLastChamber = MakeList(g, "cmbICLastChamber", "ICLastChamber");
    // An item labelled "Last" with data 0 comes before 3..16.
    m_cmbICLastChamber->addItem(Tr("Last"), 0);
    AddRange(m_cmbICLastChamber, 3, 16);
    m_lblICControlCode = MakeLabel(g, "lblICControlCode");
    m_edtICControlCode = new QLineEdit(g);
    m_edtICControlCode->setObjectName("edtICControlCode");
    // The filter swallows Enter and restores the stored code on focus-out; see eventFilter.
    m_edtICControlCode->installEventFilter(this);
    m_btnICRandomControlCode = new QPushButton(g);
    m_btnICRandomControlCode->setObjectName("btnICRandomControlCode");

    // The control key looks like the master key: same font, same width.
    QLineEdit* master = m_inline->MasterKeyEdit();
    m_edtICControlCode->setFont(master->font());
    m_edtICControlCode->setFixedWidth(master->width());
    FillGapList();

    for (QComboBox* c : {m_cmbICStackHeight, m_cmbICGap, m_cmbICFirstChamber, m_cmbICLastChamber})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, c]() {
            ListChanged(c);
        });
    // textEdited ignores programmatic setText, so ShowControlCode does not reach
    // ControlCodeEdited.
    connect(m_edtICControlCode, &QLineEdit::textEdited, this, [this]() { ControlCodeEdited(); });
    connect(m_btnICRandomControlCode, &QPushButton::clicked, this, [this]() {
        if (!m_type || Frozen())
            return;
        // m_updating stops the listener from reloading during the randomise; the new code is then
        // shown explicitly.
        m_updating = true;
        m_type->RandomizeControlCode();
        m_updating = false;
        ShowControlCode();
    });

    if (corbinRusswin) {
        // What the family fixes is not offered.
        for (const char* name : {"gbPresets", "lblCutSymbols", "edtCutSymbols"})
            if (auto* w = m_inline->findChild<QWidget*>(name))
                w->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{m_lblICStackHeight,
                                                          m_cmbICStackHeight,
                                                          m_lblICGap,
                                                          m_cmbICGap,
                                                          m_lblICFirstChamber,
                                                          m_cmbICFirstChamber,
                                                          m_lblICLastChamber,
                                                          m_cmbICLastChamber})
            w->hide();
        if (auto* pins = m_inline->findChild<QComboBox*>("cmbNumberPins")) {
            // Signals are blocked so that trimming does not trigger the pin list's handlers. The
            // backward loop keeps indices valid while removing; for example, a list of 3..8 keeps
            // 5, 6 and 7.
            QSignalBlocker block(pins);
            for (int i = pins->count() - 1; i >= 0; --i) {
                int v = pins->itemData(i).toInt();
                if (v < 5 || v > 7)
                    pins->removeItem(i);
            }
            // Reselected because the current item may have been removed. A count outside 5–7
            // leaves whatever item is now current.
            SelectValue(pins, type.NumberPins);
        }
    }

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

    LoadFromType();
    TranslateTree(this);
    // The title is set from its key after the tree is translated.
    if (m_lblTitle)
        m_lblTitle->setText(Tr("TSystemType_CorbinRusswinIC.LongName"));
    // The tooltip is copied from the label once TranslateTree has given the label its text.
    m_edtICControlCode->setToolTip(m_lblICControlCode->toolTip());
    UpdateControlsEnabled();
    ArrangeControls();
}

TSettingsPanel_GenericIC::~TSettingsPanel_GenericIC()
{
    if (m_type)
        m_type->RemoveListener(this);
}

bool TSettingsPanel_GenericIC::Frozen() const
{
    return m_type && m_type->SettingsFrozen();
}

void TSettingsPanel_GenericIC::FillGapList()
{
    // Each gap is captioned with the control line of a control cut 0.
    bool was = m_updating;
    m_updating = true;
    m_cmbICGap->clear();
    // Captions are DeepestCut + v + 1 while the data stays 0..4. For example, a deepest cut of 9
    // lists "10".."14".
    int deepest = m_type ? m_type->DeepestCut : 0;
    for (int v = 0; v <= 4; ++v)
        m_cmbICGap->addItem(QString::number(deepest + v + 1), v);
    if (m_type)
        SelectValue(m_cmbICGap, m_type->ICGap);
    m_updating = was;
}

void TSettingsPanel_GenericIC::ShowControlCode()
{
    if (!m_type)
        return;
    // The code is shown in the form DisplayOrder returns, and the colour follows ControlKeyValid.
    m_edtICControlCode->setText(
        QString::fromStdString(m_type->DisplayOrder(m_type->ICControlCode)));
    SetBoxColour(m_edtICControlCode, m_type->ControlKeyValid());
}

void TSettingsPanel_GenericIC::LoadFromType()
{
    if (!m_type)
        return;
    // All reselection runs under m_updating, so the combos' change signals do not apply the values
    // back.
    m_updating = true;
    SelectValue(m_cmbICStackHeight, m_type->ICStackHeight);
    FillGapList();
    SelectValue(m_cmbICFirstChamber, m_type->ICFirstChamber);
    SelectValue(m_cmbICLastChamber, m_type->ICLastChamber);
    if (m_corbinRusswin)
        if (auto* pins = m_inline->findChild<QComboBox*>("cmbNumberPins"))
            SelectValue(pins, m_type->NumberPins);
    // While the user types, the text stays as typed; only its colour follows the rules.
    if (!m_edtICControlCode->hasFocus())
        ShowControlCode();
    else
        SetBoxColour(m_edtICControlCode, m_type->ControlKeyValid());
    m_updating = false;
}

void TSettingsPanel_GenericIC::UpdateControlsEnabled()
{
    bool open = !Frozen();
    for (QWidget* w : std::initializer_list<QWidget*>{m_cmbICStackHeight,
                                                      m_cmbICGap,
                                                      m_cmbICFirstChamber,
                                                      m_cmbICLastChamber,
                                                      m_edtICControlCode,
                                                      m_btnICRandomControlCode})
        w->setEnabled(open);
    // When frozen, any part-typed text is replaced by the stored code.
    if (!open)
        ShowControlCode();
}

void TSettingsPanel_GenericIC::ListChanged(QComboBox* combo)
{
    // Skips this panel's own reloads, a missing type, the -1 index left by clear(), and frozen
    // settings.
    if (m_updating || !m_type || combo->currentIndex() < 0 || Frozen())
        return;
    m_updating = true;
    m_type->ApplySetting(combo->property("setting").toString().toStdString(),
                         std::to_string(combo->currentData().toInt()));
    m_updating = false;
    // The panel reloads because the stored value may differ from the choice, and the gap captions
    // depend on DeepestCut.
    LoadFromType();
}

void TSettingsPanel_GenericIC::ControlCodeEdited()
{
    if (m_updating || !m_type)
        return;
    if (Frozen()) {
        ShowControlCode();
        m_edtICControlCode->setEnabled(false);
        return;
    }
    m_updating = true;
    // The result only colours the box; the text stays as typed until focus leaves.
    bool ok = m_type->ControlCodeEdited(m_edtICControlCode->text().toStdString());
    m_updating = false;
    SetBoxColour(m_edtICControlCode, ok);
}

bool TSettingsPanel_GenericIC::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the box is swallowed, as in the in-line panel's boxes.
    if (watched == m_edtICControlCode && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key before the line edit sees it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    // On focus-out, unsaved text is replaced by the stored code. The event is still passed on.
    if (watched == m_edtICControlCode && event->type() == QEvent::FocusOut)
        ShowControlCode();
    return QWidget::eventFilter(watched, event);
}

void TSettingsPanel_GenericIC::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The "Last" item's text is set in code, not by TranslateTree, so it is refreshed here.
        m_cmbICLastChamber->setItemText(0, Tr("Last"));
        if (m_lblTitle)
            m_lblTitle->setText(Tr("TSystemType_CorbinRusswinIC.LongName"));
        m_edtICControlCode->setToolTip(m_lblICControlCode->toolTip());
        // After the in-line panel has arranged its own controls.
        QTimer::singleShot(0, this, [this]() { ArrangeControls(); });
    }
}

void TSettingsPanel_GenericIC::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the family layout follows resizes, and m_arranging ignores the resizes that
    // ArrangeControls itself causes.
    if (m_corbinRusswin && !m_arranging)
        ArrangeControls();
}

void TSettingsPanel_GenericIC::ArrangeCorbinRusswinRules()
{
    // Finds the in-line panel's widgets by object name, so this layout depends on those names.
    auto w = [this](const char* name) { return m_inline->findChild<QWidget*>(name); };
    // Without the in-line rules group, nothing in the in-line panel is rearranged.
    auto* rules = m_inline->findChild<QGroupBox*>("gbSystemType_GenericInline");
    if (!rules)
        return;
    {
        TQtLayout grid;
        grid.AddRow(
            {w("lblNumberPins"), w("cmbNumberPins"), w("lblMinPinSize"), w("cmbMinPinSize")});
        grid.AddRow({w("lblDeepestFirstCut"),
                     w("cmbDeepestFirstCut"),
                     w("lblMaxAdjDiff"),
                     w("cmbMaxAdjDiff")});
        grid.AddRow({w("lblMinCutDif"),
                     w("cmbMinCutDiff"),
                     w("lblMaxAlikeAdjCuts"),
                     w("cmbMaxAlikeAdjCuts")});
        grid.AddRow({nullptr, nullptr, nullptr, w("cbxReverseBitting")});
        grid.AddRow({w("lblMasterKeyCode"), w("edtMasterKey"), w("btnRandomMK")});
        grid.AddRow({w("lblCylinderOrder"), w("edtCylinderOrder"), w("btnRandomCylinderOrder")});
        grid.AddRow({nullptr, w("_lblPreset")});
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetColumnAlignment(TLayoutAlign::End, 2);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Cell(2, 4).HorizontalAlignment = TLayoutAlign::Start;
        grid.Cell(2, 5).HorizontalAlignment = TLayoutAlign::Start;
        grid.Arrange(rules);
    }
    // The rules group alone then fills the in-line panel, with margins of 5.
    TQtLayout grid;
    grid.AddRow({rules});
    SetBorderSpacingAround(rules, 0);
    grid.SetMargins(5, 5);
    grid.Arrange(m_inline);
}

void TSettingsPanel_GenericIC::ArrangeControls()
{
    // Guard against nesting, because arranging can resize this panel and re-enter through
    // resizeEvent.
    if (m_arranging)
        return;
    m_arranging = true;
    if (m_corbinRusswin)
        ArrangeCorbinRusswinRules();
    {
        TQtLayout grid;
        // In family mode, only the control-code row is laid out; the hidden core combos get no
        // rows.
        if (!m_corbinRusswin) {
            grid.AddRow({m_lblICStackHeight, m_cmbICStackHeight});
            grid.AddRow({m_lblICGap, m_cmbICGap});
            grid.AddRow({m_lblICFirstChamber, m_cmbICFirstChamber});
            grid.AddRow({m_lblICLastChamber, m_cmbICLastChamber});
        }
        grid.AddRow({m_lblICControlCode, m_edtICControlCode, m_btnICRandomControlCode});
        for (QWidget* w : m_gbCore->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            SetBorderSpacingAround(w, 5);
        // The lists as wide as the in-line lists; the last chamber's as "Last" and five digits.
        for (QComboBox* c : {m_cmbICStackHeight, m_cmbICGap, m_cmbICFirstChamber})
            c->setMinimumWidth(QFontMetrics(c->font()).horizontalAdvance("0000000") + 30);
        m_cmbICLastChamber->setMinimumWidth(
            QFontMetrics(m_cmbICLastChamber->font()).horizontalAdvance(Tr("Last") + "00000") + 30);
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(m_gbCore);
    }
    {
        TQtLayout grid;
        if (m_lblTitle)
            grid.AddRow({m_lblTitle});
        // Top to bottom: the optional title, the in-line panel, then the core group.
        grid.AddRow({m_inline});
        grid.AddRow({m_gbCore});
        SetBorderSpacingAround(m_inline, 0);
        // Below the in-line settings, lined up with their group.
        SetBorderSpacing(m_gbCore, 5, 0, 0, 0, 0);
        if (m_lblTitle)
            SetBorderSpacing(m_lblTitle, 5, 5, 0, 0, 0);
        grid.Arrange(this);
    }
    // Cleared only after all three layouts are done, so resizes caused by them are ignored.
    m_arranging = false;
}

/*
 * Builds the settings panel of a composite system type: a master-key box, a chamber-order control
 * and, for each axis of the type, a bold caption plus a panel. Each axis panel comes from a
 * factory looked up by the axis's class name. The built-in factories for in-line and dimple axes
 * and the side-pin profile panels are registered on the first CreateAxisPanel call that finds the
 * registry empty. Edits are written into the type at once; axis settings go through Apply by
 * "AXIS.SETTING" name. The type's listener then reloads the controls, and the m_updating flags
 * stop the panels' own writes from coming back as edits or reloads.
 */
#include "ui/engine/uSettingsPanel_Composite.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/engine/composite/uAxis_Inline.h"
#include "core/engine/composite/uSystemType_Composite.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/engine/uAxisPanels_SidePinProfile.h"
#include "ui/engine/uChamberOrder.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// Fills the combo with low..high inclusive, each item carrying its int as data. For example, 3 and
// 9 give seven items.
QComboBox* RangeCombo(QWidget* parent, const char* name, int low, int high)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (int v = low; v <= high; ++v)
        c->addItem(QString::number(v), v);
    c->setFixedWidth(48);
    return c;
}

// findData gives -1 for a value not in the list, so an absent value leaves the combo with no
// selection.
void SelectValue(QComboBox* c, int value)
{
    c->setCurrentIndex(c->findData(value));
}

void SetBoxColour(QLineEdit* edit, bool ok)
{
    // An empty style sheet restores the default look; an invalid value gets a red background.
    edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ff0000; }"));
}

// A function-local static, so the registry exists on first use whatever the order of static
// initialisation. All panels share this one map.
std::map<std::string, TAxisPanelFactory>& AxisFactories()
{
    static std::map<std::string, TAxisPanelFactory> factories;
    return factories;
}

// Lays out label/control pairs in a grid, each pair on its own row. Labels are aligned to the end
// of column 0 and the rows are centred.
void ArrangeRows(QWidget* panel, const std::vector<std::pair<QWidget*, QWidget*>>& rows)
{
    TQtLayout grid;
    for (const auto& [label, control] : rows) {
        grid.AddRow({label, control});
        SetBorderSpacingAround(label, 5);
        SetBorderSpacingAround(control, 5);
    }
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.SetRowAlignment(TLayoutAlign::Centre, -1);
    grid.Arrange(panel);
}

class TAxisPanel_Inline : public TAxisPanel
{
public:
    TAxisPanel_Inline(TSystemType_Composite& type, TAxis_Inline& axis, QWidget* parent)
        : TAxisPanel(type, axis, parent)
        , m_inline(axis)
    {
        m_lblCutSymbols = MakeLabel(this, "lblCutSymbols");
        m_edtCutSymbols = new QLineEdit(this);
        m_edtCutSymbols->setObjectName("edtCutSymbols");
        m_edtCutSymbols->setFixedWidth(128);
        m_lblDeepestFirstCut = MakeLabel(this, "lblDeepestFirstCut");
        m_cmbDeepestFirstCut = new QComboBox(this);
        m_cmbDeepestFirstCut->setObjectName("cmbDeepestFirstCut");
        m_cmbDeepestFirstCut->setFixedWidth(48);
        m_lblMinCutDif = MakeLabel(this, "lblMinCutDif");
        m_cmbMinCutDiff = RangeCombo(this, "cmbMinCutDiff", 1, 4);
        m_lblMinPinSize = MakeLabel(this, "lblMinPinSize");
        m_cmbMinPinSize = RangeCombo(this, "cmbMinPinSize", 1, 4);
        m_lblMaxAdjDiff = MakeLabel(this, "lblMaxAdjDiff");
        m_cmbMaxAdjDiff = RangeCombo(this, "cmbMaxAdjDiff", 3, 9);
        m_lblMaxAlikeAdjCuts = MakeLabel(this, "lblMaxAlikeAdjCuts");
        m_cmbMaxAlikeCuts = RangeCombo(this, "cmbMaxAlikeCuts", 1, 16);

        // textEdited fires only for user edits, not for setText, so LoadFromAxis rewriting the box
        // does not apply it again.
        connect(m_edtCutSymbols, &QLineEdit::textEdited, this, [this]() {
            Apply("CutSymbols", m_edtCutSymbols->text().toStdString());
        });
        // Maps each combo to the setting name it writes. The max-adjacent combo writes
        // "MaxAdjCutDiff".
        const std::pair<QComboBox*, const char*> combos[] = {
            {m_cmbDeepestFirstCut, "DeepestFirstCut"},
            {m_cmbMinCutDiff, "MinCutDiff"},
            {m_cmbMinPinSize, "MinPinSize"},
            {m_cmbMaxAdjDiff, "MaxAdjCutDiff"},
            {m_cmbMaxAlikeCuts, "MaxAlikeCuts"}};
        for (const auto& [combo, setting] : combos) {
            // The structured bindings are copied into plain locals so the lambda can capture them
            // by value.
            QComboBox* c = combo;
            std::string name = setting;
            connect(
                c, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, c, name]() {
                    // Changes are skipped while LoadFromAxis refills or reselects the combos
                    // (m_updating). The -1 index left by clear() is skipped too.
                    if (!m_updating && c->currentIndex() >= 0)
                        Apply(name, std::to_string(c->currentData().toInt()));
                });
        }
        LoadFromAxis();
    }

    void LoadFromAxis() override
    {
        m_updating = true;
        // The text is compared before it is set, so a reload that leaves it unchanged does not
        // reset the box while the user is typing.
        if (m_edtCutSymbols->text().toStdString() != m_inline.CutSymbols)
            m_edtCutSymbols->setText(QString::fromStdString(m_inline.CutSymbols));
        // The deepest-first-cut list is rebuilt from the current cut symbols: one item per symbol,
        // with its position as data. For example, "0123" gives four items with data 0..3. A stored
        // value past the end leaves no selection.
        m_cmbDeepestFirstCut->clear();
        for (int i = 0; i < static_cast<int>(m_inline.CutSymbols.size()); ++i)
            m_cmbDeepestFirstCut->addItem(QString(QChar(m_inline.CutSymbols[i])), i);
        SelectValue(m_cmbDeepestFirstCut, m_inline.DeepestFirstCut);
        SelectValue(m_cmbMinCutDiff, m_inline.MinCutDiff);
        SelectValue(m_cmbMinPinSize, m_inline.MinPinSize);
        SelectValue(m_cmbMaxAdjDiff, m_inline.MaxAdjCutDiff);
        SelectValue(m_cmbMaxAlikeCuts, m_inline.MaxAlikeCuts);
        m_updating = false;
    }

    void UpdateControlsEnabled() override
    {
        // Only the cut symbols and minimum pin size lock when settings are frozen; the other
        // combos stay enabled.
        bool open = !m_type->SettingsFrozen();
        m_edtCutSymbols->setEnabled(open);
        m_cmbMinPinSize->setEnabled(open);
    }

    void ArrangeControls() override
    {
        ArrangeRows(this,
                    {{m_lblCutSymbols, m_edtCutSymbols},
                     {m_lblDeepestFirstCut, m_cmbDeepestFirstCut},
                     {m_lblMinCutDif, m_cmbMinCutDiff},
                     {m_lblMinPinSize, m_cmbMinPinSize},
                     {m_lblMaxAdjDiff, m_cmbMaxAdjDiff},
                     {m_lblMaxAlikeAdjCuts, m_cmbMaxAlikeCuts}});
    }

private:
    TAxis_Inline& m_inline;
    QLabel* m_lblCutSymbols;
    QLineEdit* m_edtCutSymbols;
    QLabel* m_lblDeepestFirstCut;
    QComboBox* m_cmbDeepestFirstCut;
    QLabel* m_lblMinCutDif;
    QComboBox* m_cmbMinCutDiff;
    QLabel* m_lblMinPinSize;
    QComboBox* m_cmbMinPinSize;
    QLabel* m_lblMaxAdjDiff;
    QComboBox* m_cmbMaxAdjDiff;
    QLabel* m_lblMaxAlikeAdjCuts;
    QComboBox* m_cmbMaxAlikeCuts;
};

class TAxisPanel_Dimple : public TAxisPanel
{
public:
    TAxisPanel_Dimple(TSystemType_Composite& type, TAxis_Dimple& axis, QWidget* parent)
        : TAxisPanel(type, axis, parent)
        , m_dimple(axis)
    {
        m_lblCutSymbols = MakeLabel(this, "lblCutSymbols");
        m_edtCutSymbols = new QLineEdit(this);
        m_edtCutSymbols->setObjectName("edtCutSymbols");
        m_edtCutSymbols->setFixedWidth(128);
        m_lblNoCutSymbol = MakeLabel(this, "lblNoCutSymbol");
        m_edtNoCutSymbol = new QLineEdit(this);
        m_edtNoCutSymbol->setObjectName("edtNoCutSymbol");
        m_edtNoCutSymbol->setFixedWidth(32);
        connect(m_edtCutSymbols, &QLineEdit::textEdited, this, [this]() {
            Apply("CutSymbols", m_edtCutSymbols->text().toStdString());
        });
        connect(m_edtNoCutSymbol, &QLineEdit::textEdited, this, [this]() {
            std::string t = m_edtNoCutSymbol->text().toStdString();
            // An emptied box applies "*", and longer text applies only its first character.
            Apply("NoCutSymbol", t.empty() ? "*" : t.substr(0, 1));
        });
        LoadFromAxis();
    }

    void LoadFromAxis() override
    {
        m_updating = true;
        if (m_edtCutSymbols->text().toStdString() != m_dimple.CutSymbols)
            m_edtCutSymbols->setText(QString::fromStdString(m_dimple.CutSymbols));
        // The box is rewritten when it differs, except while it is both empty and focused. This
        // lets the user clear it and type a new symbol without it refilling at once.
        const QString noCut(QChar(m_dimple.NoCutSymbol));
        if (!m_edtNoCutSymbol->text().isEmpty() || !m_edtNoCutSymbol->hasFocus())
            if (m_edtNoCutSymbol->text() != noCut)
                m_edtNoCutSymbol->setText(noCut);
        m_updating = false;
    }

    void UpdateControlsEnabled() override
    {
        bool open = !m_type->SettingsFrozen();
        m_edtCutSymbols->setEnabled(open);
        m_edtNoCutSymbol->setEnabled(open);
    }

    void ArrangeControls() override
    {
        ArrangeRows(this,
                    {{m_lblCutSymbols, m_edtCutSymbols}, {m_lblNoCutSymbol, m_edtNoCutSymbol}});
    }

private:
    TAxis_Dimple& m_dimple;
    QLabel* m_lblCutSymbols;
    QLineEdit* m_edtCutSymbols;
    QLabel* m_lblNoCutSymbol;
    QLineEdit* m_edtNoCutSymbol;
};

// The static_casts depend on each factory being stored under its axis's own class name, which
// CreateAxisPanel matches against axis.Class().
void RegisterBuiltInAxisPanels()
{
    RegisterAxisPanel(TAxis_Inline::StaticClass().ClassName,
                      [](TSystemType_Composite& type, TAxis& axis, QWidget* parent) -> TAxisPanel* {
                          return new TAxisPanel_Inline(
                              type, static_cast<TAxis_Inline&>(axis), parent);
                      });
    RegisterAxisPanel(TAxis_Dimple::StaticClass().ClassName,
                      [](TSystemType_Composite& type, TAxis& axis, QWidget* parent) -> TAxisPanel* {
                          return new TAxisPanel_Dimple(
                              type, static_cast<TAxis_Dimple&>(axis), parent);
                      });
    RegisterSidePinProfilePanels();
}

} // namespace

TAxisPanel::TAxisPanel(TSystemType_Composite& type, TAxis& axis, QWidget* parent)
    : QWidget(parent)
    , m_type(&type)
    , m_axis(&axis)
{
    // One object name per axis; for example, axis "A" gives "_pnlAxis_A".
    setObjectName(QString::fromStdString("_pnlAxis_" + axis.AxisName));
    SetInnerBorder(this, 5);
}

void TAxisPanel::Apply(const std::string& setting, const std::string& value)
{
    // Re-entry guard: while one setting is being applied, signals raised by the reload and nested
    // calls return here.
    if (m_updating || !m_type)
        return;
    m_updating = true;
    std::string warning;
    // The full name joins axis and setting, for example "A.MinCutDiff". The returned warning is
    // empty when there is nothing to report.
    Guarded([&] { warning = m_type->ApplySetting(m_axis->AxisName + "." + setting, value); });
    m_updating = false;
    if (!warning.empty())
        GlobalPrompts().Warning(Translate("Warning"), Translate(warning));
    // The panel always reloads, so the controls show what the type actually holds, which can
    // differ from what was entered.
    LoadFromAxis();
}

void RegisterAxisPanel(const std::string& className, TAxisPanelFactory factory)
{
    // Registering the same class name again replaces the earlier factory.
    AxisFactories()[className] = std::move(factory);
}

TAxisPanel* CreateAxisPanel(TSystemType_Composite& type, TAxis& axis, QWidget* parent)
{
    // The built-ins are registered only when the registry is empty at this call.
    if (AxisFactories().empty())
        RegisterBuiltInAxisPanels();
    auto it = AxisFactories().find(axis.Class().ClassName);
    // Returns nullptr for an unregistered axis class. Callers keep the null in their lists and
    // skip it.
    return it == AxisFactories().end() ? nullptr : it->second(type, axis, parent);
}

TSettingsPanel_Composite::TSettingsPanel_Composite(TSystemType_Composite& type, QWidget* parent)
    : QWidget(parent)
    , m_type(&type)
{
    setObjectName("_pnlSettings_Composite");
    SetInnerBorder(this, 5);
    m_lblMasterKeyCode = MakeLabel(this, "lblMasterKeyCode");
    m_edtMasterKey = new QLineEdit(this);
    m_edtMasterKey->setObjectName("edtMasterKey");
    QFont big = m_edtMasterKey->font();
    big.setPointSize(18);
    m_edtMasterKey->setFont(big);
    // Width is the digit advance times (TotalChambers + 4), plus 12. For example, 6 chambers with
    // a 14-pixel digit give 14*10+12 = 152.
    m_edtMasterKey->setMinimumWidth(
        QFontMetrics(big).horizontalAdvance('0') * (type.TotalChambers + 4) + 12);
    m_btnRandomMK = new QPushButton(this);
    m_btnRandomMK->setObjectName("btnRandomMK");
    m_lblCylinderOrder = MakeLabel(this, "lblCylinderOrder");
    m_chamberOrder = new TChamberOrder(this);
    m_btnRandomCylinderOrder = new QPushButton(this);
    m_btnRandomCylinderOrder->setObjectName("btnRandomCylinderOrder");

    BuildAxisPanels();

    connect(m_edtMasterKey, &QLineEdit::textChanged, this, [this]() { MasterKeyEdited(); });
    connect(m_btnRandomMK, &QPushButton::clicked, this, [this]() {
        // The random-key button does nothing when settings are frozen; the chamber-order button
        // below has no such check.
        if (!m_type || Frozen())
            return;
        Guarded([this] { m_type->RandomizeMasterKey(); });
        ShowMasterKey();
    });
    connect(m_btnRandomCylinderOrder, &QPushButton::clicked, this, [this]() {
        if (!m_type)
            return;
        m_type->RandomizeChamberOrder();
        LoadFromType();
    });
    // m_updating is set around the write, so the type's change notice does not call LoadFromType
    // and overwrite the control being edited.
    m_chamberOrder->OnChange = [this](const std::vector<uint8_t>& order,
                                      const std::vector<uint8_t>& skips) {
        if (!m_type)
            return;
        m_updating = true;
        m_type->SetChamberOrderAndSkips(order, skips);
        m_updating = false;
    };

    // On Destroyed, m_type is cleared so every method returns early and the destructor skips
    // RemoveListener. ControlsEnabled only refreshes enabling. Any other event reloads unless this
    // panel is the one writing.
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

    // Values are loaded first, then texts translated and enabling set, and the layout is arranged
    // last.
    LoadFromType();
    TranslateTree(this);
    UpdateControlsEnabled();
    ArrangeControls();
}

TSettingsPanel_Composite::~TSettingsPanel_Composite()
{
    if (m_type)
        m_type->RemoveListener(this);
}

bool TSettingsPanel_Composite::Frozen() const
{
    return m_type && m_type->SettingsFrozen();
}

void TSettingsPanel_Composite::ShowMasterKey()
{
    if (!m_type)
        return;
    m_updating = true;
    // textChanged also fires for setText, so m_updating keeps MasterKeyEdited from treating this
    // as an edit.
    m_edtMasterKey->setText(QString::fromStdString(m_type->MasterKey));
    m_updating = false;
    SetBoxColour(m_edtMasterKey, m_type->MasterKeyValid());
}

void TSettingsPanel_Composite::MasterKeyEdited()
{
    if (m_updating || !m_type)
        return;
    // While frozen, whatever was typed is replaced by the stored key.
    if (Frozen()) {
        ShowMasterKey();
        return;
    }
    // Applied on every change; a key that breaks the rules only turns the box red.
    m_updating = true;
    bool ok = false;
    Guarded([&] { ok = m_type->SetMasterKey(m_edtMasterKey->text().toStdString()); });
    m_updating = false;
    SetBoxColour(m_edtMasterKey, ok);
    if (ok) {
        // The type can store the key in another form than was typed. If so, it is written back
        // with the cursor kept where it was.
        if (m_edtMasterKey->text().toStdString() != m_type->MasterKey) {
            int cursor = m_edtMasterKey->cursorPosition();
            m_updating = true;
            m_edtMasterKey->setText(QString::fromStdString(m_type->MasterKey));
            m_edtMasterKey->setCursorPosition(cursor);
            m_updating = false;
        }
        // A save is scheduled only for an accepted key.
        m_type->ScheduleSave();
    }
}

void TSettingsPanel_Composite::BuildAxisPanels()
{
    // deleteLater is used because this can run from the listener while a method of an old axis
    // panel, such as Apply, is still on the stack.
    for (QLabel* l : m_axisCaptions)
        l->deleteLater();
    for (TAxisPanel* p : m_axisPanels)
        if (p)
            p->deleteLater();
    m_axisCaptions.clear();
    m_axisPanels.clear();
    m_axes.clear();
    // The caption and panel are pushed even when the panel is null, so the three vectors stay
    // index-aligned.
    for (const auto& axis : m_type->Axes) {
        auto* caption = new QLabel(this);
        caption->setObjectName(QString::fromStdString("_lblAxis_" + axis->AxisName));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        // Shown explicitly, since widgets created under an already visible parent stay hidden
        // until shown.
        caption->show();
        m_axisCaptions.push_back(caption);
        TAxisPanel* panel = CreateAxisPanel(*m_type, *axis, this);
        if (panel) {
            TranslateTree(panel);
            panel->show();
        }
        m_axisPanels.push_back(panel);
        m_axes.push_back(axis.get());
    }
}

void TSettingsPanel_Composite::LoadFromType()
{
    if (!m_type)
        return;
    std::vector<const TAxis*> axes;
    for (const auto& a : m_type->Axes)
        axes.push_back(a.get());
    // Comparing pointers means the panels are rebuilt only when the type's axis objects or their
    // order change.
    if (axes != m_axes) {
        BuildAxisPanels();
        UpdateControlsEnabled();
        ArrangeControls();
    }
    // A focused box keeps the typed text and only its colour follows the type.
    if (!m_edtMasterKey->hasFocus())
        ShowMasterKey();
    else
        SetBoxColour(m_edtMasterKey, m_type->MasterKeyValid());
    m_chamberOrder->SetOrder(m_type->CylinderOrder, m_type->SkipChambers);
    // The loop is bounded by both sizes. Each caption is AxisLetter(i), two spaces, then the
    // translated caption, or the raw caption when no translation exists.
    for (size_t i = 0; i < m_axisCaptions.size() && i < m_type->Axes.size(); ++i) {
        const std::string& caption = m_type->Axes[i]->Caption;
        std::string text = TranslateOrEmpty(caption);
        m_axisCaptions[i]->setText(QString::fromStdString(
            TSystemType_Composite::AxisLetter(i) + "  " + (text.empty() ? caption : text)));
        if (m_axisPanels[i])
            m_axisPanels[i]->LoadFromAxis();
    }
}

void TSettingsPanel_Composite::UpdateControlsEnabled()
{
    bool open = !Frozen();
    m_edtMasterKey->setEnabled(open);
    m_btnRandomMK->setEnabled(open);
    for (TAxisPanel* p : m_axisPanels)
        if (p)
            p->UpdateControlsEnabled();
}

void TSettingsPanel_Composite::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Text widths change with the language, so the layout is arranged again.
    if (event->type() == QEvent::LanguageChange)
        ArrangeControls();
}

void TSettingsPanel_Composite::ArrangeControls()
{
    for (TAxisPanel* p : m_axisPanels)
        if (p)
            p->ArrangeControls();
    TQtLayout grid;
    grid.AddRow({m_lblMasterKeyCode, m_edtMasterKey, m_btnRandomMK});
    grid.AddRow({m_lblCylinderOrder, m_chamberOrder, m_btnRandomCylinderOrder});
    // Each caption gets its own row; its panel goes on the next row in column 1, and a null panel
    // gets no row.
    for (size_t i = 0; i < m_axisCaptions.size(); ++i) {
        grid.AddRow({m_axisCaptions[i]});
        if (m_axisPanels[i])
            grid.AddRow({nullptr, m_axisPanels[i]});
    }
    // Spacing is applied to every direct child, including the axis captions and panels.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        SetBorderSpacingAround(w, 5);
    grid.SetColumnAlignment(TLayoutAlign::End, 0);
    grid.SetRowAlignment(TLayoutAlign::Centre, -1);
    grid.Arrange(this);
}

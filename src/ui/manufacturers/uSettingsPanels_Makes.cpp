/*
 * Builds the settings panel for several manufacturers' in-line system types by wrapping the
 * generic in-line panel. It hides some of that panel's controls by object name and adds a group of
 * controls used only by the Matrix and Condor types. The constructor chooses which parts exist,
 * once, through dynamic casts on the type; the later methods test the member pointers for null
 * instead. Edits flow from the controls to the type through ApplySetting, and LoadFromType pushes
 * the type's values back into the controls with m_updating set so that those changes are not
 * written again. A listener on the type reloads the panel on SettingsChanged and drops the type
 * pointer on Destroyed.
 */
#include "ui/manufacturers/uSettingsPanels_Makes.h"

#include "core/common/TumbralTranslate.h"
#include "core/manufacturers/uSystemType_InlineMakes.h"
#include "core/manufacturers/uSystemType_MCH_Condor.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"
#include "ui/engine/uSettingsPanel_GenericInline.h"
#include "ui/engine/uSettingsPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The Condor's progression choices: captions in the order snake/dimple/side pins words, and the
// internal orders they set.
struct TCondorChoice
{
    // The captions are translation keys, joined with " - " when the choice is added to the box.
    const char* Words[3];
    const char* Order;
};

// Each Order string is both what choosing its row applies as CylinderOrder and what LoadFromType
// matches against the type's current order to select the row again.
const TCondorChoice kCondorChoices[] = {{{"Snake", "Dimple", "Side Pins"}, "FEDCBAG"},
                                        {{"Snake", "Side Pins", "Dimple"}, "FGEDCBA"},
                                        {{"Dimple", "Side Pins", "Snake"}, "EDCBAGF"},
                                        {{"Dimple", "Snake", "Side Pins"}, "EDCBAFG"},
                                        {{"Side Pins", "Snake", "Dimple"}, "GFEDCBA"},
                                        {{"Side Pins", "Dimple", "Snake"}, "GEDCBAF"}};

QLabel* Label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

QCheckBox* Check(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(name);
    return c;
}

void Select(QComboBox* c, const QVariant& value)
{
    // A value not among the items gives index -1, which leaves the box with no current item.
    int i = c->findData(value);
    c->setCurrentIndex(i);
}

} // namespace

TSettingsPanel_Makes::TSettingsPanel_Makes(TSystemType_GenericInline& type, QWidget* parent)
    : QWidget(parent)
    , m_type(&type)
{
    setObjectName("_pnlSettings_Makes");
    // The Condor's controls are built inside the Matrix branch below, and condor tells the two
    // apart there.
    auto* matrix = dynamic_cast<TSystemType_MCH_Matrix*>(&type);
    auto* condor = dynamic_cast<TSystemType_MCH_Condor*>(&type);
    const bool is7x7 = dynamic_cast<TSystemType_7x7*>(&type) != nullptr;

    if (matrix || is7x7) {
        m_title = Label(this, matrix ? "_lblMCH_Matrix" : "_lbl7x7");
        QFont f = m_title->font();
        f.setBold(true);
        f.setPointSize(18);
        m_title->setFont(f);
        m_title->setText(QString::fromStdString(Translate(type.LongName())));
    }
    if (dynamic_cast<TSystemType_AbusVites*>(&type)) {
        m_gbBetaWarning = new QGroupBox(this);
        m_gbBetaWarning->setObjectName("gbBetaWarning");
        m_lblBetaWarning = Label(m_gbBetaWarning, "lblBetaWarning");
        m_lblBetaWarning->setWordWrap(true);
    }
    // The generic panel must exist before any Hide or MinPinSizeChoices call, since both look up
    // its children by object name.
    m_inline = new TSettingsPanel_GenericInline(type, this);

    if (matrix) {
        for (const char* name : {"lblNumberPins",
                                 "cmbNumberPins",
                                 "lblCutSymbols",
                                 "edtCutSymbols",
                                 "gbPresets",
                                 "cbxReverseBitting",
                                 "_lblPreset",
                                 "edtCylinderOrder"})
            Hide(name);
        // The Condor keeps the adjacent-difference and random order controls that the plain Matrix
        // loses. It hides only the generic order label, which reappears in its own group.
        if (!condor)
            for (const char* name :
                 {"lblMaxAdjDiff", "cmbMaxAdjDiff", "lblCylinderOrder", "btnRandomCylinderOrder"})
                Hide(name);
        else
            Hide("lblCylinderOrder"); // shown again beside the Condor's own order box
        // Both Matrix and Condor offer minimum pin sizes of 1, 2 and 3 instead of the generic
        // choices.
        MinPinSizeChoices({{"1", 1}, {"2", 2}, {"3", 3}});

        m_gbOwn = new QGroupBox(this);
        m_gbOwn->setObjectName("_gbMCH");
        QWidget* g = m_gbOwn;
        m_lblSnakeLimit = Label(g, "lblSnakeLimit");
        m_cmbSnakeLimit = new QComboBox(g);
        m_cmbSnakeLimit->setObjectName("cmbSnakeLimit");
        // The first entry stores 0 for unlimited, and the others store their own number.
        // ApplySetting receives the stored value as text, such as "20".
        m_cmbSnakeLimit->addItem(QString::fromStdString(Translate("unlimited")), 0);
        for (int v : {10, 20, 30, 40})
            m_cmbSnakeLimit->addItem(QString::number(v), v);
        m_lblProgressionOrder = Label(g, "lblProgressionOrder");
        m_cmbProgressionOrder = new QComboBox(g);
        m_cmbProgressionOrder->setObjectName("cmbProgressionOrder");
        // Translates each key and joins them, so {"Dimple", "Snake"} becomes the two translated
        // words with " - " between them.
        auto words = [](std::initializer_list<const char*> list) {
            std::string text;
            for (const char* w : list)
                text += (text.empty() ? "" : " - ") + Translate(w);
            return QString::fromStdString(text);
        };
        if (condor) {
            // The first Condor entry stores an empty string. Choosing it applies nothing, and
            // LoadFromType selects it when the type's order matches none of the six presets.
            m_cmbProgressionOrder->addItem(QString::fromStdString(Translate("Custom")), QString());
            for (const auto& c : kCondorChoices)
                m_cmbProgressionOrder->addItem(words({c.Words[0], c.Words[1], c.Words[2]}),
                                               QString(c.Order));
            m_lblCylinderOrder = Label(g, "lblCylinderOrder");
            m_edtCylinderOrder = new QLineEdit(g);
            m_edtCylinderOrder->setObjectName("edtCylinderOrderDisplay");
            // Wide enough for ten zero digits plus 12 pixels; with a 7-pixel digit that gives 82
            // pixels.
            m_edtCylinderOrder->setFixedWidth(
                QFontMetrics(font()).horizontalAdvance(QString(10, '0')) + 12);
            // The typed order is applied when editing finishes rather than on each keystroke.
            connect(m_edtCylinderOrder, &QLineEdit::editingFinished, this, [this] {
                CondorOrderEdited();
            });
            m_cbxDontProgressSide = Check(g, "cbxDontProgressSide");
            connect(m_cbxDontProgressSide, &QCheckBox::toggled, this, [this](bool on) {
                if (!m_updating)
                    m_type->ApplySetting("DontProgressSide", on ? "yes" : "no");
            });
        } else {
            // The plain Matrix stores 0 or 1, applied as the ProgressionOrder setting in text
            // form.
            m_cmbProgressionOrder->addItem(words({"Dimple", "Snake"}), 0);
            m_cmbProgressionOrder->addItem(words({"Snake", "Dimple"}), 1);
        }
        m_cbxDontProgressSnake = Check(g, "cbxDontProgressSnake");
        m_cbxNoOneBottomPin = Check(g, "cbxNoOneBottomPin");
        for (QComboBox* c : {m_cmbSnakeLimit, m_cmbProgressionOrder}) {
            // The box is at least seven digits plus 30 pixels wide; with 7-pixel digits that gives
            // 79.
            c->setMinimumWidth(QFontMetrics(c->font()).horizontalAdvance("0000000") + 30);
            // The progression words are longer than the box's first width.
            c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        }
        connect(m_cmbSnakeLimit, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
            if (!m_updating && m_cmbSnakeLimit->currentIndex() >= 0)
                m_type->ApplySetting("SnakeLimit",
                                     m_cmbSnakeLimit->currentData().toString().toStdString());
        });
        connect(m_cmbProgressionOrder,
                QOverload<int>::of(&QComboBox::currentIndexChanged),
                this,
                [this, condor] {
                    // Index -1 comes from Select, not from a user choice, and is ignored.
                    if (m_updating || m_cmbProgressionOrder->currentIndex() < 0)
                        return;
                    QVariant v = m_cmbProgressionOrder->currentData();
                    // For the Condor, an empty value (the custom entry) applies nothing. The
                    // reload that follows makes the box and the order field agree with the order
                    // the type now holds.
                    if (!condor)
                        m_type->ApplySetting("ProgressionOrder", v.toString().toStdString());
                    else if (!v.toString().isEmpty())
                        m_type->ApplySetting("CylinderOrder", v.toString().toStdString());
                    LoadFromType();
                });
        connect(m_cbxDontProgressSnake, &QCheckBox::toggled, this, [this](bool on) {
            if (!m_updating)
                m_type->ApplySetting("DontProgressSnake", on ? "yes" : "no");
        });
        connect(m_cbxNoOneBottomPin, &QCheckBox::toggled, this, [this](bool on) {
            if (!m_updating)
                m_type->ApplySetting("NoOneBottomPin", on ? "yes" : "no");
        });
    }
    if (is7x7) {
        Hide("gbPresets");
        MinPinSizeChoices({{"#2", 2}, {"#3", 3}});
        m_inline->OneColumn = true;
    }
    if (dynamic_cast<TSystemType_MotturaC28*>(&type))
        Hide("cbxReverseBitting");

    // Destroyed clears m_type, so the destructor skips RemoveListener and LoadFromType and
    // CondorOrderEdited return early. A SettingsChanged raised while LoadFromType is filling the
    // controls is ignored, so the reload does not re-enter itself.
    type.AddListener(this, [this](TSystemTypeEvent e) {
        if (e == TSystemTypeEvent::Destroyed)
            m_type = nullptr;
        else if (e == TSystemTypeEvent::SettingsChanged && !m_updating)
            LoadFromType();
    });
    // Translation runs once every control exists. The title is then set again so that it shows the
    // type's long name.
    TranslateTree(this);
    if (m_title)
        m_title->setText(QString::fromStdString(Translate(type.LongName())));
    LoadFromType();
    ArrangeControls();
}

TSettingsPanel_Makes::~TSettingsPanel_Makes()
{
    // m_type is null once the type has reported Destroyed, and then there is nothing to detach
    // from.
    if (m_type)
        m_type->RemoveListener(this);
}

void TSettingsPanel_Makes::Hide(const char* name)
{
    // A name not found under the generic panel is ignored. A widget that is found is both hidden
    // and fixed at zero size.
    if (QWidget* w = m_inline->findChild<QWidget*>(name)) {
        w->setVisible(false);
        w->setFixedSize(0, 0);
    }
}

void TSettingsPanel_Makes::MinPinSizeChoices(const std::vector<std::pair<QString, int>>& choices)
{
    // A generic panel without a minimum pin size box is left unchanged.
    auto* c = m_inline->findChild<QComboBox*>("cmbMinPinSize");
    if (!c)
        return;
    // The blocker keeps the clear and the refill from emitting index changes. Adding to the
    // emptied box makes its first choice current, so the generic panel then reloads from the type.
    QSignalBlocker block(c);
    c->clear();
    for (const auto& [caption, value] : choices)
        c->addItem(caption, value);
    m_inline->LoadFromType();
}

void TSettingsPanel_Makes::CondorOrderEdited()
{
    if (!m_type || m_updating)
        return;
    // The Condor type converts the upper-cased text from display form to its stored order before
    // the order is applied. The reload then shows the order in display form again.
    m_type->ApplySetting("CylinderOrder",
                         TSystemType_MCH_Condor::OrderFromDisplay(
                             m_edtCylinderOrder->text().toUpper().toStdString()));
    LoadFromType();
}

void TSettingsPanel_Makes::LoadFromType()
{
    if (!m_type)
        return;
    // While this flag is set, each handler in the panel returns without writing, so filling the
    // controls here does not write the same values back to the type.
    m_updating = true;
    if (auto* matrix = dynamic_cast<TSystemType_MCH_Matrix*>(m_type)) {
        Select(m_cmbSnakeLimit, matrix->SnakeLimit);
        // A snake limit not in the list, such as 25, finds no item and falls back to index 0,
        // unlimited.
        if (m_cmbSnakeLimit->currentIndex() < 0)
            m_cmbSnakeLimit->setCurrentIndex(0);
        m_cbxDontProgressSnake->setChecked(matrix->DontProgressSnake);
        m_cbxNoOneBottomPin->setChecked(matrix->NoOneBottomPin);
        if (auto* condor = dynamic_cast<TSystemType_MCH_Condor*>(m_type)) {
            QString order = QString::fromStdString(condor->CylinderOrderText());
            int i = m_cmbProgressionOrder->findData(order);
            // An order that matches no preset shows the custom entry at index 0.
            m_cmbProgressionOrder->setCurrentIndex(i < 0 ? 0 : i);
            // The field keeps its text while it has focus, so a reload triggered by another change
            // does not discard what the user is typing.
            if (!m_edtCylinderOrder->hasFocus())
                m_edtCylinderOrder->setText(QString::fromStdString(
                    TSystemType_MCH_Condor::OrderToDisplay(condor->CylinderOrderText())));
            m_cbxDontProgressSide->setChecked(condor->DontProgressSide);
        } else {
            Select(m_cmbProgressionOrder, matrix->ProgressionOrder);
        }
    }
    m_updating = false;
}

void TSettingsPanel_Makes::ArrangeControls()
{
    if (m_gbOwn) {
        TQtLayout grid;
        grid.AddRow({m_lblSnakeLimit, m_cmbSnakeLimit});
        grid.AddRow({m_lblProgressionOrder, m_cmbProgressionOrder});
        if (m_edtCylinderOrder)
            grid.AddRow({m_lblCylinderOrder, m_edtCylinderOrder});
        grid.AddRow({nullptr, m_cbxDontProgressSnake});
        if (m_cbxDontProgressSide)
            grid.AddRow({nullptr, m_cbxDontProgressSide});
        grid.AddRow({nullptr, m_cbxNoOneBottomPin});
        // Every direct child of the group gets 5 pixels of spacing, including the Condor's extra
        // controls when they exist.
        for (QWidget* w : m_gbOwn->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            SetBorderSpacingAround(w, 5);
        grid.SetColumnAlignment(TLayoutAlign::End, 0);
        grid.SetRowAlignment(TLayoutAlign::Centre, -1);
        grid.Arrange(m_gbOwn);
    }
    if (m_gbBetaWarning) {
        // The label is fixed at sixty digit widths so the wrapped warning has a set line length; a
        // 7-pixel digit gives 420 pixels.
        m_lblBetaWarning->setFixedWidth(QFontMetrics(font()).horizontalAdvance('0') * 60);
        TQtLayout grid;
        grid.AddRow({m_lblBetaWarning});
        SetBorderSpacingAround(m_lblBetaWarning, 5);
        grid.Arrange(m_gbBetaWarning);
    }
    // The generic panel is arranged and resized first, so its size is final before it becomes a
    // row of the outer grid.
    m_inline->ArrangeControls();
    m_inline->adjustSize();
    TQtLayout grid;
    if (m_title)
        grid.AddRow({m_title});
    if (m_gbBetaWarning)
        grid.AddRow({m_gbBetaWarning});
    grid.AddRow({m_inline});
    if (m_gbOwn)
        grid.AddRow({m_gbOwn});
    grid.SetMargins(5, 5);
    grid.Arrange(this);
}

void TSettingsPanel_Makes::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void TSettingsPanel_Makes::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Captions change length with the language, so the layout is rebuilt after the base handling.
    if (event->type() == QEvent::LanguageChange)
        ArrangeControls();
}

void RegisterMakesSettingsPanels()
{
    // All five type classes get the same factory, and the panel constructor's casts then pick the
    // parts for the specific type.
    for (const TSystemTypeClass* cls : {&TSystemType_MCH_Matrix::StaticClass(),
                                        &TSystemType_MCH_Condor::StaticClass(),
                                        &TSystemType_7x7::StaticClass(),
                                        &TSystemType_AbusVites::StaticClass(),
                                        &TSystemType_MotturaC28::StaticClass()})
        RegisterSettingsPanel(cls->ClassName, [](TSystemType& type, QWidget* parent) -> QWidget* {
            return new TSettingsPanel_Makes(static_cast<TSystemType_GenericInline&>(type), parent);
        });
}

/*
 * Lists the stored presets, shows the settings of the selected one, deletes presets and saves the
 * open project's system-type settings as a new one. Each list item carries its preset id in
 * Qt::UserRole, and the details, delete and refresh code all read the id from there. FillList
 * rebuilds the list and sets the current row, which leads through SelectionChanged to RefreshView,
 * so the label and the button states always follow the list. Translated short names of the
 * system-type classes are cached in m_shortNames for the details text.
 */
#include "ui/engine/ufrmPresets.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uPrompts.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <stdexcept>

TfrmPresets::TfrmPresets(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmPresets");
    // The fixed width and the 300-pixel minimum height are the floors ArrangeControls builds its
    // geometry and minimum size on.
    m_lst = new QListWidget(this);
    m_lst->setObjectName("lst");
    m_lst->setFixedWidth(216);
    m_lst->setMinimumHeight(300);
    m_gbPresetDetails = new QGroupBox(this);
    m_gbPresetDetails->setObjectName("gbPresetDetails");
    m_gbPresetDetails->setMinimumWidth(280);
    m_lblData = new QLabel(m_gbPresetDetails);
    m_lblData->setObjectName("_lblData");
    m_lblData->setTextFormat(Qt::PlainText);
    m_lblData->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblData->setWordWrap(true);
    m_pnlControl = new QWidget(this);
    m_pnlControl->setObjectName("_pnlControl");
    m_btnDelete = new QPushButton(m_pnlControl);
    m_btnDelete->setObjectName("btnDelete");
    m_btnInsert = new QPushButton(m_pnlControl);
    m_btnInsert->setObjectName("btnInsert");
    m_btnClose = new QPushButton(m_pnlControl);
    m_btnClose->setObjectName("btnClose");
    // Without auto-default, Enter does not press whichever of these buttons has focus.
    for (QPushButton* b : {m_btnDelete, m_btnInsert, m_btnClose})
        b->setAutoDefault(false);

    // The row number is ignored; SelectionChanged reads the current item itself, so clear() and
    // setCurrentRow() both refresh the details.
    connect(m_lst, &QListWidget::currentRowChanged, this, [this]() { SelectionChanged(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this]() { DeleteSelected(); });
    connect(m_btnInsert, &QPushButton::clicked, this, [this]() { InsertFromProject(); });
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 400);
    InitializeForm();
}

bool TfrmPresets::event(QEvent* e)
{
    // Only the first activation rebuilds the short-name cache and fills the list; later
    // activations leave both as they are.
    if (e->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        for (int i = 0; i < SystemTypeClassCount(); ++i) {
            const TSystemTypeClass* cls = GetSystemTypeClass(i);
            m_shortNames[cls->Identifier] = Translate(cls->ShortName());
        }
        FillList();
    }
    return TfrmTumbralBase::event(e);
}

void TfrmPresets::FillList(const std::string& select)
{
    // Fills the cache when the list is filled before the window was ever activated.
    if (m_shortNames.empty()) {
        for (int i = 0; i < SystemTypeClassCount(); ++i) {
            const TSystemTypeClass* cls = GetSystemTypeClass(i);
            m_shortNames[cls->Identifier] = Translate(cls->ShortName());
        }
    }
    m_lst->clear();
    // Row 0 is chosen when select is empty or matches no name; with duplicate names the last match
    // wins, since the loop never stops early.
    int selectRow = 0;
    for (const auto& [name, id] : Global().PresetItems()) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), m_lst);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
        if (!select.empty() && name == select)
            selectRow = m_lst->count() - 1;
    }
    if (m_lst->count() > 0)
        m_lst->setCurrentRow(selectRow);
    // Called directly because an empty list sets no row and may emit no signal; the label is then
    // cleared and the buttons updated.
    SelectionChanged();
}

std::string TfrmPresets::DetailsText() const
{
    return m_lblData->text().toStdString();
}

void TfrmPresets::SelectionChanged()
{
    QListWidgetItem* item = m_lst->currentItem();
    RPreset preset;
    // A missing item or a failed lookup clears the label. A type whose class is not registered is
    // shown by its raw identifier.
    if (item && Global().GetPreset(item->data(Qt::UserRole).toLongLong(), preset)) {
        auto it = m_shortNames.find(preset.Identifier);
        std::string shortName = it != m_shortNames.end() ? it->second : preset.Identifier;
        std::string text =
            PresetDetailsText(preset, shortName, [](const std::string& c) { return Translate(c); });
        // Qt shows plain line breaks.
        std::string plain;
        // For example "A\r\nB" becomes "A\nB", giving one break instead of two.
        for (char c : text)
            if (c != '\r')
                plain += c;
        m_lblData->setText(QString::fromStdString(plain));
    } else {
        m_lblData->clear();
    }
    RefreshView();
}

void TfrmPresets::RefreshView()
{
    QListWidgetItem* item = m_lst->currentItem();
    m_btnInsert->setEnabled(Global().ProjectFile().IsOpen());
    // Ids below 1 cannot be deleted; DeleteSelected checks this again, since it is public and may
    // be called with the button disabled.
    m_btnDelete->setEnabled(item && item->data(Qt::UserRole).toLongLong() > 0);
}

void TfrmPresets::DeleteSelected()
{
    QListWidgetItem* item = m_lst->currentItem();
    if (!item || item->data(Qt::UserRole).toLongLong() < 1)
        return;
    Global().DeletePreset(item->data(Qt::UserRole).toLongLong());
    // Refilled with no name, so the first entry becomes current.
    FillList();
}

void TfrmPresets::InsertFromProject()
{
    TTumbralFile& file = Global().ProjectFile();
    if (!file.IsOpen() || !file.GetSystemType())
        return;
    std::string name;
    // Cancelling the prompt or entering an empty name leaves everything unchanged.
    if (!GlobalPrompts().InputText(
            Translate("SavePreset_Title"), Translate("SavePreset_Prompt"), name)
        || name.empty())
        return;
    RPreset preset = file.GetSystemType()->GetPresetRecord();
    preset.Name = name;
    // A false return becomes an exception, and the list is not refilled.
    if (!Global().InsertPreset(preset))
        throw std::runtime_error("Failed to insert preset");
    // Selects the new preset by name.
    FillList(name);
}

void TfrmPresets::ArrangeControls()
{
    {
        // The button panel is arranged first, so its height is known when the rows are placed.
        TQtLayout grid;
        grid.AddRow({m_btnDelete, m_btnInsert, m_btnClose});
        for (QPushButton* b : {m_btnDelete, m_btnInsert, m_btnClose})
            SetBorderSpacingAround(b, 5);
        grid.Arrange(m_pnlControl);
    }
    int margin = 5;
    // Example: width 560 with the 216-pixel list and 5-pixel margins gives 560 − 216 − 15 = 329;
    // it never drops below 280.
    int detailsWidth = std::max(280, width() - m_lst->width() - 3 * margin);
    int bottom = height() - m_pnlControl->height() - margin;
    // Example: height 400 and a 35-pixel panel give bottom 360 and a list height of 350, with 300
    // as the minimum.
    m_lst->setGeometry(margin, margin, m_lst->width(), std::max(300, bottom - 2 * margin));
    m_gbPresetDetails->setGeometry(
        m_lst->width() + 2 * margin, margin, detailsWidth, m_lst->height());
    QRect inner = m_gbPresetDetails->contentsRect();
    m_lblData->setGeometry(inner.adjusted(5, 5, -5, -5));
    // Delete on the left, Insert in the centre, Close on the right.
    int panelWidth = width() - 2 * margin;
    m_pnlControl->setGeometry(
        margin, m_lst->y() + m_lst->height() + margin, panelWidth, m_pnlControl->height());
    m_btnDelete->move(5, m_btnDelete->y());
    // Example: a panel width of 550 and an 80-pixel button put Insert at x = 275 − 40 = 235.
    m_btnInsert->move(panelWidth / 2 - m_btnInsert->width() / 2, m_btnInsert->y());
    m_btnClose->move(panelWidth - m_btnClose->width() - 5, m_btnClose->y());
    // Equals the floors used above: list + 280 wide and 300 + panel high, plus three margins each.
    setMinimumSize(m_lst->width() + 280 + 3 * margin, 300 + m_pnlControl->height() + 3 * margin);
}

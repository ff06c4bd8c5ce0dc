/*
 * A dialog that picks a system-type preset and recreates the open project with it. The constructor
 * fills a combo from the preset list, puts a placeholder at index 0 and preselects the entry whose
 * text matches the stored LastSystemType setting. RefreshView enables OK only when a real preset
 * is selected. accept runs the recreation, stores the chosen name and closes only if both steps
 * completed. ArrangeControls lays out the widgets and re-translates the placeholder.
 */
#include "ui/engine/uFrmRecreateAs.h"

#include "core/manufacturers/uRecreateAs.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/common/uTranslateWidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

// Width of the group box; the combo inside is set 30 narrower, so 370.
constexpr int kBoxWidth = 400;

} // namespace

TfrmRecreateAs::TfrmRecreateAs(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmRecreateAs");
    gbSystemType = new QGroupBox(this);
    gbSystemType->setObjectName("gbSystemType");
    gbSystemType->setFixedWidth(kBoxWidth);
    cmbSystemType = new QComboBox(gbSystemType);
    cmbSystemType->setObjectName("cmbSystemType");
    cmbSystemType->setFixedWidth(kBoxWidth - 30);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    // OK goes through the overridden accept, so the recreation runs before the dialog closes;
    // Cancel closes directly through QDialog::reject.
    connect(btnOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every selection change reruns RefreshView, so OK stays disabled while the placeholder at
    // index 0 is current.
    connect(cmbSystemType, &QComboBox::currentIndexChanged, this, [this] { RefreshView(); });
    FillSystemTypes();
    InitializeForm();
}

void TfrmRecreateAs::FillSystemTypes()
{
    std::vector<std::pair<std::string, int64_t>> items;
    // The presets are loaded inside Guarded. If that call does not complete, items stays empty and
    // the list holds only the placeholder.
    Guarded([&] { items = SystemTypePresetEntries(); });
    const QString last = QString::fromStdString(Global().GetSetting("LastSystemType"));
    cmbSystemType->clear();
    // The placeholder carries a null QVariant and means "nothing chosen". RefreshView and accept
    // treat any index <= 0 that way.
    cmbSystemType->addItem(Tr("SelectASystemType"), QVariant());
    int selected = 0;
    for (const auto& [name, id] : items) {
        const QString text = QString::fromStdString(name);
        cmbSystemType->addItem(text, QVariant::fromValue<qlonglong>(id));
        // Only the first item whose text equals the stored name is chosen. With an empty setting
        // or no match, selected stays 0. Example: stored "B" with presets A, B selects combo index
        // 2.
        if (selected == 0 && !last.isEmpty() && text == last)
            selected = cmbSystemType->count() - 1;
    }
    // Adding the placeholder to the empty combo already made index 0 current, and that signal ran
    // RefreshView. A match moves the index and runs it again.
    cmbSystemType->setCurrentIndex(selected);
}

void TfrmRecreateAs::RefreshView()
{
    btnOk->setEnabled(cmbSystemType->currentIndex() > 0);
}

void TfrmRecreateAs::accept()
{
    const int index = cmbSystemType->currentIndex();
    if (index <= 0)
        return;
    const int64_t presetId = cmbSystemType->currentData().toLongLong();
    // The display text, not the id, is what gets stored and later matched by FillSystemTypes.
    const std::string entry = cmbSystemType->currentText().toStdString();
    bool done = false;
    // The setting is written only after RecreateProject returns. If the block stops early, done
    // stays false and the dialog stays open.
    Guarded([&] {
        RecreateProject(Global().ProjectFile(), presetId);
        Global().SetSetting("LastSystemType", entry);
        done = true;
    });
    if (done)
        TfrmTumbralBase::accept();
}

void TfrmRecreateAs::ArrangeControls()
{
    // The placeholder text is set only when the list is filled, so it is re-translated here on
    // each arrange.
    cmbSystemType->setItemText(0, Tr("SelectASystemType"));
    SetInnerBorder(gbSystemType, 8);
    TQtLayout box;
    box.SetMargins(8, 8);
    box.AddRow({cmbSystemType});
    box.Arrange(gbSystemType);

    TQtLayout form;
    form.SetMargins(5, 5);
    form.AddRow({gbSystemType});
    form.AddRow({btnOk, btnCancel});
    for (QWidget* w : {static_cast<QWidget*>(gbSystemType),
                       static_cast<QWidget*>(btnOk),
                       static_cast<QWidget*>(btnCancel)})
        SetBorderSpacingAround(w, 5);
    form.Arrange(this);
}

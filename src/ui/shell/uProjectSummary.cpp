/*
 * Shows the open project as caption and value rows under a large title. RefreshView sets every
 * caption and value, re-reading the project file each time. The constructor calls it once to fill
 * the labels.
 */
#include "shell/uProjectSummary.h"

#include "common/uTranslateWidgets.h"
#include "common/uTumbralException.h"
#include "engine/uSystemType.h"
#include "shell/TumbralTranslate.h"
#include "shell/uGlobal.h"
#include "storage/uTumbralFile.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TProjectSummary::TProjectSummary(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("_ProjectSummary");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    m_title = new QLabel(this);
    QFont big = m_title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_title->setFont(big);
    outer->addWidget(m_title);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(16);
    // Each value label is named with an underscore and the field, for example "_KeyCount". Its
    // text can be selected with the mouse.
    auto add = [&](QLabel*& caption, QLabel*& value, const char* name) {
        caption = new QLabel(this);
        value = new QLabel(this);
        value->setObjectName(QString("_") + name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, value);
    };
    add(m_numberCaption, m_number, "SystemNumber");
    add(m_nameCaption, m_name, "SystemName");
    add(m_keysCaption, m_keys, "KeyCount");
    add(m_locksCaption, m_locks, "LockCount");
    add(m_typeCaption, m_type, "SystemType");
    add(m_codedCaption, m_coded, "CodedKeys");
    outer->addLayout(form);
    outer->addStretch(1);
    RefreshView();
}

void TProjectSummary::RefreshView()
{
    // Captions are set again on every refresh, so a change of language shows here too.
    m_title->setText(Tr("ProjectSummary.Title"));
    m_numberCaption->setText(Tr("ProjectSummary.SystemNumber"));
    m_nameCaption->setText(Tr("ProjectSummary.SystemName"));
    m_keysCaption->setText(Tr("ProjectSummary.Keys"));
    m_locksCaption->setText(Tr("ProjectSummary.Locks"));
    m_typeCaption->setText(Tr("ProjectSummary.SystemType"));
    m_codedCaption->setText(Tr("ProjectSummary.CodedKeys"));
    TTumbralFile& file = Global().ProjectFile();
    // With no project open, the values are cleared and the captions stay.
    if (!file.IsOpen()) {
        for (QLabel* l : {m_number, m_name, m_keys, m_locks, m_type, m_coded})
            l->clear();
        return;
    }
    // An empty system number or name shows the NotSet phrase instead of a blank.
    auto orNotSet = [](const std::string& text) {
        return text.empty() ? Tr("ProjectSummary.NotSet") : QString::fromStdString(text);
    };
    m_number->setText(orNotSet(file.GetInfo("SystemNumber")));
    m_name->setText(orNotSet(file.GetInfo("SystemName")));
    m_keys->setText(QString::number(file.KeyCount()));
    m_locks->setText(QString::number(file.LockCount()));
    TSystemType* type = file.GetSystemType();
    // The class gives the phrase code of its name.
    m_type->setText(type ? TrS(type->LongName()) : QString());
    // A key counts as coded when its cuts are not empty. For example, 12 keys of which 9 have cuts
    // fill the CodedOf phrase with 9 and 12.
    int coded = 0;
    for (int i = 0; i < file.KeyCount(); ++i)
        if (!file.KeyAt(i)->key_cuts.empty())
            ++coded;
    m_coded->setText(QString::fromStdString(
        TumbralFormat(Translate("ProjectSummary.CodedOf"),
                      {std::to_string(coded), std::to_string(file.KeyCount())})));
}

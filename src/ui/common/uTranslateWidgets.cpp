/*
 * Sets the captions, hints and titles of Qt objects from phrase codes built from their object
 * names. TranslateTree walks an object tree depth-first, translating the children before their
 * owner, and TranslateComponent picks which text to set by the kind of object. PhraseCode first
 * tries a code qualified by the name of the nearest program form, then falls back to the shared
 * code. Toolkit dialogs that are not program forms get only their own title by name; their inner
 * widgets are left as they are.
 */
#include "ui/common/uTranslateWidgets.h"

#include "core/common/TumbralTranslate.h"
#include "ui/common/ufrmTumbralBase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

namespace {

QString TranslateName(const std::string& code)
{
    return QString::fromStdString(Translate(code));
}

// The phrase of a component: its form's own ("pgHardware.btnInsert.Caption") when the form has
// one, for names that mean other things on other forms; otherwise the shared one.
std::string PhraseCode(const QObject* component, const std::string& name, const char* suffix)
{
    // Only the nearest TfrmTumbralBase ancestor is tried; the break stops the search there. For
    // btnInsert on form pgHardware, "pgHardware.btnInsert.Caption" is used if it has a
    // translation, otherwise "btnInsert.Caption".
    for (const QObject* p = component->parent(); p; p = p->parent()) {
        if (!qobject_cast<const TfrmTumbralBase*>(p))
            continue;
        const std::string own = p->objectName().toStdString() + "." + name + suffix;
        if (!p->objectName().isEmpty() && !TranslateOrEmpty(own).empty())
            return own;
        break;
    }
    return name + suffix;
}

} // namespace

QString Tr(const char* code)
{
    return QString::fromStdString(Translate(code));
}

QString TrS(const std::string& code)
{
    return QString::fromStdString(Translate(code));
}

void TranslateComponent(QObject* component)
{
    if (!component)
        return;
    std::string name = component->objectName().toStdString();
    // A leading "_" marks widgets whose text the code sets itself, such as a number or a caption.
    if (name.empty() || name[0] == '_')
        return;
    // Actions are not widgets, so they are handled before the widget cast further down.
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(TranslateName(PhraseCode(component, name, ".Caption")));
        QString hint =
            QString::fromStdString(TranslateOrEmpty(PhraseCode(component, name, ".Hint")));
        // With no hint, the tooltip is the caption with its mnemonic markers dropped: "&Save"
        // gives "Save".
        QString tip = hint.isEmpty() ? action->text().remove('&') : hint;
        // The tooltip names the shortcut too ("Save the changes (Ctrl+S)"); menus show it anyway.
        if (!action->shortcut().isEmpty())
            tip += " (" + action->shortcut().toString(QKeySequence::NativeText) + ")";
        action->setToolTip(tip);
        // The status tip is set even when the hint is empty, which clears any previous one.
        action->setStatusTip(hint);
        return;
    }
    // These controls hold user data; setting a caption on them would overwrite it.
    if (qobject_cast<QLineEdit*>(component) || qobject_cast<QComboBox*>(component)
        || qobject_cast<QAbstractItemView*>(component) || qobject_cast<QAbstractSpinBox*>(component)
        || qobject_cast<QTextEdit*>(component) || qobject_cast<QPlainTextEdit*>(component))
        return;
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        menu->setTitle(TranslateName(PhraseCode(component, name, ".Caption")));
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(component)) {
        // File dialogs use only the shared ".Title" code, with no form-qualified lookup.
        dialog->setWindowTitle(TranslateName(name + ".Title"));
        return;
    }
    auto* widget = qobject_cast<QWidget*>(component);
    if (!widget)
        return;
    // Such a button takes its text from its action, which is translated as an object of its own.
    if (auto* tool = qobject_cast<QToolButton*>(widget); tool && tool->defaultAction())
        return;
    // The hint is read once here but applied only to the captioned kinds below; any other widget
    // returns before reaching it.
    QString hint = QString::fromStdString(TranslateOrEmpty(PhraseCode(component, name, ".Hint")));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(TranslateName(PhraseCode(component, name, ".Caption")));
        // Plain text, so markup characters in a phrase show as written.
        label->setTextFormat(Qt::PlainText);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(TranslateName(PhraseCode(component, name, ".Caption")));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(TranslateName(PhraseCode(component, name, ".Caption")));
    } else if (widget->isWindow()) {
        widget->setWindowTitle(TranslateName(PhraseCode(component, name, ".Caption")));
    } else {
        return;
    }
    // An empty hint leaves any tooltip the widget already has.
    if (!hint.isEmpty())
        widget->setToolTip(hint);
}

namespace {

// The toolkit's own dialogs (file dialogs, message boxes) name their inner widgets themselves;
// only the program's forms are translated by component name.
bool IsForeignDialog(const QObject* object)
{
    return qobject_cast<const QDialog*>(object) && !qobject_cast<const TfrmTumbralBase*>(object);
}

} // namespace

void TranslateTree(QObject* component)
{
    if (!component)
        return;
    // Of a toolkit dialog only the title is ours.
    if (!IsForeignDialog(component)) {
        // Children come first and the component last, so a form's own caption is set after
        // everything it owns.
        for (QObject* child : component->children())
            if (!IsForeignDialog(child))
                TranslateTree(child);
    }
    TranslateComponent(component);
}

void TranslateApplication()
{
    // Top-level toolkit dialogs are skipped entirely, including their titles.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!IsForeignDialog(w))
            TranslateTree(w);
}

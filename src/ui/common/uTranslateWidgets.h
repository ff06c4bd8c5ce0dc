#pragma once

class QObject;

// Sets the texts of one component from the phrases named after it (objectName + ".Caption",
// ".Hint", ".Title"). Names that are empty or begin with "_" are left alone, as are edit boxes,
// drop-down lists, grids and list boxes, and buttons that show an action. A phrase of the
// component's form ("pgHardware.btnInsert.Caption", by the form's name) comes before the shared
// one, for names that mean other things on other forms.
void TranslateComponent(QObject* component);
// Every owned component first (recursively), then the component itself.
void TranslateTree(QObject* component);
// Every top-level window of the application.
void TranslateApplication();

// Translation of a phrase code as a QString.
#include <QString>

#include <string>
QString Tr(const char* code);
QString TrS(const std::string& code);

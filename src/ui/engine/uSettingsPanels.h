#pragma once

#include <functional>
#include <string>

class QWidget;
class TSystemType;

// Settings panels of the system types. A panel edits its type through the type's operations,
// ends every change with ScheduleSave, and follows the type's events (values, enabled state).
// The panel is owned by its Qt parent; it detaches itself when the type goes away.

using TSettingsPanelFactory = std::function<QWidget*(TSystemType& type, QWidget* parent)>;

// Registers the panel of a system type class (by class name, e.g. "TSystemType_GenericInline").
void RegisterSettingsPanel(const std::string& className, TSettingsPanelFactory factory);
// Registers the panels of the built-in types (called once at start).
void RegisterBuiltInSettingsPanels();
// Makes the settings panel of a type (falling back along nothing: null when no panel is known).
QWidget* CreateSettingsPanel(TSystemType& type, QWidget* parent);

/*
 * Maps system type class names to the factories that build their settings panels. The registry is
 * a function-local static map. CreateSettingsPanel adds the built-in panels only if it finds the
 * map empty, so anything registered earlier prevents that. It then looks up the type's exact class
 * name and returns null when none matches. Registering a name again replaces its earlier factory.
 */
#include "ui/engine/uSettingsPanels.h"

#include "core/engine/composite/uSystemType_Custom.h"
#include "core/engine/ic/uSystemType_GenericIC.h"
#include "core/engine/uSystemType.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "ui/engine/uSettingsPanel_Composite.h"
#include "ui/engine/uSettingsPanel_GenericIC.h"
#include "ui/engine/uSettingsPanel_GenericInline.h"
#include "ui/manufacturers/uSettingsPanels_Makes.h"

#include <map>

namespace {

std::map<std::string, TSettingsPanelFactory>& Factories()
{
    // Built on the first call, so registrations made during other files' static initialisation
    // find the map ready.
    static std::map<std::string, TSettingsPanelFactory> factories;
    return factories;
}

} // namespace

void RegisterSettingsPanel(const std::string& className, TSettingsPanelFactory factory)
{
    Factories()[className] = std::move(factory);
}

void RegisterBuiltInSettingsPanels()
{
    // Each static_cast relies on the factory running only for a type whose class name matched. The
    // Corbin Russwin entry also requires that class to be a TSystemType_GenericIC, and the Custom
    // entry requires it to be a TSystemType_Composite. Later registrations win, so the Custom
    // entry overrides any entry with the same name from the makes.
    RegisterSettingsPanel(TSystemType_GenericInline::StaticClass().ClassName,
                          [](TSystemType& type, QWidget* parent) -> QWidget* {
                              return new TSettingsPanel_GenericInline(
                                  static_cast<TSystemType_GenericInline&>(type), parent);
                          });
    RegisterSettingsPanel(TSystemType_GenericIC::StaticClass().ClassName,
                          [](TSystemType& type, QWidget* parent) -> QWidget* {
                              return new TSettingsPanel_GenericIC(
                                  static_cast<TSystemType_GenericIC&>(type), false, parent);
                          });
    RegisterSettingsPanel(TSystemType_CorbinRusswinIC::StaticClass().ClassName,
                          [](TSystemType& type, QWidget* parent) -> QWidget* {
                              return new TSettingsPanel_GenericIC(
                                  static_cast<TSystemType_GenericIC&>(type), true, parent);
                          });
    RegisterMakesSettingsPanels();
    RegisterSettingsPanel(TSystemType_Custom::StaticClass().ClassName,
                          [](TSystemType& type, QWidget* parent) -> QWidget* {
                              return new TSettingsPanel_Composite(
                                  static_cast<TSystemType_Composite&>(type), parent);
                          });
}

QWidget* CreateSettingsPanel(TSystemType& type, QWidget* parent)
{
    if (Factories().empty())
        RegisterBuiltInSettingsPanels();
    auto it = Factories().find(type.Class().ClassName);
    if (it == Factories().end())
        return nullptr;
    return it->second(type, parent);
}

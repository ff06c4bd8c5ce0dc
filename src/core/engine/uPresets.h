#pragma once

#include "core/common/TumbralTypes.h"

#include <functional>
#include <string>
#include <vector>

// Registry of the built-in presets that the system type units carry.

// Stores a preset and returns its id: the id of an already registered preset with the same
// identifier and name, the preset's own id, or (for id 0) -9999 - the number already registered.
int64_t RegisterPreset(const RPreset& preset);
// The list position of a built-in preset, or -1.
int FindPresetIndex(int64_t id);
const std::vector<RPreset>& BuiltInPresets();

// Reads one value of a settings text (name=value lines separated by CR LF); empty when absent.
std::string SettingsValue(const std::string& text, const std::string& name);

// The details of a preset as the presets window shows them: a title line with the type's
// short name, then one "caption: value" line per known setting present in its data, then the
// "Axes" pairs. translate turns phrase codes into texts.
std::string PresetDetailsText(const RPreset& preset,
                              const std::string& shortName,
                              const std::function<std::string(const std::string&)>& translate);

#pragma once

#include "core/common/TumbralTypes.h"

#include <functional>
#include <string>

class TSystemType;
class TTumbralFile;

// The cut rules of an in-line row of chambers, as a system type's settings by name give them.
// Cut depths are indexes into the cut symbols.
struct TCutRules
{
    int Chambers = 0;
    std::string Symbols;
    int Deepest = 0;
    int Shallowest = 0;
    int DeepestFirst = 0;
    int Step = 0; // the cut difference to the top master key's cut in a chamber
    int MaxAdjacentDiff = 0;
    int MaxAlike = 0;
    bool Relaxed = false;
    std::string MasterKey; // stored order; empty when the type has no valid one
};

// Reads a setting by name; false when the type has no such setting.
using TSettingReader = std::function<bool(const std::string& name, std::string& value)>;

// The rules, when every one of them is a setting the reader knows.
bool ReadCutRules(const TSettingReader& read, TCutRules& rules);

// Which rule the cuts (stored order) break, in words (translated); empty when they keep every
// rule. Checked in the order the type checks them, the first broken rule is named.
std::string ExplainCuts(const TCutRules& rules, const std::string& cuts);

// Why the details panel refuses cuts typed for a key (display order), in words (translated):
// the key is released, or the rule broken. Empty when the cuts would be taken.
std::string TypedCutsProblem(TTumbralFile& file, const RKey* key, const std::string& displayedText);

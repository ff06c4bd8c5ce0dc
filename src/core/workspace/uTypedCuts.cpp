/*
 * Explains in words why cuts typed for a key are refused. TypedCutsProblem first lets the system
 * type validate the cuts. Only when the type refuses them does it read the type's in-line rules by
 * setting name through SettingsOf and ReadCutRules, then walk them in ExplainCuts to name the
 * first broken rule. When those settings are missing or no broken rule is found, it falls back to
 * what the master key tells, then to a general message.
 */
#include "core/workspace/uTypedCuts.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uTumbralFile.h"

#include <charconv>
#include <cstdlib>

namespace {

bool ReadNumber(const TSettingReader& read, const char* name, int& value)
{
    std::string text;
    // A setting the reader does not know, an empty text or trailing characters all count as
    // failure.
    if (!read(name, text))
        return false;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), last, value);
    return ec == std::errc() && ptr == last;
}

std::string Number(int value)
{
    return std::to_string(value);
}

// The symbol of a cut index (stored cuts are written in symbols).
std::string Symbol(const TCutRules& rules, int index)
{
    // An index outside the symbols is shown as its number instead.
    if (index >= 0 && index < static_cast<int>(rules.Symbols.size()))
        return std::string(1, rules.Symbols[static_cast<size_t>(index)]);
    return Number(index);
}

std::string Phrase(const char* code, std::vector<std::string> args = {})
{
    return TumbralFormat(Translate(code), args);
}

// The settings a type offers by name.
TSettingReader SettingsOf(TSystemType& type)
{
    // The reader keeps a reference to the type, so it must not outlive it. A setting the type does
    // not know reads as false, not as an empty value.
    return [&type](const std::string& name, std::string& value) {
        TSettingInfo info;
        if (!type.FindSetting(name, info))
            return false;
        value = type.GetSetting(name);
        return true;
    };
}

} // namespace

bool ReadCutRules(const TSettingReader& read, TCutRules& rules)
{
    if (!read)
        return false;
    std::string relaxed;
    // Every setting must exist and parse. On false, some fields of rules may already have been
    // overwritten.
    if (!(ReadNumber(read, "NumberPins", rules.Chambers) && read("CutSymbols", rules.Symbols)
          && ReadNumber(read, "DeepestCut", rules.Deepest)
          && ReadNumber(read, "ShallowestCut", rules.Shallowest)
          && ReadNumber(read, "DeepestFirstCut", rules.DeepestFirst)
          && ReadNumber(read, "MinCutDiff", rules.Step)
          && ReadNumber(read, "MaxAdjDiff", rules.MaxAdjacentDiff)
          && ReadNumber(read, "MaxAlikeAdjCuts", rules.MaxAlike) && read("RelaxedRules", relaxed)))
        return false;
    rules.Relaxed = relaxed == "yes";
    return true;
}

std::string ExplainCuts(const TCutRules& rules, const std::string& cuts)
{
    const int count = static_cast<int>(cuts.size());
    if (count != rules.Chambers)
        return Phrase("Cuts_Length", {Number(rules.Chambers), Number(count)});
    std::vector<int> index;
    for (char c : cuts) {
        const size_t at = rules.Symbols.find(c);
        if (at == std::string::npos)
            return Phrase("Cuts_Symbol", {std::string(1, c), rules.Symbols});
        index.push_back(static_cast<int>(at));
    }
    // Larger indexes are deeper in these checks: with DeepestFirst 3, a first cut of index 4 is
    // refused.
    if (index[0] > rules.DeepestFirst)
        return Phrase("Cuts_FirstTooDeep", {Symbol(rules, rules.DeepestFirst)});
    if (static_cast<int>(rules.MasterKey.size()) != count)
        return Phrase("Cuts_NoMasterKey");
    int run = 0;
    for (int i = 0; i < count; ++i) {
        const int c = index[static_cast<size_t>(i)];
        const std::string position = Number(i + 1);
        if (c > rules.Deepest || c < rules.Shallowest)
            return Phrase("Cuts_Depth",
                          {position,
                           Symbol(rules, c),
                           Symbol(rules, rules.Shallowest),
                           Symbol(rules, rules.Deepest)});
        const size_t master = rules.Symbols.find(rules.MasterKey[static_cast<size_t>(i)]);
        // The cut must sit a whole number of steps from the master key's cut in the same chamber:
        // with Step 2 and the master at index 3, index 5 passes and index 6 is refused. Relaxed
        // rules, a Step of 0 or a master symbol missing from Symbols skip this check.
        if (!rules.Relaxed && rules.Step > 0 && master != std::string::npos
            && (static_cast<int>(master) - c) % rules.Step != 0)
            return Phrase("Cuts_Step",
                          {position,
                           Symbol(rules, c),
                           Symbol(rules, static_cast<int>(master)),
                           Number(rules.Step)});
        if (i > 0) {
            const int p = index[static_cast<size_t>(i - 1)];
            // Number(i) and position are the 1-based chambers of the pair compared.
            if (std::abs(p - c) > rules.MaxAdjacentDiff)
                return Phrase("Cuts_Adjacent",
                              {Number(i), position, Number(rules.MaxAdjacentDiff)});
            // run counts the equal cuts that end at chamber i.
            run = p == c ? run + 1 : 1;
        } else {
            run = 1;
        }
        // i + 2 - run is the 1-based chamber where the run began: with MaxAlike 2 and indexes 1,
        // 4, 4, 4, run reaches 3 at i = 3 and chamber 2 is named.
        if (run > rules.MaxAlike)
            return Phrase("Cuts_Alike", {Number(rules.MaxAlike), Number(i + 2 - run)});
    }
    return {};
}

std::string TypedCutsProblem(TTumbralFile& file, const RKey* key, const std::string& displayedText)
{
    TSystemType* type = file.GetSystemType();
    if (!key || !type)
        return {};
    if (key->key_version > 0)
        return Phrase("Cuts_Released");
    const std::string cuts = type->DisplayOrder(displayedText);
    // Empty cuts, or cuts the type accepts, are not refused.
    if (cuts.empty() || type->ValidateKeyCuts(cuts))
        return {};
    // The master key's text is kept even while the rules refuse it: only a valid one counts.
    const std::string master = type->MasterKeyValid() ? type->MasterKey : std::string();
    TCutRules rules;
    if (ReadCutRules(SettingsOf(*type), rules)) {
        rules.MasterKey = master;
        std::string why = ExplainCuts(rules, cuts);
        if (!why.empty())
            return why;
    }
    // A type without in-line rules by name: what the top master key tells.
    if (master.empty())
        return Phrase("Cuts_NoMasterKey");
    // Also reached when ExplainCuts found no broken rule; a length unlike the master key's is
    // named before the general message.
    if (cuts.size() != master.size())
        return Phrase(
            "Cuts_Length",
            {Number(static_cast<int>(master.size())), Number(static_cast<int>(cuts.size()))});
    return Phrase("Cuts_BreakRules");
}

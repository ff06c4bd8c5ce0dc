// Commands on the keying engine: the system type and its settings, presets, the master key,
// coding, the phantom check, pin charts and typed cuts.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uPresets.h"
#include "core/engine/uSettingsText.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <charconv>

namespace {

TTumbralFile& Open(const std::string& path)
{
    TTumbralFile& f = Global().ProjectFile();
    CliOpen(f, path);
    return f;
}

TSystemType& TypeOf(TTumbralFile& f)
{
    TSystemType* t = f.GetSystemType();
    if (!t)
        throw TTumbralException("ERROR_UnknownSystemType", {f.GetInfo("SystemType")});
    return *t;
}

TSystemType_GenericInline& InlineTypeOf(TTumbralFile& f)
{
    auto* t = dynamic_cast<TSystemType_GenericInline*>(&TypeOf(f));
    if (!t)
        throw TTumbralException("Cli_NotInline", {f.GetInfo("SystemType")});
    return *t;
}

int64_t ParseId(const std::string& text)
{
    int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw TUsageError("\"" + text + "\" is not a number");
    return v;
}

void Finish(TTumbralFile& f, bool save)
{
    if (save)
        CliSave(f);
    f.Close();
}

PKey KeyByNumber(TTumbralFile& f, const std::string& number)
{
    PKey k = f.FindKeyByNumber(number);
    if (!k)
        throw TTumbralException("Cli_NoSuchKey", {number});
    return k;
}

PLock LockByNumber(TTumbralFile& f, const std::string& number)
{
    PLock l = f.FindLockByNumber(number);
    if (!l)
        throw TTumbralException("Cli_NoSuchLock", {number});
    return l;
}

void PrintLines(const std::string& text)
{
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find("\r\n", pos);
        CliPrint(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }
}

TCliRegistrar regType({"type",
                       "FILE [IDENTIFIER]",
                       "Print the project's system type, or select another one and save.",
                       [](const std::vector<std::string>& args) {
                           if (args.empty() || args.size() > 2)
                               throw TUsageError("expected FILE [IDENTIFIER]");
                           TTumbralFile& f = Open(args[0]);
                           if (args.size() == 1) {
                               CliPrint(TypeOf(f).Identifier());
                               Finish(f, false);
                               return 0;
                           }
                           f.SetInfo("SystemType", args[1]);
                           Finish(f, true);
                           return 0;
                       }});

// Applies one NAME=VALUE through the type's own setters, with their clamping and rules.
void ApplySetting(TSystemType_GenericInline& t, const std::string& name, const std::string& value)
{
    auto number = [&]() { return static_cast<int32_t>(ParseId(value)); };
    if (name == "NumberPins")
        t.SetNumberPins(number());
    else if (name == "CutSymbols") {
        if (!t.SetCutSymbols(value))
            std::fprintf(stderr, "%s\n", Translate("Error_TooManyCutSymbols").c_str());
    } else if (name == "DeepestCut")
        t.SetDeepestCut(number());
    else if (name == "ShallowestCut")
        t.SetShallowestCut(number());
    else if (name == "DeepestFirstCut")
        t.SetDeepestFirstCut(number());
    else if (name == "MinCutDiff")
        t.SetMinCutDiff(number());
    else if (name == "MinPinSize")
        t.SetMinPinSize(number());
    else if (name == "MaxAdjDiff")
        t.SetMaxAdjDiff(number());
    else if (name == "MaxAlikeAdjCuts")
        t.SetMaxAlikeAdjCuts(number());
    else if (name == "MasterKey") {
        if (!t.SetMasterKey(value))
            throw TTumbralException("Error_InvalidMasterKey", {value});
    } else if (name == "CylinderOrder")
        t.SetCylinderOrder(value);
    else if (name == "ReverseBitting")
        t.SetReverseBitting(value == "yes");
    else if (name == "RelaxedRules")
        t.SetRelaxedRules(value == "yes");
    else
        throw TUsageError("unknown setting \"" + name + "\"");
}

TCliRegistrar regSettings({"settings",
                           "FILE [NAME=VALUE...]",
                           "Print the system type's settings, or change them (with the same limits "
                           "as the settings panel) and save.",
                           [](const std::vector<std::string>& args) {
                               if (args.empty())
                                   throw TUsageError("expected FILE");
                               TTumbralFile& f = Open(args[0]);
                               if (args.size() == 1) {
                                   f.GetSystemType()->SaveSettings();
                                   std::string row = f.GetInfo(TypeOf(f).Class().ClassName);
                                   if (row.empty())
                                       row = f.GetInfo("TSystemType_GenericInline");
                                   PrintLines(row);
                                   f.Close();
                                   return 0;
                               }
                               auto& t = InlineTypeOf(f);
                               for (size_t i = 1; i < args.size(); ++i) {
                                   size_t eq = args[i].find('=');
                                   if (eq == std::string::npos || eq == 0)
                                       throw TUsageError("expected NAME=VALUE, got \"" + args[i]
                                                         + "\"");
                                   ApplySetting(t, args[i].substr(0, eq), args[i].substr(eq + 1));
                               }
                               t.SettingsChanged();
                               Finish(f, true);
                               return 0;
                           }});

TCliRegistrar
    regPresets({"presets",
                "[IDENTIFIER]",
                "List the presets (of one system type): id, identifier and name, tab-separated.",
                [](const std::vector<std::string>& args) {
                    if (args.size() > 1)
                        throw TUsageError("expected at most one IDENTIFIER");
                    for (const auto& p : Global().ListPresets(args.empty() ? "" : args[0]))
                        CliPrint(std::to_string(p.Id) + "\t" + p.Identifier + "\t" + p.Name);
                    return 0;
                }});

TCliRegistrar
    regApplyPreset({"apply-preset",
                    "FILE ID",
                    "Apply a preset to the project (switching to its system type) and save.",
                    [](const std::vector<std::string>& args) {
                        if (args.size() != 2)
                            throw TUsageError("expected FILE ID");
                        int64_t id = ParseId(args[1]);
                        RPreset preset;
                        if (!Global().GetPreset(id, preset))
                            throw TTumbralException("Cli_NoSuchPreset", {args[1]});
                        TTumbralFile& f = Open(args[0]);
                        f.SelectSystemType(preset.Identifier);
                        TypeOf(f).ApplyPreset(id);
                        TypeOf(f).EnsureValidMasterKey();
                        Finish(f, true);
                        return 0;
                    }});

TCliRegistrar
    regMasterKey({"master-key",
                  "FILE [CUTS|--random]",
                  "Print the top master key, set it (validated) or make a random one, and save.",
                  [](std::vector<std::string> args) {
                      bool random = CliTakeOption(args, "--random", nullptr);
                      if (args.empty() || args.size() > 2 || (random && args.size() != 1))
                          throw TUsageError("expected FILE [CUTS|--random]");
                      TTumbralFile& f = Open(args[0]);
                      auto& t = InlineTypeOf(f);
                      if (random) {
                          if (!t.RandomizeMasterKey())
                              throw TTumbralException("Error_InvalidMasterKey", {t.MasterKey});
                      } else if (args.size() == 2) {
                          if (!t.SetMasterKey(t.DisplayOrder(args[1])))
                              throw TTumbralException("Error_InvalidMasterKey", {args[1]});
                          t.ScheduleSave();
                      } else {
                          CliPrint(t.DisplayOrder(t.MasterKey));
                          Finish(f, false);
                          return 0;
                      }
                      CliPrint(t.DisplayOrder(t.MasterKey));
                      Finish(f, true);
                      return 0;
                  }});

TCliRegistrar
    regCode({"code",
             "FILE",
             "Code the system (every key of version 0 and every lock's pinning) and save.",
             [](const std::vector<std::string>& args) {
                 if (args.size() != 1)
                     throw TUsageError("expected FILE");
                 TTumbralFile& f = Open(args[0]);
                 TypeOf(f).Generate();
                 Finish(f, true);
                 return 0;
             }});

TCliRegistrar
    regCheck({"check",
              "FILE",
              "Phantom check: the number of keys that open locks they are not assigned to, "
              "then per key its number, cuts and those locks. Exit 3 when there are any.",
              [](const std::vector<std::string>& args) {
                  if (args.size() != 1)
                      throw TUsageError("expected FILE");
                  TTumbralFile& f = Open(args[0]);
                  TSystemType& t = TypeOf(f);
                  int n = t.FindKeysWithPhantoms();
                  CliPrint(std::to_string(n));
                  for (uint64_t id : t.KeysWithPhantomIds) {
                      PKey k = f.FindKey(id);
                      std::string line = k->key_number + "\t" + t.KeyCutsDisplayText(k->key_cuts);
                      for (PLock l : t.GetPhantomLocks(k))
                          line += "\t" + l->lock_number;
                      CliPrint(line);
                  }
                  f.Close();
                  return n > 0 ? 3 : 0;
              }});

TCliRegistrar regChart({"chart",
                        "FILE LOCK",
                        "Print the pin chart of a lock (top row first).",
                        [](const std::vector<std::string>& args) {
                            if (args.size() != 2)
                                throw TUsageError("expected FILE LOCK");
                            TTumbralFile& f = Open(args[0]);
                            PrintLines(TypeOf(f).PinningChartText(LockByNumber(f, args[1])));
                            f.Close();
                            return 0;
                        }});

TCliRegistrar regCuts({"cuts",
                       "FILE KEY CUTS",
                       "Type a key's cuts (as shown, validated by the keying rules; an empty CUTS "
                       "returns the key to the generator), re-pin its locks and save.",
                       [](const std::vector<std::string>& args) {
                           if (args.size() != 3)
                               throw TUsageError("expected FILE KEY CUTS");
                           TTumbralFile& f = Open(args[0]);
                           TSystemType& t = TypeOf(f);
                           PKey k = KeyByNumber(f, args[1]);
                           if (k->key_version > 0)
                               throw TTumbralException("Cli_KeyReleased", {k->key_number});
                           std::string cuts = t.DisplayOrder(args[2]);
                           if (!cuts.empty() && !t.ValidateKeyCuts(cuts))
                               throw TTumbralException("Cli_InvalidCuts", {args[2]});
                           if (cuts.empty())
                               k->key_version = 0;
                           else if (cuts != k->key_cuts)
                               k->key_version = -1;
                           k->key_cuts = cuts;
                           f.UpdateKey(*k);
                           t.UpdateLocksOfKey(k, true, true);
                           Finish(f, true);
                           return 0;
                       }});

TCliRegistrar regPinning({"pinning",
                          "FILE",
                          "Print every lock's number and pinning, tab-separated, in lock order.",
                          [](const std::vector<std::string>& args) {
                              if (args.size() != 1)
                                  throw TUsageError("expected FILE");
                              TTumbralFile& f = Open(args[0]);
                              for (PLock l : f.LocksByOrder())
                                  CliPrint(l->lock_number + "\t" + l->lock_pinning);
                              f.Close();
                              return 0;
                          }});

} // namespace

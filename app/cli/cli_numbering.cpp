// Commands on the key numbering schemes.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/engine/uNumbering.h"

namespace {

TCliRegistrar regNumbering({"numbering",
                            "",
                            "List the numbering schemes in order: class name, a tab, the name.",
                            [](const std::vector<std::string>& args) {
                                if (!args.empty())
                                    throw TUsageError("expected no arguments");
                                for (int i = 0; i < NumberingSystemCount(); ++i) {
                                    const TNumberingSystemClass* cls = GetNumberingSystem(i);
                                    CliPrint(cls->ClassName + "\t" + Translate(cls->SchemeName));
                                }
                                return 0;
                            }});

} // namespace

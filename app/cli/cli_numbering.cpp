// Commands on the key numbering schemes.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/engine/uNumbering.h"

namespace {

TCliRun Numbering(CLI::App&)
{
    return [] {
        // One row per scheme index from 0 to NumberingSystemCount()-1: the class name as stored,
        // then the scheme name through Translate.
        for (int i = 0; i < NumberingSystemCount(); ++i) {
            const TNumberingSystemClass* cls = GetNumberingSystem(i);
            CliPrintRow({cls->ClassName, Translate(cls->SchemeName)});
        }
        return 0;
    };
}

const TCliRegistrar regNumbering(
    "numbering", "List the numbering schemes in order: class name, a tab, the name.", Numbering);

} // namespace

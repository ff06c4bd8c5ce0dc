// Commands of the manufacturers' system types: the key machine header of a type and the part
// number of an M&C Holland cylinder.
#include "cli.h"
#include "core/common/TumbralTranslate.h"
#include "core/engine/uSystemType.h"
#include "core/manufacturers/uSystemType_MCH_Matrix.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <cstdio>

namespace {

// Parses the project file and a required FORMAT, then returns a closure that opens the project
// read-only and asks its system type for that format's header. The header is printed with a
// newline only when it is not empty, and the exit code is 0 in both cases, so a format with no
// header prints nothing and still succeeds.
TCliRun ExportHeader(CLI::App& c)
{
    struct TArgs
    {
        std::string path, format;
    };

    // The options are bound to fields of this shared object now, and the closure reads them after
    // parsing, so the closure's copy of the pointer keeps those fields alive until the command
    // runs.
    auto a = std::make_shared<TArgs>();
    CliProjectFile(c, a->path);
    c.add_option("FORMAT", a->format, "the key machine format's name (\"SSI\")")->required();
    return [a] {
        return CliWithProject(a->path, TCliAccess::Read, [a](TTumbralFile& f) {
            std::string header = CliSystemType(f).ExportHeader(a->format);
            if (!header.empty())
                std::printf("%s\n", header.c_str());
            return 0;
        });
    };
}

// Returns the position of the first exact, case-sensitive match. For example, list {"a","b"} and
// value "b" give 1. A value not in the list throws TUsageError, with the message built from what
// and value, such as: unknown size "99".
int IndexIn(const std::vector<std::string>& list, const std::string& value, const char* what)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end())
        throw TUsageError(std::string("unknown ") + what + " \"" + value + "\"");
    return static_cast<int>(it - list.begin());
}

TCliRun MchPart(CLI::App& c)
{
    struct TArgs
    {
        std::string left, leftSize, right, rightSize, finish;
    };

    auto a = std::make_shared<TArgs>();
    c.add_option("LEFT", a->left, "left half: Normal, Knob or ButtonKnob")->required();
    c.add_option("LSIZE", a->leftSize, "left half's length (10, 26, 32, ... 102)")->required();
    c.add_option("RIGHT", a->right, "right half: Normal, Knob or ButtonKnob")->required();
    c.add_option("RSIZE", a->rightSize, "right half's length")->required();
    c.add_option("FINISH", a->finish, "Nickel, Brass or Black")->required();
    return [a] {
        // Each half type becomes its index in MatrixHalfTypeCodes, but the size is passed on as
        // the text the user gave.
        RMatrixHalf left{IndexIn(MatrixHalfTypeCodes(), a->left, "half type"), a->leftSize};
        RMatrixHalf right{IndexIn(MatrixHalfTypeCodes(), a->right, "half type"), a->rightSize};
        // Sizes are only validated here and their indices are discarded. Because the half types
        // were checked first, a wrong half type is reported before a wrong size, and either error
        // stops the command before BuildMatrixHardware runs.
        IndexIn(MatrixHalfSizes(), a->leftSize, "size");
        IndexIn(MatrixHalfSizes(), a->rightSize, "size");
        int finish = IndexIn(MatrixFinishCodes(), a->finish, "finish");
        std::string part, description;
        // Fills part and description, and passes each code through Translate for the description's
        // wording.
        BuildMatrixHardware(
            left,
            right,
            finish,
            [](const std::string& code) { return Translate(code); },
            part,
            description);
        // Part number and description come out as one tab-separated row.
        CliPrintRow({part, description});
        return 0;
    };
}

const TCliRegistrar regExportHeader("export-header",
                                    "Print the header the system type writes at the top of a key "
                                    "machine file of FORMAT (nothing when it has none).",
                                    ExportHeader);
const TCliRegistrar regMchPart("mch-part",
                               "Print the part number and description of an M&C Holland "
                               "cylinder, tab-separated, as the hardware dialog builds them.",
                               MchPart);

} // namespace

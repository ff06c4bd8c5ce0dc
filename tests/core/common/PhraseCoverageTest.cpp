#include "core/common/TumbralTranslate.h"
#include "core/common/uPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Every phrase code written as a literal first argument of a translating call must have an
// English text in the language database the build produced.
TEST(PhraseCoverage, EveryCodeInTheSourceHasAnEnglishText)
{
    const std::string lng = GetProgramDir() + "tmb.lng";
    ASSERT_TRUE(FileExists(lng)) << lng;
    TTumbralTranslate english(lng);
    english.SetLanguage("en-US");
    ASSERT_EQ(english.LanguageCode(), "en-US");

    // TranslateOrEmpty is for optional texts and does not match: "Translate" must be followed
    // by the parenthesis. The literal must be the whole argument.
    const std::regex call(
        R"re(\b(Translate|TTumbralException|Tr|TrS)\s*\(\s*"((?:[^"\\\n]|\\.)*)"\s*[,)])re");
    std::map<std::string, std::set<std::string>> missing; // code -> files
    size_t checked = 0;
    for (const char* root : {"src", "app"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(TUMBRAL_SOURCE_DIR) / root)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string text = ss.str();
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                const std::string code = (*it)[2].str();
                ++checked;
                if (english.TranslateOrEmpty(code).empty())
                    missing[code].insert(fs::relative(entry.path(), TUMBRAL_SOURCE_DIR).string());
            }
        }
    }
    EXPECT_GT(checked, 0u);
    std::string report;
    for (const auto& [code, files] : missing) {
        report += "  " + code + "  (";
        for (const auto& f : files)
            report += (f == *files.begin() ? "" : ", ") + f;
        report += ")\n";
    }
    EXPECT_TRUE(missing.empty()) << missing.size()
                                 << " phrase code(s) have no en-US text in resources/lang:\n"
                                 << report;
}

} // namespace

// tumbral-cli's argument forms, usage, and the faults of its command line: output files onto
// the project, unreadable inputs, names that are no files, and listings broken by control
// characters.
#include "TestSupport.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Cli(const std::string& args)
{
    return std::string("'") + TUMBRAL_CLI + "' " + args;
}

std::string Ok(const std::string& args)
{
    std::string out, err;
    EXPECT_EQ(RunCommand(Cli(args), &out, &err), 0) << args << "\n" << err;
    return out;
}

// Reads the whole file as bytes. A missing file gives an empty string.
std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the first preset's id as text, or "0" if there are no presets.
std::string PresetId()
{
    auto items = Global().PresetItems();
    EXPECT_FALSE(items.empty());
    return items.empty() ? "0" : std::to_string(items.front().second);
}

// The command names, as the top-level help lists them.
std::vector<std::string> CommandNames()
{
    std::istringstream help(Ok("--help"));
    std::vector<std::string> names;
    bool inList = false;
    // Names come from lines after "Commands:" that are indented by exactly two spaces. A deeper
    // indent marks a continuation and is skipped. The name runs to the next space, and the first
    // blank line ends the list. For example, "  link  ..." yields "link".
    for (std::string line; std::getline(help, line);) {
        if (line == "Commands:")
            inList = true;
        else if (inList && line.rfind("  ", 0) == 0 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        else if (inList && line.empty())
            break;
    }
    return names;
}

TEST(CliParser, OptionFormsNegativeValuesAndTheEndOfOptions)
{
    const std::string dir = FreshDir("cli-forms");
    const std::string f = "'" + dir + "/p.tmb' ";
    Ok("new " + f);
    // Values may spell another command's name; after "--" a value may start with "-".
    Ok("add-key " + f + "K1 keys new");
    Ok("add-key " + f + "--after=0 A");
    Ok("add-key " + f + "--after 0 B");
    // Everything after "--" is positional, so "-1" and "--after=9" are key numbers.
    Ok("add-key " + f + "K2 -- -1 --after=9");
    // RunCommand passes a shell line, so the pipe to cut keeps only the number column. The
    // expected order traces the inserts: A after K1 gives K1 A keys new; B after K1 then gives K1
    // B A keys new; finally K2, -1 and --after=9 are appended.
    EXPECT_EQ(Ok("keys " + f + "| cut -f1"), "K1\nB\nA\nkeys\nnew\nK2\n-1\n--after=9\n");
    Ok("add-lock " + f + "-- -L");
    EXPECT_EQ(Ok("locks " + f + "| cut -f1"), "-L\n");

    // Negative preset ids, as option values in both forms and as a positional.
    const std::string preset = PresetId();
    ASSERT_EQ(preset[0], '-') << "the built-in presets have negative ids";
    // The value follows "=" here and a separate space on the next line. The line after that passes
    // it as a positional argument.
    Ok("wizard '" + dir + "/a.tmb' --preset=" + preset + " blank");
    Ok("wizard '" + dir + "/b.tmb' blank --preset " + preset);
    Ok("apply-preset " + f + preset);
    EXPECT_TRUE(fs::exists(dir + "/a.tmb"));
    EXPECT_TRUE(fs::exists(dir + "/b.tmb"));
}

TEST(CliParser, HelpEverywhereAndWrongUsageExitsTwo)
{
    std::vector<std::string> names = CommandNames();
    // The parse must have found the full list, not a fragment of it.
    ASSERT_GE(names.size(), 27u);
    for (const std::string& name : names) {
        std::string out;
        EXPECT_EQ(RunCommand(Cli(name + " --help"), &out), 0) << name;
        // "help --help" shows the list of commands.
        const std::string usage = "Usage: tumbral-cli " + (name == "help" ? "COMMAND" : name);
        EXPECT_NE(out.find(usage), std::string::npos) << out;
    }
    EXPECT_NE(Ok("help link").find("Usage: tumbral-cli link [OPTIONS] FILE KEY LOCK"),
              std::string::npos);

    const std::string f = "'" + FreshDir("cli-usage") + "/p.tmb' ";
    Ok("new " + f);
    // Every case must exit with 2, print usage on standard error and write nothing to standard
    // output. The cases are: no command, unknown command, a missing or extra file argument, an
    // unknown option, a negative or missing --after value, an explicit master key together with
    // --random, a non-numeric preset, an unknown wizard shape, and a setting without "=".
    const std::vector<std::string> wrong{
        "",
        "no-such-command",
        "help no-such-command",
        "keys",
        "keys " + f + "extra",
        "keys " + f + "--bogus",
        "add-key " + f + "K1 --after=-1",
        "add-key " + f + "K1 --after",
        "master-key " + f + "123 --random",
        "apply-preset " + f + "x",
        "wizard " + f + "--preset=1 octagon",
        "settings " + f + "NoEqualsSign",
    };
    for (const auto& args : wrong) {
        std::string out, err;
        EXPECT_EQ(RunCommand(Cli(args), &out, &err), 2) << args;
        EXPECT_NE(err.find("Usage: tumbral-cli"), std::string::npos) << args << "\n" << err;
        EXPECT_EQ(out, "") << args;
    }
}

#ifdef TUMBRAL_CLI_DRAW
TEST(CliParser, NoOutputOntoTheProjectFile)
{
    const std::string dir = FreshDir("cli-same-file");
    const std::string project = dir + "/p.tmb";
    // The lock numbers (AA1) come from the scheme named here: another test may have left a
    // different one as the wizards' last choice.
    Ok("wizard '" + project + "' --preset " + PresetId()
       + " --numbering TNumbering_USSelective simple 1 2");
    Ok("code '" + project + "'");
    const std::string before = Content(project);
    // The same project is named three ways: directly, through "sub/..", and through a symlink.
    fs::create_symlink(project, dir + "/link.tmb");
    fs::create_directory(dir + "/sub");
    for (const std::string& out : {project, dir + "/sub/../p.tmb", dir + "/link.tmb"}) {
        std::string err;
        EXPECT_EQ(
            RunCommand(Cli("draw '" + project + "' --lock AA1 --png '" + out + "'"), nullptr, &err),
            1)
            << out;
        EXPECT_NE(err.find("is the project file itself"), std::string::npos) << err;
        // Each refusal leaves the project bytes as they were, and the symlink is not replaced by a
        // file.
        EXPECT_EQ(Content(project), before);
    }
    EXPECT_TRUE(fs::is_symlink(dir + "/link.tmb"));

    // A picture is written whole beside its name and renamed into place.
    Ok("draw '" + project + "' --lock AA1 --png '" + dir + "/lock.png'");
    // The file starts with the PNG signature.
    EXPECT_EQ(Content(dir + "/lock.png").substr(0, 4), "\x89PNG");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    // Four entries means the write left no temporary file behind.
    EXPECT_EQ(entries, 4); // p.tmb, link.tmb, sub, lock.png
}
#endif

TEST(CliParser, UnreadableInputsAndNamesThatAreNoFiles)
{
    const std::string dir = FreshDir("cli-inputs");
    const std::string project = dir + "/p.tmb";
    Ok("new '" + project + "'");
    const std::string before = Content(project);
    fs::create_directory(dir + "/folder");
    std::string err;
    // A folder given as the input text cannot be read, and the project stays unchanged.
    EXPECT_EQ(
        RunCommand(Cli("hardware '" + project + "' --apply '" + dir + "/folder'"), nullptr, &err),
        1);
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    EXPECT_EQ(Content(project), before);

    // Run inside the folder, so a name taken as a relative path would show there.
    const std::string cd = "cd '" + dir + "' && ";
    // These names are refused as write targets by both commands: ":memory:" in either case, an
    // empty name, a folder with a trailing slash, and a path that resolves to the folder itself.
    for (const char* name : {":memory:", ":MEMORY:", "''", "folder/", "folder/.."}) {
        for (const std::string& command :
             {std::string("new ") + name,
              std::string("wizard ") + name + " --preset " + PresetId() + " blank"}) {
            EXPECT_EQ(RunCommand(cd + Cli(command), nullptr, &err), 1) << command;
            EXPECT_NE(err.find("is not the name of a file to write"), std::string::npos) << err;
        }
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    // Two entries means none of the refused names created anything.
    EXPECT_EQ(entries, 2); // p.tmb and the folder
}

TEST(CliParser, ListingsEscapeControlCharacters)
{
    const std::string project = FreshDir("cli-escape") + "/p.tmb";
    const std::string f = "'" + project + "' ";
    Ok("new " + f);
    Ok("add-key " + f + "K1");
    Ok("add-lock " + f + "L1");
    TTumbralFile& p = Global().ProjectFile();
    p.OpenFile(project);
    PKey key = p.FindKeyByNumber("K1");
    // The description mixes a tab, a backslash, CR and LF so that each escape can be checked.
    key->key_description = "a\tb\\c\r\nd";
    p.UpdateKey(*key);
    PLock lock = p.FindLockByNumber("L1");
    lock->lock_description = "\n";
    p.UpdateLock(*lock);
    p.Save();
    p.Close();

    // Traced through the listing, the tab becomes \t, the backslash becomes \\, and CR LF become
    // \r\n. The separating tabs stay real.
    EXPECT_EQ(Ok("keys " + f), "K1\ta\\tb\\\\c\\r\\nd\t\t0\n");
    EXPECT_EQ(Ok("locks " + f + "| cut -f1,2"), "L1\t\\n\n");
}

TEST(CliParser, CheckSaysWhenKeysHaveNoCutsYet)
{
    const std::string project = FreshDir("cli-check") + "/p.tmb";
    const std::string f = "'" + project + "' ";
    Ok("wizard " + f + "--preset " + PresetId() + " simple 1 2");
    std::string out, err;
    EXPECT_EQ(RunCommand(Cli("check " + f), &out, &err), 0);
    EXPECT_EQ(out, "0\n");
    // The warning goes to standard error while the exit code and the count on standard output stay
    // 0. Once the keys are coded, standard error is empty.
    EXPECT_NE(err.find("4 keys with locks have no cuts yet"), std::string::npos) << err;
    Ok("code " + f);
    EXPECT_EQ(RunCommand(Cli("check " + f), &out, &err), 0);
    EXPECT_EQ(out, "0\n");
    EXPECT_EQ(err, "");
}

} // namespace

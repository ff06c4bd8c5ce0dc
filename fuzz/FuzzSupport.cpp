/*
 * Builds the environment the fuzz targets share. FuzzSetUp must run first: it makes a private
 * temporary HOME that is removed at exit, installs silent prompts, fills the registries, creates
 * the global object and seeds the clock. FreshProject then gives each input the process's single
 * project, emptied back to the rows of a new one, and InlineType reaches its in-line system type.
 * The text helpers cut an input into sections and lines, and FuzzFail aborts with a report.
 */
#include "FuzzSupport.h"

#include "core/common/uClock.h"
#include "core/common/uPrompts.h"
#include "core/engine/uRegistration.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace {

// Prompts that remember nothing: a long run must not grow with every warning shown.
class TQuietPrompts : public TPrompts
{
public:
    void Information(const std::string&, const std::string&) override {}

    void Warning(const std::string&, const std::string&) override {}

    void Error(const std::string&, const std::string&) override {}

    bool Question(const std::string&, const std::string&) override { return false; }

    TAnswer QuestionYesNoCancel(const std::string&, const std::string&) override
    {
        return TAnswer::Cancel;
    }

    void
    WarningList(const std::string&, const std::string&, const std::vector<std::string>&) override
    {}

    bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
};

// A function-local static, so the path exists on first use and is still readable when the atexit
// handler runs; it stays empty until FuzzSetUp fills it.
std::string& Home()
{
    static std::string home;
    return home;
}

void RemoveHome()
{
    std::error_code ec;
    // Nothing is removed if setup never made a folder.
    if (!Home().empty())
        std::filesystem::remove_all(Home(), ec);
}

} // namespace

void FuzzSetUp()
{
    // In memory where the system offers it: the targets write and sync files for every input.
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (access("/dev/shm", W_OK) == 0)
        base = "/dev/shm";
    std::string tmpl = (base / "tumbral-fuzz-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer
    // rather than the string's const data; without the folder no target can run, so failure
    // aborts.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        std::abort();
    Home() = buf.data();
    // HOME is set before the global object is created, so whatever reads it sees the fuzz folder.
    setenv("HOME", Home().c_str(), 1);
    std::atexit(RemoveHome);
    std::filesystem::create_directories(FuzzDir());

    // The prompts are static because the global pointer must outlive this call.
    static TQuietPrompts prompts;
    SetGlobalPrompts(&prompts);
    RegisterBuiltIns();
    TGlobal::Create();
    GlobalClock().Seed(20261214);
}

const std::string& FuzzDir()
{
    static const std::string dir = Home() + "/files";
    return dir;
}

TTumbralFile& FreshProject()
{
    TTumbralFile& file = Global().ProjectFile();
    // Each input starts from the same random state (a new master key is random), so a crash
    // replays.
    GlobalClock().Seed(20261214);
    // The info rows of a new project. Running the creation script for every input would cost
    // most of the run: the project is made once and emptied back to these rows instead.
    static std::vector<RNameValue> newInfo;
    // On the first call, or when a target has closed the project, it is made anew and its info
    // rows are recorded.
    if (!file.IsOpen() || newInfo.empty()) {
        file.NewFile(":memory:");
        newInfo = file.GetAllInfo();
    } else {
        // The type is detached before its tables are emptied and selected again once the rows are
        // back.
        file.SetSystemType(nullptr);
        TMinDatabase_Sqlite3& db = file.Database();
        // Emptying sqlite_sequence also restarts the ids, so each input gets the same ids.
        for (const char* table :
             {"key_lock", "keys", "locks", "hardware", "info", "sqlite_sequence"})
            db.ExecSQL(std::string("delete from ") + table);
        auto q = db.CreateQuery();
        q->SetSQL("insert into info(info_name, info_value) values(?, ?)");
        q->Prepare();
        for (const auto& row : newInfo) {
            q->GetParam(0).SetAsUTF8String(row.name);
            q->GetParam(1).SetAsUTF8String(row.value);
            q->Execute();
        }
        q->Close();
        file.Commit();
        // Reloads the emptied tables into memory.
        file.LoadHardware();
        file.LoadData();
        file.SelectSystemType("Inline_Generic");
    }
    return file;
}

TSystemType_GenericInline& InlineType(TTumbralFile& file)
{
    // The cast gives null when the selected type is not the in-line one.
    auto* type = dynamic_cast<TSystemType_GenericInline*>(file.GetSystemType());
    if (!type)
        FuzzFail("the project has no in-line system type");
    return *type;
}

void FuzzFail(const std::string& what)
{
    std::fprintf(stderr, "==FUZZ== broken rule: %s\n", what.c_str());
    std::abort();
}

std::string InputText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> Sections(const std::string& text)
{
    static const std::string kSeparator = "\n%%\n";
    std::vector<std::string> sections;
    size_t pos = 0;
    for (;;) {
        size_t cut = text.find(kSeparator, pos);
        // With no separator left, npos as the length takes the rest: "a\n%%\n" gives "a" and an
        // empty last section.
        sections.push_back(text.substr(pos, cut == std::string::npos ? cut : cut - pos));
        if (cut == std::string::npos)
            return sections;
        pos = cut + kSeparator.size();
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    // A trailing LF adds no empty line, and an empty text gives none: "a\n\nb\n" gives "a", "" and
    // "b".
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

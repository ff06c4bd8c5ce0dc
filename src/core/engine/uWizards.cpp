/*
 * Creates a new project's keys and locks through wizards. Wizard classes are kept in a registry,
 * and each creates a wizard whose Execute runs the runner the desktop set for its class name; the
 * blank wizard simply succeeds. StartWizard opens an in-memory project with a preset's system type
 * and calls the build callback, closing the project on failure or refusal. The Build functions
 * insert a simple three-level, two-level or tree hierarchy inside RunBuild, which wraps one bulk
 * transaction with a progress window and rolls back and reloads on any exception. Helpers check
 * counts and numbers, parse tree specifications and expand number ranges.
 */
#include "core/engine/uWizards.h"

#include "core/common/TumbralTranslate.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uNumbering.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "core/storage/uWizardStorage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// A function-local static, so the map exists on first use regardless of the order of static
// initialisation. Its keys are wizard class names.
std::map<std::string, TWizardRunner>& Runners()
{
    static std::map<std::string, TWizardRunner> runners;
    return runners;
}

// A wizard whose questions are asked by the form the desktop installed for its class.
class TFormWizard : public TProjectWizard
{
public:
    explicit TFormWizard(std::string className)
        : m_className(std::move(className))
    {}

    // The runner is looked up when Execute runs, not when the wizard is made, so a runner set
    // later still applies. No runner, an empty runner, or a runner returning false all give false.
    bool Execute() override
    {
        auto it = Runners().find(m_className);
        return it != Runners().end() && it->second && it->second();
    }

private:
    std::string m_className;
};

class TWizard_Blank : public TProjectWizard
{
public:
    bool Execute() override { return true; }
};

// The factory captures its own copy of the class name, so the wizards it makes never depend on the
// caller's char buffer.
TProjectWizardClass
FormWizardClass(const char* className, const char* name, const char* description)
{
    std::string cls = className;
    return {cls, name, description, [cls] { return std::make_unique<TFormWizard>(cls); }};
}

// Each class object is built once, on the first call, and lives until program end, so the address
// RegisterWizard keeps stays valid.
const TProjectWizardClass& SimpleClass()
{
    static const TProjectWizardClass cls =
        FormWizardClass("TWizard_Simple", "WizardName-Simple", "WizardDescription-Simple");
    return cls;
}

const TProjectWizardClass& TwoLevelClass()
{
    static const TProjectWizardClass cls =
        FormWizardClass("TWizard_2Level", "WizardName-2Level", "WizardDescription-2Level");
    return cls;
}

const TProjectWizardClass& TreeClass()
{
    static const TProjectWizardClass cls =
        FormWizardClass("TWizard_Tree", "WizardName-Tree", "WizardDescription-Tree");
    return cls;
}

// The factory makes a TWizard_Blank, whose Execute always returns true without asking anything.
const TProjectWizardClass& BlankClass()
{
    static const TProjectWizardClass cls = {"TWizard_Blank",
                                            "WizardName-Blank",
                                            "WizardDescription-Blank",
                                            [] { return std::make_unique<TWizard_Blank>(); }};
    return cls;
}

// The progress window of one build: shown at the start, reports at most four times a second,
// hidden at the end whatever happens.
class TBuildProgress
{
public:
    // As a stack object, its destructor hides the window on every exit, exceptions included.
    // Copying is deleted so that each show is matched by exactly one hide.
    TBuildProgress()
    {
        Global().ShowProgress(Translate("Progress_Building"));
        m_last = std::chrono::steady_clock::now();
    }

    ~TBuildProgress() { Global().HideProgress(); }

    TBuildProgress(const TBuildProgress&) = delete;
    TBuildProgress& operator=(const TBuildProgress&) = delete;

    // A report within 250 ms of the last one, or of the window being shown, is dropped. A total of
    // 0 or less shows 100, and done 30 of 120 shows 25.
    void Report(int64_t done, int64_t total)
    {
        auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        Global().SetProgress(total > 0 ? static_cast<int>(done * 100 / total) : 100);
    }

    // Done is not throttled, so the final 100 always reaches the window.
    void Done() { Global().SetProgress(100); }

private:
    std::chrono::steady_clock::time_point m_last;
};

// Runs a build in one transaction of the project file. Settings the system type still has to
// write are written first, so that a failed build cannot take them along when it rolls back;
// a failure also restores the in-memory tables from the rolled-back database.
template <class Fn>
void RunBuild(TTumbralFile& file, Fn build)
{
    file.CheckOpen();
    file.FlushPendingSaves();
    // The progress object is created before BeginBulk and destroyed only when the function
    // returns, after EndBulk, so the window stays up through commit or rollback.
    TBuildProgress progress;
    file.BeginBulk();
    try {
        build(progress);
    } catch (...) {
        // Rolling back before LoadData makes the reload read the state as it was before the build.
        file.EndBulk(false);
        try {
            file.LoadData();
        } catch (...) {
            // The first error is the one to report; the tables are reloaded on the next open.
        }
        throw;
    }
    file.EndBulk(true);
}

// An empty number raises the required error. A number already in used raises the in-use error
// naming it, because set::insert reports false for a duplicate.
void CheckNumber(std::set<std::string>& used,
                 const std::string& number,
                 const char* required,
                 const char* inUse)
{
    if (number.empty())
        throw TTumbralException(required);
    if (!used.insert(number).second)
        throw TTumbralException(inUse, {number});
}

// Both bounds are inclusive, and the error carries the value and the range as texts.
void CheckCount(int value, int low, int high)
{
    if (value < low || value > high)
        throw TTumbralException("Wizard_CountOutOfRange",
                                {std::to_string(value), std::to_string(low), std::to_string(high)});
}

// Counts the edges on the longest downward path: a leaf is 0, and a root whose children are all
// leaves is 1.
int Depth(const TWizardTreeNode& node)
{
    int deepest = 0;
    for (const auto& child : node.Children)
        deepest = std::max(deepest, Depth(child) + 1);
    return deepest;
}

// Walks in preorder. Path is set to the node's child indexes from the root before KeyNumber is
// called, so the root gets the empty path and numbers come in the order BuildTreeWizard makes
// keys. path is pushed and popped around each child, so it is unchanged on return.
void NumberTree(TNumberingSystem& numbering,
                const TWizardTreeNode& node,
                std::vector<int32_t>& path,
                std::vector<std::string>& numbers)
{
    numbering.Path = path;
    numbers.push_back(numbering.KeyNumber());
    for (size_t i = 0; i < node.Children.size(); ++i) {
        path.push_back(static_cast<int32_t>(i));
        NumberTree(numbering, node.Children[i], path, numbers);
        path.pop_back();
    }
}

// Text made only of spaces, tabs, CR or LF becomes empty.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Empty text does not count as all digits, so callers reject empty items.
bool AllDigits(const std::string& s)
{
    return !s.empty()
           && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

// An empty runner removes the class's entry, so that wizard's Execute returns false afterwards.
void SetWizardRunner(const std::string& className, TWizardRunner runner)
{
    if (runner)
        Runners()[className] = std::move(runner);
    else
        Runners().erase(className);
}

TClassRegistry<TProjectWizardClass>& WizardClasses()
{
    static TClassRegistry<TProjectWizardClass> registry("Wizard Index out of bounds ");
    return registry;
}

int RegisterWizard(const TProjectWizardClass* cls)
{
    return WizardClasses().Register(cls);
}

int WizardCount()
{
    return WizardClasses().Count();
}

const TProjectWizardClass* GetWizard(int index)
{
    return WizardClasses().Get(index);
}

// Registers the four built-in classes in this order: simple, two-level, tree, blank.
void RegisterWizards()
{
    RegisterWizard(&SimpleClass());
    RegisterWizard(&TwoLevelClass());
    RegisterWizard(&TreeClass());
    RegisterWizard(&BlankClass());
}

// Returns the last used scheme if it is still registered, else the first registered scheme, else
// an empty name.
std::string PreferredNumberingClass()
{
    std::string last = Global().GetSetting("LastNumberingSystem");
    if (FindNumberingSystem(last))
        return last;
    return NumberingSystemCount() > 0 ? GetNumberingSystem(0)->ClassName : std::string();
}

// An unknown className falls back to PreferredNumberingClass; if no scheme is registered at all,
// it throws.
std::unique_ptr<TNumberingSystem> CreateWizardNumbering(const std::string& className)
{
    const TNumberingSystemClass* cls = FindNumberingSystem(className);
    if (!cls)
        cls = FindNumberingSystem(PreferredNumberingClass());
    if (!cls)
        throw std::runtime_error("No numbering scheme is registered");
    return cls->Create();
}

void RememberNumbering(const std::string& className)
{
    Global().SetSetting("LastNumberingSystem", className);
}

// Builds one top key and masters master keys, then keysPerMaster change keys under each master.
// Each change key has its own lock, linked to the change key, its master and the top key. Ids
// start at 1 in insertion order, and each row's order is its id minus 1. Three masters with four
// keys each make 16 keys and 12 locks.
void BuildSimpleWizard(TTumbralFile& file,
                       TNumberingSystem& numbering,
                       int masters,
                       int keysPerMaster)
{
    CheckCount(masters, 1, 1024);
    CheckCount(keysPerMaster, 1, 1024);
    file.CheckOpen();
    // Its rows take the ids from 1 on, which only a project without keys and locks has free.
    if (file.KeyCount() > 0 || file.LockCount() > 0)
        throw TTumbralException("Wizard_ProjectNotEmpty");
    RunBuild(file, [&](TBuildProgress& progress) {
        TWizardRowWriter rows(file);

        // Plain inserts skip the project file's number checks, so they are made here: a
        // scheme that repeats a number must not leave two keys (or locks) sharing it.
        std::set<std::string> keyNumbers, lockNumbers;
        int64_t keyId = 0, lockId = 0;
        auto addKey = [&](const std::string& number) {
            CheckNumber(keyNumbers, number, "Error_KeyNumberRequired", "Error_KeyNumberInUse");
            ++keyId;
            rows.InsertKey(keyId, number, keyId - 1);
            return keyId;
        };
        auto addLock = [&](const std::string& number) {
            CheckNumber(lockNumbers, number, "Error_LockNumberRequired", "Error_LockNumberInUse");
            ++lockId;
            rows.InsertLock(lockId, number, lockId - 1);
            return lockId;
        };
        auto link = [&](int64_t key, int64_t lock) { rows.InsertKeyLock(key, lock); };

        // Progress counts the masters plus the change keys, 15 steps for three masters of four
        // keys. The count is done in 64 bits, since it can reach 1024 × 1024 + 1024.
        const int64_t total = int64_t{keysPerMaster} * masters + masters;
        int64_t done = 0;
        numbering.Reset();
        // Uses three levels, with Path {} for the top key, {i} for master i and {i, j} for change
        // key j under that master.
        numbering.Levels = 3;
        numbering.Path.clear();
        const int64_t top = addKey(numbering.KeyNumber());
        std::vector<int64_t> masterIds;
        for (int i = 0; i < masters; ++i) {
            numbering.Path = {i};
            masterIds.push_back(addKey(numbering.KeyNumber()));
            progress.Report(++done, total);
        }
        for (int i = 0; i < masters; ++i) {
            for (int j = 0; j < keysPerMaster; ++j) {
                numbering.Path = {i, j};
                const std::string keyNumber = numbering.KeyNumber();
                const std::string lockNumber = numbering.LockNumber();
                const int64_t change = addKey(keyNumber);
                const int64_t lock = addLock(lockNumber);
                link(change, lock);
                link(masterIds[static_cast<size_t>(i)], lock);
                link(top, lock);
                progress.Report(++done, total);
            }
        }
        progress.Done();
    });
    // Reached only when RunBuild returned without throwing.
    file.SetModified();
    // The rows went in behind the in-memory tables: read the project again.
    file.LoadFile();
}

// Unlike the simple build, this one needs no empty project: rows go through the file's own inserts
// and are appended after existing rows, taking the current counts as their order. It makes one top
// key, then changeKeys change keys, each with its own lock linked to it and to the top key.
void BuildTwoLevelWizard(TTumbralFile& file, TNumberingSystem& numbering, int changeKeys)
{
    CheckCount(changeKeys, 1, 10000);
    RunBuild(file, [&](TBuildProgress& progress) {
        // Batch mode spares re-sorting the indexes after every insert.
        file.SetBatchMode(true);
        numbering.Reset();
        numbering.Levels = 2;
        numbering.Path.clear();
        RKey top;
        top.key_number = numbering.KeyNumber();
        top.key_order = file.KeyCount();
        const int64_t topId = file.InsertKey(top)->key_id;
        for (int i = 0; i < changeKeys; ++i) {
            numbering.Path = {i};
            RKey key;
            key.key_number = numbering.KeyNumber();
            key.key_order = file.KeyCount();
            RLock lock;
            lock.lock_number = numbering.LockNumber();
            lock.lock_order = file.LockCount();
            const int64_t keyId = file.InsertKey(key)->key_id;
            const int64_t lockId = file.InsertLock(lock)->lock_id;
            file.SetKeyLock(topId, lockId, true);
            file.SetKeyLock(keyId, lockId, true);
            // i is reported before its step ends, so the last report is changeKeys − 1 of
            // changeKeys; Done then shows 100.
            progress.Report(i, changeKeys);
        }
        file.SetBatchMode(false);
        progress.Done();
    });
}

// A root without children gives 2; otherwise the result is the tree depth plus one, capped at 4. A
// root whose children have children gives 3.
int WizardTreeLevels(const TWizardTreeNode& root)
{
    if (root.Children.empty())
        return 2;
    return std::min(Depth(root) + 1, 4);
}

// Counts the root and every descendant.
int WizardTreeNodeCount(const TWizardTreeNode& root)
{
    int count = 1;
    for (const auto& child : root.Children)
        count += WizardTreeNodeCount(child);
    return count;
}

// Sets Levels before Reset, the same call order as BuildTreeWizard, and numbers the nodes in
// preorder as that build does.
std::vector<std::string> WizardTreeNumbers(TNumberingSystem& numbering, const TWizardTreeNode& root)
{
    numbering.Levels = WizardTreeLevels(root);
    numbering.Reset();
    std::vector<int32_t> path;
    std::vector<std::string> numbers;
    NumberTree(numbering, root, path, numbers);
    return numbers;
}

// Walks the tree in preorder and makes a key per node. A leaf also gets a lock with the same
// number, linked to the leaf's key and then to each ancestor's key, nearest first. A root with two
// leaf children gives 3 keys and 2 locks, with the root key on both.
void BuildTreeWizard(TTumbralFile& file, TNumberingSystem& numbering, const TWizardTreeNode& root)
{
    const int nodes = WizardTreeNodeCount(root);
    RunBuild(file, [&](TBuildProgress& progress) {
        file.SetBatchMode(true);
        numbering.Levels = WizardTreeLevels(root);
        numbering.Reset();
        int keysCreated = 0, locksCreated = 0;
        std::vector<int32_t> path;
        // Key ids of the ancestors of the node being built, the root first.
        std::vector<int64_t> ancestors;
        // Held in a std::function so that the lambda can call itself.
        std::function<void(const TWizardTreeNode&)> build = [&](const TWizardTreeNode& node) {
            numbering.Path = path;
            RKey key;
            key.key_number = numbering.KeyNumber();
            key.key_order = keysCreated++;
            const int64_t keyId = file.InsertKey(key)->key_id;
            if (node.Children.empty()) {
                RLock lock;
                lock.lock_number = key.key_number;
                lock.lock_order = locksCreated++;
                const int64_t lockId = file.InsertLock(lock)->lock_id;
                file.SetKeyLock(keyId, lockId, true);
                for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
                    file.SetKeyLock(*it, lockId, true);
            }
            // keysCreated already includes this node, so done runs from 1 to nodes.
            progress.Report(keysCreated, nodes);
            ancestors.push_back(keyId);
            for (size_t i = 0; i < node.Children.size(); ++i) {
                path.push_back(static_cast<int32_t>(i));
                build(node.Children[i]);
                path.pop_back();
            }
            ancestors.pop_back();
        };
        build(root);
        file.SetBatchMode(false);
        progress.Done();
    });
}

// Reads child counts in preorder: the first is the root's, then each child's count followed by its
// own subtree. "2,0,1,0" gives a root with two children, the second of which has one leaf child.
// Each item must be digits after trimming, at most four characters and at most 1000. A node at
// depth 3 must have a count of 0, and too few or leftover counts are rejected.
TWizardTreeNode ParseWizardTree(const std::string& childCounts)
{
    std::vector<int> counts;
    std::string item;
    // The added comma closes the last item through the same branch as every other item.
    const std::string text = childCounts + ",";
    for (char c : text) {
        if (c != ',') {
            item += c;
            continue;
        }
        item = Trim(item);
        // Checking the length first keeps std::stoi away from values too large for int.
        if (!AllDigits(item) || item.size() > 4 || std::stoi(item) > 1000)
            throw TTumbralException("Wizard_InvalidTree", {childCounts});
        counts.push_back(std::stoi(item));
        item.clear();
    }
    size_t next = 0;
    std::function<void(TWizardTreeNode&, int)> fill = [&](TWizardTreeNode& node, int depth) {
        if (next >= counts.size())
            throw TTumbralException("Wizard_InvalidTree", {childCounts});
        const int count = counts[next++];
        if (count > 0 && depth >= 3)
            throw TTumbralException("Wizard_InvalidTree", {childCounts});
        node.Children.resize(static_cast<size_t>(count));
        for (auto& child : node.Children)
            fill(child, depth + 1);
    };
    TWizardTreeNode root;
    fill(root, 0);
    if (next != counts.size())
        throw TTumbralException("Wizard_InvalidTree", {childCounts});
    return root;
}

// Builds a fresh in-memory project from the preset, records entryText as LastSystemType, then
// calls build; an empty build callback counts as a refusal. Any exception closes the project and
// is rethrown, a refusal closes it and returns false, and only success updates the controls.
bool StartWizard(int64_t presetId, const std::string& entryText, const std::function<bool()>& build)
{
    TTumbralFile& file = Global().ProjectFile();
    bool built = false;
    try {
        file.NewFile(":memory:");
        RPreset preset;
        if (!Global().GetPreset(presetId, preset))
            throw TTumbralException("Invalid Preset");
        file.SelectSystemType(preset.Identifier);
        TSystemType* type = file.GetSystemType();
        if (!type)
            throw TTumbralException("Invalid Preset");
        type->ApplyPreset(presetId);
        type->EnsureValidMasterKey();
        Global().SetSetting("LastSystemType", entryText);
        built = build && build();
    } catch (...) {
        file.Close();
        throw;
    }
    if (!built) {
        file.Close();
        return false;
    }
    if (TSystemType* type = file.GetSystemType())
        type->UpdateControlsEnabled();
    return true;
}

// Expands "base+count" into count + 1 numbers, counting up from base's trailing digits, each
// passed to ZeroPadded with those digits' width and placed after the prefix. "a07+3" uses prefix
// "A", numbers 7 to 10 and width 2. The text is trimmed and upper-cased; without a '+' or with an
// unusable count, it comes back as one number.
std::vector<std::string> ExpandNumbers(const std::string& text)
{
    std::string value = Trim(text);
    if (value.empty())
        return {};
    for (char& c : value)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t plus = value.find('+');
    if (plus == std::string::npos)
        return {value};
    const std::string base = Trim(value.substr(0, plus));
    const std::string countText = Trim(value.substr(plus + 1));
    const bool negative = !countText.empty() && countText[0] == '-';
    const std::string countDigits = negative ? countText.substr(1) : countText;
    // More than three digits can never pass the range check below.
    if (!AllDigits(countDigits) || countDigits.size() > 4)
        return {value};
    const int count = negative ? -std::stoi(countDigits) : std::stoi(countDigits);
    // Only counts from 0 to 998 pass; any other value returns the text as one number.
    if (count + 1 < 1 || count + 1 > 999)
        return {value};

    size_t digitsAt = base.size();
    while (digitsAt > 0 && std::isdigit(static_cast<unsigned char>(base[digitsAt - 1])))
        --digitsAt;
    const std::string prefix = base.substr(0, digitsAt);
    const std::string digits = base.substr(digitsAt);
    int64_t start = 1;
    int width = static_cast<int>(countText.size());
    // Without trailing digits, counting starts at 1 with the count text's length as the width, so
    // "K+2" gives numbers 1 to 3 of width 1 after "K". With digits, the limit of 15 keeps
    // std::stoll and start + i within int64_t.
    if (!digits.empty()) {
        // A start too large to count from is no range.
        if (digits.size() > 15)
            return {value};
        start = std::stoll(digits);
        width = static_cast<int>(digits.size());
    }
    std::vector<std::string> numbers;
    numbers.reserve(static_cast<size_t>(count) + 1);
    for (int64_t i = 0; i <= count; ++i)
        numbers.push_back(prefix + ZeroPadded(start + i, width));
    return numbers;
}

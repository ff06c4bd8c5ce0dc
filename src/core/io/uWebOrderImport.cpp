/*
 * Reads a web shop's JSON order and makes it a new project. The bytes become UTF-8 text,
 * CheckDepth bounds the nesting, the parser builds a tree, and ReadWebOrder copies each member
 * into an RWebOrder through TOrderReader, rejecting wrong kinds and bad key and lock numbers.
 * FindWebOrderPreset then turns the order's PresetId into a preset. BuildWebOrderProject applies
 * that preset's system type to an empty or new file and has FillProject insert hardware, keys,
 * locks and links inside one bulk transaction. Both ImportWebOrder (from a path) and
 * TWebOrderFileFormat::Read (from a stream) read and resolve everything before anything is made.
 */
#include "core/io/uWebOrderImport.h"

#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/io/uFileFormats.h"
#include "core/io/uTextFile.h"
#include "core/io/uWebOrderText.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uRecordTraits.h"
#include "core/storage/uTumbralFile.h"

#include <charconv>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace {

using TJson = nlohmann::json;

// The parser recurses once per level: the depth is checked on the raw text first, outside
// strings, so no order can take the stack or the parser's memory far.
void CheckDepth(std::string_view text, const std::string& fileName)
{
    // Brackets are counted only outside strings; escaped marks the character after a backslash, so
    // an escaped quote does not end a string. For {"a":[[1]]} the depth reaches 3. The exception
    // is raised at the opening bracket that passes the limit, before the parser sees any of the
    // text.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxWebOrderDepth)
                throw TTumbralException("Error_WebOrderTooDeep",
                                        {fileName, std::to_string(kMaxWebOrderDepth)});
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// Keeps the file name for messages, so every wrong member raises a translated error naming its
// path, such as "Keys[2].Number".
class TOrderReader
{
public:
    explicit TOrderReader(const std::string& fileName)
        : m_fileName(fileName)
    {}

    // A text member: strings as they are, numbers in decimal, missing or null empty.
    std::string Text(const TJson& object, const char* name, const std::string& path) const
    {
        // A missing member gives empty text. A null member also gives empty text through
        // WebOrderValueText. Booleans, objects and arrays make it fail, and the exception names
        // path plus member.
        auto it = object.find(name);
        if (it == object.end())
            return {};
        std::string text;
        if (!WebOrderValueText(*it, text))
            throw TTumbralException("Error_WebOrderText", {path + name, m_fileName});
        return text;
    }

    // A list member: missing or null is an empty list; anything but an array of objects fails.
    const TJson* List(const TJson& root, const char* name) const
    {
        // The returned pointer points into root and stays valid only while root lives. Every
        // element is checked to be an object here, so callers can index the list without checking
        // again.
        auto it = root.find(name);
        if (it == root.end() || it->is_null())
            return nullptr;
        if (!it->is_array())
            throw TTumbralException("Error_WebOrderList", {name, m_fileName});
        for (size_t i = 0; i < it->size(); ++i)
            if (!(*it)[i].is_object())
                throw TTumbralException(
                    "Error_WebOrderList",
                    {std::string(name) + "[" + std::to_string(i) + "]", m_fileName});
        return &*it;
    }

    // For "Keys" and 2 this gives "Keys[2].", which Text then prefixes to a member name.
    static std::string Path(const char* list, size_t index)
    {
        return std::string(list) + "[" + std::to_string(index) + "].";
    }

private:
    std::string m_fileName;
};

// The project file's rules for a new number, checked on the whole order before anything is made.
void CheckNumbers(const std::vector<RWebOrderItem>& items,
                  const char* required,
                  const char* controls,
                  const char* inUse)
{
    // For each item the checks run in the order empty, control characters, repeated, and the first
    // failure throws. Numbers are compared exactly as read, so "K1" and "K1 " count as two
    // different numbers.
    std::unordered_set<std::string> seen;
    seen.reserve(items.size());
    for (const RWebOrderItem& item : items) {
        if (item.Number.empty())
            throw TTumbralException(required);
        if (HasControlCharacters(item.Number))
            throw TTumbralException(controls, {VisibleControls(item.Number)});
        if (!seen.insert(item.Number).second)
            throw TTumbralException(inUse, {item.Number});
    }
}

std::string Trimmed(const std::string& s)
{
    // Only space, tab, CR and LF count as blanks. Text made only of blanks becomes empty.
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::unique_ptr<TMinQuery> Prepared(TTumbralFile& file, const char* sql)
{
    // The query is prepared once and run once per row, with its parameters bound again before each
    // Execute.
    auto q = file.Database().CreateQuery();
    q->SetSQL(sql);
    q->Prepare();
    return q;
}

void FillProject(TTumbralFile& file, const RWebOrder& order)
{
    // Must run inside the bulk transaction that BuildWebOrderProject opens. The order's whole text
    // and the customer's details go in as project settings.
    file.SetInfo("JSON", order.Text);
    file.SetInfo("CustomerName", order.CustomerName);
    file.SetInfo("CustomerEmail", order.CustomerEmail);
    file.SetInfo("PhoneNumber", order.PhoneNumber);
    file.SetInfo("ContactPerson", order.ContactPerson);
    file.SetInfo("SystemNotes", order.SystemNotes);

    auto& db = file.Database();
    // Maps each part number to the row id that LastInsertRowId reports for it. ReadWebOrder has
    // already trimmed the part numbers and kept only the first of each, so no emplace is dropped.
    std::unordered_map<std::string, int64_t> hardwareIds;
    auto insertHardware =
        Prepared(file, "insert into hardware(part_number, part_description) values(?,?)");
    for (const RNameValue& item : order.Hardware) {
        insertHardware->GetParam(0).SetAsUTF8String(item.name);
        insertHardware->GetParam(1).SetAsUTF8String(item.value);
        insertHardware->Execute();
        hardwareIds.emplace(item.name, db.LastInsertRowId());
    }
    // The default part is trimmed so that it matches the trimmed part numbers. When no hardware
    // row has that part, the setting is not written.
    if (auto it = hardwareIds.find(Trimmed(order.DefaultPartNumber)); it != hardwareIds.end())
        file.SetInfo("DefaultHardwareId", std::to_string(it->second));

    // A new project has no keys or locks: ids from 1 in order are free.
    std::unordered_map<std::string, int64_t> keyIds, lockIds;
    keyIds.reserve(order.Keys.size());
    lockIds.reserve(order.Locks.size());
    auto insertKey = Prepared(file,
                              "insert into keys(key_id, key_number, key_description, key_order, "
                              "key_version) values(?,?,?,?,0)");
    for (size_t i = 0; i < order.Keys.size(); ++i) {
        const RWebOrderItem& key = order.Keys[i];
        // Each id is the item's position plus 1, and its order is the position itself: the first
        // key gets id 1 and order 0.
        const int64_t id = static_cast<int64_t>(i) + 1;
        insertKey->GetParam(0).SetAsInteger(id);
        insertKey->GetParam(1).SetAsUTF8String(key.Number);
        insertKey->GetParam(2).SetAsUTF8String(key.Description);
        insertKey->GetParam(3).SetAsInteger(static_cast<int64_t>(i));
        insertKey->Execute();
        // CheckNumbers has made the numbers unique, so each number maps to exactly one id.
        keyIds.emplace(key.Number, id);
    }
    auto insertLock = Prepared(file,
                               "insert into locks(lock_id, lock_number, lock_description, "
                               "lock_order, lock_version, hardware_id) values(?,?,?,?,0,?)");
    for (size_t i = 0; i < order.Locks.size(); ++i) {
        const RWebOrderItem& lock = order.Locks[i];
        const int64_t id = static_cast<int64_t>(i) + 1;
        insertLock->GetParam(0).SetAsInteger(id);
        insertLock->GetParam(1).SetAsUTF8String(lock.Number);
        insertLock->GetParam(2).SetAsUTF8String(lock.Description);
        insertLock->GetParam(3).SetAsInteger(static_cast<int64_t>(i));
        // Each lock looks its own part up: one without a known part has none.
        if (auto it = hardwareIds.find(Trimmed(lock.PartNumber)); it != hardwareIds.end())
            insertLock->GetParam(4).SetAsInteger(it->second);
        else
            insertLock->GetParam(4).SetNull();
        insertLock->Execute();
        lockIds.emplace(lock.Number, id);
    }
    auto insertLink =
        Prepared(file, "insert into key_lock(key_id, lock_id, key_lock_version) values(?,?,0)");
    std::unordered_set<uint64_t> linked;
    for (const RWebOrderLink& link : order.Links) {
        auto key = keyIds.find(link.KeyNumber);
        auto lock = lockIds.find(link.LockNumber);
        // A link whose key or lock number names no item of the order is dropped without an error.
        if (key == keyIds.end() || lock == lockIds.end())
            continue;
        // An order that names a pair twice assigns it once.
        const uint64_t pair =
            static_cast<uint64_t>(key->second) << 32 | static_cast<uint64_t>(lock->second);
        if (!linked.insert(pair).second)
            continue;
        insertLink->GetParam(0).SetAsInteger(key->second);
        insertLink->GetParam(1).SetAsInteger(lock->second);
        insertLink->Execute();
    }
}

class TWebOrderFileFormat : public TFileFormat
{
public:
    std::string Name() const override { return "Web Order"; }

    std::string ActionName() const override { return "actImportJson"; }

    std::string DialogName() const override { return "dlgImportJson"; }

    std::vector<RFileFilter> Filters() const override { return {{"JSON", "*.json"}, {"All", "*"}}; }

    std::string DefaultExtension() const override { return "json"; }

    bool CanRead() const override { return true; }

    void Read(std::istream& in, TTumbralFile& file, const RFormatOptions&) const override
    {
        std::string bytes;
        char buffer[65536];
        // The last, partial read fails the stream but still sets gcount, so the condition also
        // takes that final chunk. The size is checked after each chunk, so at most one 64 KiB
        // buffer more than the limit is ever held.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            bytes.append(buffer, static_cast<size_t>(in.gcount()));
            if (bytes.size() > kMaxWebOrderBytes)
                throw TTumbralException("Error_WebOrderTooLarge",
                                        {Name(), std::to_string(kMaxWebOrderBytes >> 20)});
        }
        // A stream has no path, so the format's name stands in for the file name in messages.
        const RWebOrder order = ReadWebOrder(bytes, Name());
        BuildWebOrderProject(file, order, FindWebOrderPreset(order.PresetId));
    }
};

} // namespace

RWebOrder ReadWebOrder(std::string_view bytes, const std::string& fileName)
{
    // This check is repeated here for callers that hand over bytes directly.
    if (bytes.size() > kMaxWebOrderBytes)
        throw TTumbralException("Error_WebOrderTooLarge",
                                {fileName, std::to_string(kMaxWebOrderBytes >> 20)});
    RWebOrder order;
    // The converted text is parsed and later stored as the project's "JSON" setting.
    order.Text = TextAsUtf8(bytes);
    CheckDepth(order.Text, fileName);
    TJson root;
    try {
        root = TJson::parse(order.Text);
    } catch (const TJson::parse_error& e) {
        std::string what = e.what();
        // Without the parser's own tag ("[json.exception.parse_error.101] ").
        if (const size_t tag = what.find("] "); !what.empty() && what[0] == '[' && tag != what.npos)
            what.erase(0, tag + 2);
        // e.byte is the parser's position in the text, and it goes into the message.
        throw TTumbralException("Error_WebOrderParse", {fileName, std::to_string(e.byte), what});
    } catch (const TJson::exception& e) {
        // Other parser errors carry no position, so "0" is reported.
        throw TTumbralException("Error_WebOrderParse", {fileName, "0", e.what()});
    }
    if (!root.is_object())
        throw TTumbralException("Error_WebOrderNotObject", {fileName});

    const TOrderReader r(fileName);
    order.PresetId = r.Text(root, "PresetId", "");
    // A missing or null ClientInfo leaves the customer fields empty. Any value that is not an
    // object fails.
    if (auto ci = root.find("ClientInfo"); ci != root.end() && !ci->is_null()) {
        if (!ci->is_object())
            throw TTumbralException("Error_WebOrderObject", {"ClientInfo", fileName});
        order.CustomerName = r.Text(*ci, "Name", "ClientInfo.");
        order.CustomerEmail = r.Text(*ci, "Email", "ClientInfo.");
        order.PhoneNumber = r.Text(*ci, "Phone", "ClientInfo.");
        order.ContactPerson = r.Text(*ci, "ContactPerson", "ClientInfo.");
        order.SystemNotes = r.Text(*ci, "Notes", "ClientInfo.");
    }
    // Read by the first job; checked here so that a project is never made from an order whose
    // job would fail.
    r.Text(root, "QuotedPrice", "");
    order.DefaultPartNumber = r.Text(root, "DefaultPartNumber", "");

    if (const TJson* list = r.List(root, "Hardware")) {
        std::unordered_set<std::string> parts;
        for (size_t i = 0; i < list->size(); ++i) {
            const TJson& e = (*list)[i];
            const std::string path = TOrderReader::Path("Hardware", i);
            // Every member is type-checked before the blank test, so an entry with a blank part
            // number is skipped only after its description has passed.
            const std::string part = Trimmed(r.Text(e, "PartNumber", path));
            const std::string description = r.Text(e, "Description", path);
            if (part.empty())
                continue;
            for (const auto& [field, text] :
                 {std::pair{TTumbralFile::THardwareField::PartNumber, part},
                  std::pair{TTumbralFile::THardwareField::PartDescription, description}}) {
                // HardwareTextProblem gives a message key, or empty text when the catalogue can
                // hold the text. The part number is passed along for the message.
                const std::string problem = TTumbralFile::HardwareTextProblem(field, text);
                if (!problem.empty())
                    throw TTumbralException(problem, {part});
            }
            // A part listed twice keeps its first description.
            if (parts.insert(part).second)
                order.Hardware.push_back({part, description});
        }
    }
    // Quantity is only checked to be readable as text and is not kept. Numbers are kept as read,
    // not trimmed, and PartNumber is read only for locks.
    const auto readItems = [&](const char* name, bool locks) {
        std::vector<RWebOrderItem> items;
        if (const TJson* list = r.List(root, name)) {
            items.reserve(list->size());
            for (size_t i = 0; i < list->size(); ++i) {
                const TJson& e = (*list)[i];
                const std::string path = TOrderReader::Path(name, i);
                RWebOrderItem item;
                item.Number = r.Text(e, "Number", path);
                item.Description = r.Text(e, "Description", path);
                if (locks)
                    item.PartNumber = r.Text(e, "PartNumber", path);
                r.Text(e, "Quantity", path);
                items.push_back(std::move(item));
            }
        }
        return items;
    };
    // Both lists are read before CheckNumbers runs, so an error about a member's kind anywhere in
    // Keys or Locks comes before any number rule.
    order.Keys = readItems("Keys", false);
    order.Locks = readItems("Locks", true);
    CheckNumbers(order.Keys,
                 "Error_KeyNumberRequired",
                 "Error_KeyNumberControlChars",
                 "Error_KeyNumberInUse");
    CheckNumbers(order.Locks,
                 "Error_LockNumberRequired",
                 "Error_LockNumberControlChars",
                 "Error_LockNumberInUse");
    // Links keep both numbers as text. FillProject matches them to ids and drops the ones it
    // cannot match.
    if (const TJson* list = r.List(root, "Links")) {
        order.Links.reserve(list->size());
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string path = TOrderReader::Path("Links", i);
            order.Links.push_back(
                {r.Text((*list)[i], "KeyNumber", path), r.Text((*list)[i], "LockNumber", path)});
        }
    }
    return order;
}

RPreset FindWebOrderPreset(const std::string& presetId)
{
    int64_t id = 0;
    const char* end = presetId.data() + presetId.size();
    // The id counts only when from_chars reads the whole text to a non-zero value. "-3" is the id
    // -3, while "0", "12a" and "+4" are taken as identifiers (from_chars accepts no '+').
    const auto [ptr, ec] = std::from_chars(presetId.data(), end, id);
    const bool isId = !presetId.empty() && ec == std::errc() && ptr == end && id != 0;
    RPreset preset;
    if (isId) {
        // The check after the branch raises "Invalid Preset ID" when the preset is left with Id 0.
        Global().GetPreset(id, preset);
    } else {
        // An empty identifier would list every type's presets.
        const APresets list = presetId.empty() ? APresets{} : Global().ListPresets(presetId);
        if (list.empty())
            throw TTumbralException("Unknown Preset ID", {presetId});
        // Only the first preset that ListPresets gives is used.
        preset = list.front();
    }
    if (preset.Id == 0)
        throw TTumbralException("Invalid Preset ID", {presetId});
    return preset;
}

void BuildWebOrderProject(TTumbralFile& file, const RWebOrder& order, const RPreset& preset)
{
    // The rows take the ids from 1 on, which only an empty project has free; a project with
    // records is refused as it is.
    if (file.IsOpen() && (file.KeyCount() > 0 || file.LockCount() > 0 || file.HardwareCount() > 0))
        throw TTumbralException("Error_WebOrderProjectNotEmpty");
    // Tells the catch block whether a transaction is open that must be rolled back.
    bool inBulk = false;
    try {
        if (!file.IsOpen())
            file.NewFile(":memory:");
        // Selecting the type is checked by reading it back: no type, or a type with another
        // identifier, fails.
        file.SelectSystemType(preset.Identifier);
        TSystemType* type = file.GetSystemType();
        if (!type || type->Identifier() != preset.Identifier)
            throw TTumbralException("Invalid Preset ID", {std::to_string(preset.Id)});
        type->ApplyPreset(preset.Id);
        type->EnsureValidMasterKey();
        // The type's own settings first, so that nothing of them waits past the transaction.
        file.FlushPendingSaves();
        file.BeginBulk();
        inBulk = true;
        FillProject(file, order);
        // This is cleared before EndBulk(true), so a failing commit is not followed by a rollback.
        inBulk = false;
        file.EndBulk(true);
        file.SetModified();
        // The rows went in behind the in-memory tables.
        file.LoadFile();
        type = file.GetSystemType();
        if (type)
            type->UpdateControlsEnabled();
    } catch (...) {
        // On any failure the transaction is rolled back when it is open, the file is closed, and
        // the exception goes on. The caller always finds the file closed after an error.
        if (inBulk)
            file.EndBulk(false);
        file.Close();
        throw;
    }
}

void ImportWebOrder(const std::string& fileName)
{
    // The caller asked about unsaved changes: after this, the order's project or none is open.
    TTumbralFile& file = Global().ProjectFile();
    file.Close();
    std::error_code ec;
    // The error_code overloads do not throw. A missing or unreadable path makes exists false and
    // raises the plain "JSON file not found".
    const auto status = std::filesystem::status(fileName, ec);
    if (!std::filesystem::exists(status))
        throw TTumbralException("JSON file not found", {fileName});
    // The size check here is made only for regular files, and only when file_size succeeds.
    // ReadWebOrder checks the size again on the bytes actually read.
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(fileName, ec);
        if (!ec && size > kMaxWebOrderBytes)
            throw TTumbralException("Error_WebOrderTooLarge",
                                    {fileName, std::to_string(kMaxWebOrderBytes >> 20)});
    }
    // The order is read and its preset found before BuildWebOrderProject touches the file, so a
    // bad order or an unknown preset never leaves half a project.
    const RWebOrder order = ReadWebOrder(ReadFileBytes(fileName), fileName);
    const RPreset preset = FindWebOrderPreset(order.PresetId);
    BuildWebOrderProject(file, order, preset);
}

const TFileFormat& WebOrderFileFormat()
{
    // A function-local static: it is built on the first call and shared by every caller after
    // that.
    static const TWebOrderFileFormat format;
    return format;
}

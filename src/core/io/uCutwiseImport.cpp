/*
 * Reads a Cutwise backup into a new in-memory project; the backup is line-based text made of
 * blocks, each closed by a marker line. ReadCutwiseBackup splits the text into the system block
 * and the key blocks. CutwiseSystemValues turns the system block, including its two embedded JSON
 * objects, into one name-value map, and CutwiseSystemType picks the system type from that map.
 * SelectCutwiseKeys marks the keys worth keeping, and CutwiseImportRows turns them into import
 * rows with parent numbers. ImportCutwiseText runs this chain, creates the project, applies the
 * system values and imports keys and locks, closing the project if any later step fails.
 */
#include "core/io/uCutwiseImport.h"

#include "core/common/uPlatform.h"
#include "core/common/uTumbralException.h"
#include "core/engine/ic/uSystemType_GenericIC.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/io/uFileFormats.h"
#include "core/io/uImportKeys.h"
#include "core/io/uTextFile.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

// Once a block holds this many lines, its next line fails as a format error, whether or not it is
// a marker.
constexpr size_t kMaxBlockLines = 100;
// Bounds each ancestor walk, so a cycle of parent ids in the file cannot loop forever.
constexpr int kMaxAncestorSteps = 100;
const char* const kFormatError = "Invalid Cutwise File Format";

// The value of the first line "name=..." of a block; empty when there is none.
std::string BlockValue(const std::vector<std::string>& lines, const std::string& name)
{
    // The line must be longer than the name, with '=' right after it: 'key_id' alone does not
    // match, and 'key_id=' gives empty text. Only the first matching line counts.
    for (const auto& line : lines) {
        if (line.size() > name.size() && line[name.size()] == '='
            && line.compare(0, name.size(), name) == 0)
            return line.substr(name.size() + 1);
    }
    return {};
}

bool ReadInteger(const std::string& text, int64_t& value)
{
    // The whole text must be one decimal integer within int64 range. from_chars rejects spaces and
    // a leading '+', so ' 5' and '+5' fail while '-5' succeeds.
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

std::string JsonText(const nlohmann::json& value)
{
    // Numbers and booleans become text, for example 3 gives "3" and true gives "true". Floats use
    // the shortest text that reads back to the same double. Arrays and objects are dumped as JSON.
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get<std::string>();
    case nlohmann::json::value_t::number_integer:
        return std::to_string(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return std::to_string(value.get<uint64_t>());
    case nlohmann::json::value_t::number_float: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
        return std::string(buffer, result.ptr);
    }
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return {};
    default:
        return value.dump();
    }
}

// Copies the named members of the JSON object in the value "from" into the list.
void AddJsonMembers(std::map<std::string, std::string>& values,
                    const std::string& from,
                    std::initializer_list<const char*> members)
{
    // A missing or empty source leaves object null, so every member is then set to empty.
    const std::string text = values.count(from) ? values[from] : std::string();
    nlohmann::json object;
    if (!text.empty()) {
        try {
            object = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            // A parse error names the source entry and keeps the parser's message.
            throw std::runtime_error("[TfrmImportCutwise] " + from + ": " + e.what());
        }
    }
    for (const char* member : members) {
        std::string value;
        if (object.is_object()) {
            auto it = object.find(member);
            if (it != object.end())
                value = JsonText(*it);
        }
        // Each member is always written, empty when absent, and overwrites any plain line of the
        // same name.
        values[member] = value;
    }
}

std::string Value(const std::map<std::string, std::string>& values, const char* name)
{
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
}

bool IntegerValue(const std::map<std::string, std::string>& values, const char* name, int32_t& out)
{
    int64_t v = 0;
    if (!ReadInteger(Value(values, name), v))
        return false;
    // Out-of-range values are clamped rather than rejected; for example, 5000000000 gives
    // 2147483647.
    out = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return true;
}

void ApplySystem(TTumbralFile& file, const std::map<std::string, std::string>& values)
{
    // A backup without a guid keeps the project's own UUID. The other info fields are always set,
    // so they are cleared when absent.
    if (const std::string guid = Value(values, "sys_guid"); !guid.empty())
        file.SetInfo("UUID", guid);
    file.SetInfo("SystemNumber", Value(values, "sys_number"));
    file.SetInfo("SystemName", Value(values, "sys_name"));
    file.SetInfo("CustomerName", Value(values, "client_name"));
    file.SetInfo("CustomerEmail", Value(values, "client_email"));
    file.SetInfo("PhoneNumber", Value(values, "client_phone"));

    // Only inline system types take the key settings; any other type keeps just the info fields.
    auto* inl = dynamic_cast<TSystemType_GenericInline*>(file.GetSystemType());
    if (!inl)
        return;
    int32_t n = 0;
    // Without symbols the type keeps its own: an empty set would leave no cut at all.
    if (const std::string symbols = Value(values, "Symbols"); !symbols.empty()) {
        inl->SetCutSymbols(symbols);
        // The deepest cut is the index of the last symbol; for example, ten symbols give 9.
        inl->SetDeepestCut(static_cast<int32_t>(inl->CutSymbols.size()) - 1);
    }
    if (IntegerValue(values, "Cuts", n))
        inl->SetNumberPins(n);
    if (IntegerValue(values, "MaxFirstCut", n))
        inl->SetDeepestFirstCut(n);
    if (IntegerValue(values, "Step", n))
        inl->SetMinCutDiff(n);
    if (IntegerValue(values, "MACS", n))
        inl->SetMaxAdjDiff(n);
    if (IntegerValue(values, "MaxAlike", n))
        inl->SetMaxAlikeAdjCuts(n);
    if (const std::string order = Value(values, "Order"); !order.empty())
        inl->SetCylinderOrder(order);
    if (auto* ic = dynamic_cast<TSystemType_GenericIC*>(inl)) {
        if (IntegerValue(values, "Stack", n))
            ic->SetICStackHeight(n);
        // The gap is measured from the deepest cut, so it depends on the symbols being applied
        // first: a sleeve of 12 with a deepest cut of 9 gives a gap of 3.
        if (IntegerValue(values, "Sleeve", n))
            ic->SetICGap(n - ic->DeepestCut);
        // Set even when empty, which clears any control code the type had.
        ic->SetICControlCode(Value(values, "ControlKey"));
    }
    // The top master key as the other program had it, checked only when coding: a key our rules
    // refuse stays visible (in red) instead of being replaced. A backup without one keeps the
    // key a new project draws.
    if (const std::string master = Value(values, "TMK"); !master.empty())
        inl->SetMasterKeyUnchecked(master);
    // Saved once, after all the setters have run.
    inl->SaveSettings();
}

class TCutwiseFileFormat : public TFileFormat
{
public:
    std::string Name() const override { return "Cutwise"; }

    std::string ActionName() const override { return "actImportCutwise"; }

    std::string DialogName() const override { return "dlgOpenCutwise"; }

    std::vector<RFileFilter> Filters() const override
    {
        return {{"Cutwise Backup", "*.Cutwise"}, {"All Files", "*"}};
    }

    std::string DefaultExtension() const override { return "Cutwise"; }

    bool CanRead() const override { return true; }

    void Read(std::istream& in, TTumbralFile& file, const RFormatOptions&) const override
    {
        // The whole stream is read into memory before parsing starts.
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        ImportCutwiseText(bytes, file);
    }
};

} // namespace

RCutwiseBackup ReadCutwiseBackup(const std::string& text)
{
    RCutwiseBackup backup;
    std::vector<std::string> block;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // Lines are split on LF and a trailing CR is dropped, so both LF and CR LF files read the
        // same.
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (block.size() >= kMaxBlockLines)
            throw TTumbralException(kFormatError);
        // A block's lines come before its marker. '!System' takes the lines gathered so far as the
        // system text, joined with CR LF, and a later '!System' replaces an earlier one.
        if (line == "!System") {
            backup.SystemText.clear();
            for (const auto& l : block)
                backup.SystemText += l + "\r\n";
        } else if (line == "!Key") {
            RImportKey key;
            int64_t id = 0;
            // A failed parse leaves the field at its default. A key is kept only when it has a
            // nonzero id, a number and cuts; otherwise it is dropped.
            if (ReadInteger(BlockValue(block, "key_id"), id))
                key.KeyId = id;
            if (ReadInteger(BlockValue(block, "parent_key_id"), id))
                key.ParentKeyId = id;
            key.Number = BlockValue(block, "key_number");
            key.Description = BlockValue(block, "key_description");
            key.Cuts = BlockValue(block, "key_cuts");
            if (key.KeyId != 0 && !key.Number.empty() && !key.Cuts.empty())
                backup.Keys.push_back(std::move(key));
        }
        // Every marker line, known or not, starts a new block; empty lines are skipped.
        if (!line.empty() && line[0] == '!')
            block.clear();
        else if (!line.empty())
            block.push_back(std::move(line));
    }
    return backup;
}

void SelectCutwiseKeys(std::vector<RImportKey>& keys)
{
    // The pointers stay valid because keys is not resized here. Sorting them by id allows a binary
    // search while keys itself keeps file order. When ids repeat, the stable sort makes the search
    // find the first such key in file order.
    std::vector<RImportKey*> byId;
    byId.reserve(keys.size());
    for (auto& key : keys)
        byId.push_back(&key);
    std::stable_sort(byId.begin(), byId.end(), [](const RImportKey* a, const RImportKey* b) {
        return a->KeyId < b->KeyId;
    });
    auto find = [&byId](int64_t id) -> RImportKey* {
        auto it =
            std::lower_bound(byId.begin(), byId.end(), id, [](const RImportKey* k, int64_t v) {
                return k->KeyId < v;
            });
        return it != byId.end() && (*it)->KeyId == id ? *it : nullptr;
    };
    for (auto& key : keys) {
        // Only keys with a description are chosen, together with every ancestor found by id, so a
        // master without a description above a described key is chosen too.
        if (key.Description.empty())
            continue;
        key.Selected = true;
        RImportKey* at = &key;
        for (int step = 0; step < kMaxAncestorSteps; ++step) {
            RImportKey* parent = find(at->ParentKeyId);
            if (!parent)
                break;
            parent->Selected = true;
            at = parent;
        }
    }
}

std::vector<RImportRow> CutwiseImportRows(const std::vector<RImportKey>& keys)
{
    // emplace keeps the first key of a repeated id.
    std::map<int64_t, const RImportKey*> byId;
    for (const auto& key : keys)
        byId.emplace(key.KeyId, &key);
    std::vector<RImportRow> rows;
    for (const auto& key : keys) {
        if (!key.Selected)
            continue;
        RImportRow& row = rows.emplace_back();
        row.KeyNumber = key.Number;
        row.Description = key.Description;
        row.Cuts = key.Cuts;
        auto parent = byId.find(key.ParentKeyId);
        // A zero or unknown parent id leaves the parent number empty, so the key is imported
        // without a parent.
        if (key.ParentKeyId != 0 && parent != byId.end())
            row.ParentKeyNumber = parent->second->Number;
    }
    return rows;
}

std::map<std::string, std::string> CutwiseSystemValues(const std::string& systemText)
{
    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos < systemText.size()) {
        // Split on CR LF, the way ReadCutwiseBackup joined the lines. Lines without '=' or with an
        // empty name are skipped, and the first line with a given name wins.
        size_t end = systemText.find("\r\n", pos);
        if (end == std::string::npos)
            end = systemText.size();
        const std::string line = systemText.substr(pos, end - pos);
        pos = end + 2;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    AddJsonMembers(values,
                   "key_config",
                   {"Cuts", "Step", "MaxFirstCut", "MACS", "Symbols", "Stack", "Sleeve"});
    AddJsonMembers(values, "perm_config", {"TMK", "Order", "MaxAlike", "ControlKey"});
    return values;
}

std::string CutwiseSystemType(const std::map<std::string, std::string>& values)
{
    // Only the class 'SFICByChamber' maps to the IC type; any other or missing class gives the
    // plain inline type.
    const std::string identifier =
        Value(values, "sys_class") == "SFICByChamber" ? "Inline_GenericIC" : "Inline_Generic";
    if (!FindSystemTypeClass(identifier))
        throw TTumbralException("Invalid System Identifier", {identifier});
    return identifier;
}

void ImportCutwiseText(const std::string& bytes, TTumbralFile& file)
{
    // All parsing and selection happen before NewFile, so a malformed backup fails before any
    // project is created.
    RCutwiseBackup backup = ReadCutwiseBackup(TextAsUtf8(bytes));
    const std::map<std::string, std::string> values = CutwiseSystemValues(backup.SystemText);
    const std::string identifier = CutwiseSystemType(values);
    SelectCutwiseKeys(backup.Keys);
    TImportKeys import(file);
    import.Rows = CutwiseImportRows(backup.Keys);

    // From here on, a failure closes the newly made project before the error is raised again.
    file.NewFile(":memory:");
    try {
        file.SelectSystemType(identifier);
        ApplySystem(file, values);
        import.ImportKeysAndLocks();
    } catch (...) {
        file.Close();
        throw;
    }
}

void ImportCutwiseBackup(const std::string& path, TTumbralFile& file)
{
    // Checked first, so a missing file raises FileNotFound with the path.
    if (!FileExists(path))
        throw TTumbralException("FileNotFound", {path});
    ImportCutwiseText(ReadFileBytes(path), file);
}

const TFileFormat& CutwiseFileFormat()
{
    // Made on first use and shared by every caller.
    static const TCutwiseFileFormat format;
    return format;
}

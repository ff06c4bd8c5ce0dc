// The project's hardware catalogue and its text form.
#include "core/common/uTumbralException.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <charconv>

namespace {

// Strips leading and trailing space, tab, CR, LF, vertical tab and form feed, so "  P7 \r\n" gives
// "P7". A text made only of these characters gives an empty string.
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Refuses an item the catalogue text could not carry back as it is.
void CheckHardwareTexts(const RHardware& hardware)
{
    using TField = TTumbralFile::THardwareField;
    // Checks the part number first, then the description, and throws on the first problem found.
    // The part number is the message argument even when it is the description that failed.
    for (auto [field, text] : {std::pair{TField::PartNumber, &hardware.part_number},
                               std::pair{TField::PartDescription, &hardware.part_description}}) {
        std::string problem = TTumbralFile::HardwareTextProblem(field, *text);
        if (!problem.empty())
            throw TTumbralException(problem, {hardware.part_number});
    }
}

} // namespace

// Part numbers refuse "=" because HardwareText writes "part=description" and ApplyHardwareText
// splits each line at its first "=". Blank codes also refuse ":", which ends the code on the first
// line, and "=", which would make that line read as a part line. Descriptions are the rest of a
// line after its separator, so only a line break would corrupt them.
std::string TTumbralFile::HardwareTextProblem(THardwareField field, const std::string& text)
{
    switch (field) {
    case THardwareField::PartNumber:
        return text.find_first_of("=\r\n") == std::string::npos ? "" : "ERROR_PartNumberCharacters";
    case THardwareField::BlankCode:
        return text.find_first_of(":=\r\n") == std::string::npos ? "" : "ERROR_BlankCodeCharacters";
    case THardwareField::PartDescription:
    case THardwareField::BlankDescription:
        break;
    }
    return text.find_first_of("\r\n") == std::string::npos ? "" : "ERROR_HardwareLineBreak";
}

// Both sorted views are rebuilt from m_hardware, which keeps database order. FindHardware and
// FindHardwareByPartNumber binary-search these views, so this must run after every add, delete or
// change of an id or part number. Part numbers compare byte by byte.
void TTumbralFile::RebuildHardwareIndexes()
{
    m_hardwareById.clear();
    for (auto& h : m_hardware)
        m_hardwareById.push_back(h.get());
    m_hardwareByPart = m_hardwareById;
    std::sort(m_hardwareById.begin(), m_hardwareById.end(), [](auto a, auto b) {
        return a->hardware_id < b->hardware_id;
    });
    std::sort(m_hardwareByPart.begin(), m_hardwareByPart.end(), [](auto a, auto b) {
        return a->part_number < b->part_number;
    });
}

// Replaces the whole catalogue with the table's rows and then reads the default id again. The
// count query only sizes the vector.
void TTumbralFile::LoadHardware()
{
    CheckOpen();
    m_hardware.clear();
    auto q = m_database->CreateQuery();
    q->SetSQL("select count(*) from hardware");
    q->Open();
    if (q->Next())
        m_hardware.reserve(static_cast<size_t>(q->GetField(0).AsInteger()));
    q->SetSQL("select hardware_id, part_number, part_description from hardware");
    q->Open();
    while (q->Next()) {
        auto h = std::make_unique<RHardware>();
        h->hardware_id = q->GetField(0).AsInteger();
        h->part_number = q->GetField(1).AsUTF8String();
        h->part_description = q->GetField(2).AsUTF8String();
        m_hardware.push_back(std::move(h));
    }
    q->Close();
    RebuildHardwareIndexes();
    std::string text = GetInfo("DefaultHardwareId");
    int64_t id = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), id);
    // The default counts only when the whole text parses: "12" gives 12, while "12x", an empty
    // text or a missing row give 0, which means no default.
    m_defaultHardwareId = (r.ec == std::errc() && r.ptr == text.data() + text.size()) ? id : 0;
}

PHardware TTumbralFile::FindHardware(int64_t id) const
{
    // Id 0 stands for no hardware, as in a lock without its own part, so it never matches an item.
    if (id == 0)
        return nullptr;
    auto it = std::lower_bound(m_hardwareById.begin(),
                               m_hardwareById.end(),
                               id,
                               [](const PHardware& h, int64_t v) { return h->hardware_id < v; });
    return it != m_hardwareById.end() && (*it)->hardware_id == id ? *it : nullptr;
}

PHardware TTumbralFile::FindHardwareByPartNumber(const std::string& partNumber) const
{
    auto it = std::lower_bound(
        m_hardwareByPart.begin(),
        m_hardwareByPart.end(),
        partNumber,
        [](const PHardware& h, const std::string& v) { return h->part_number < v; });
    return it != m_hardwareByPart.end() && (*it)->part_number == partNumber ? *it : nullptr;
}

// Compares pointers in storage order, so it finds only an item held in the catalogue; a copy of
// one gives -1.
int TTumbralFile::HardwareIndex(const RHardware* hardware) const
{
    for (size_t i = 0; i < m_hardware.size(); ++i)
        if (m_hardware[i].get() == hardware)
            return static_cast<int>(i);
    return -1;
}

// Every check runs before the database is touched, so a refused item leaves the file unchanged.
// The new id is read back by part number, which the in-use check keeps unique. On success the
// argument's hardware_id is filled in, and a copy of it is stored.
PHardware TTumbralFile::AddHardware(RHardware& hardware)
{
    if (hardware.part_number.empty())
        throw TTumbralException("ERROR_PartNumberRequired");
    CheckHardwareTexts(hardware);
    if (FindHardwareByPartNumber(hardware.part_number))
        throw TTumbralException("ERROR_PartNumberInUse", {hardware.part_number});
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("insert into hardware(part_number, part_description) values(?,?)");
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(hardware.part_number);
    q->GetParam(1).SetAsUTF8String(hardware.part_description);
    q->Execute();
    Commit();
    q->SetSQL("select hardware_id from hardware where part_number = ?");
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(hardware.part_number);
    q->Open();
    if (!q->Next())
        throw TTumbralException("ERROR_FiledToInsertHardware", {hardware.part_number});
    hardware.hardware_id = q->GetField(0).AsInteger();
    q->Close();
    auto item = std::make_unique<RHardware>(hardware);
    PHardware result = item.get();
    m_hardware.push_back(std::move(item));
    RebuildHardwareIndexes();
    SetModified();
    return result;
}

PHardware TTumbralFile::AddHardware(const std::string& partNumber, const std::string& description)
{
    RHardware h;
    h.part_number = partNumber;
    h.part_description = description;
    return AddHardware(h);
}

// A part number may change only to one no other item holds. The checks run first, so an unknown id
// can still throw; once they pass, an unknown id returns without writing anything.
void TTumbralFile::UpdateHardware(const RHardware& hardware)
{
    if (hardware.part_number.empty())
        throw TTumbralException("ERROR_PartNumberRequired");
    CheckHardwareTexts(hardware);
    PHardware other = FindHardwareByPartNumber(hardware.part_number);
    if (other && other->hardware_id != hardware.hardware_id)
        throw TTumbralException("ERROR_PartNumberInUse", {hardware.part_number});
    PHardware item = FindHardware(hardware.hardware_id);
    if (!item)
        return;
    CheckOpen();
    auto q = m_database->CreateQuery();
    q->SetSQL("update hardware set part_number = ?, part_description = ? where hardware_id = ?");
    q->Prepare();
    q->GetParam(0).SetAsUTF8String(hardware.part_number);
    q->GetParam(1).SetAsUTF8String(hardware.part_description);
    q->GetParam(2).SetAsInteger(hardware.hardware_id);
    q->Execute();
    q->Close();
    Commit();
    SetModified();
    // The caller may pass the stored item itself, and then there is nothing to copy.
    if (item != &hardware)
        *item = hardware;
    // Always re-sorted: a caller that edited the item itself leaves no old number to compare.
    RebuildHardwareIndexes();
}

// Checks in turn: id 0 or the default, then the locks in memory, then the file's released and job
// rows. The first hit refuses the delete.
bool TTumbralFile::CanDeleteHardware(int64_t id)
{
    if (id == 0 || id == m_defaultHardwareId)
        return false;
    for (int i = 0; i < LockCount(); ++i)
        if (LockAt(i)->hardware_id == id)
            return false;
    CheckOpen();
    auto q = m_database->CreateQuery();
    // Released states, job lines and job instances all keep their hardware.
    for (const char* sql :
         {"select lock_id from rel_locks where hardware_id = ? limit 1",
          "select lock_id from job_locks where hardware_id = ? limit 1",
          "select job_lock_id from job_lock_detail where hardware_id = ? limit 1"}) {
        q->SetSQL(sql);
        q->Prepare();
        q->GetParam(0).SetAsInteger(id);
        q->Open();
        // One row is enough to refuse, which is why each query stops at "limit 1".
        if (q->Next())
            return false;
    }
    q->Close();
    return true;
}

// Refuses what CanDeleteHardware refuses: a row still named by a lock, a release or a job would
// point at nothing.
void TTumbralFile::DeleteHardware(int64_t id)
{
    // The item is looked up before the check only to name it in the message; an unknown id is
    // named by its number.
    PHardware item = FindHardware(id);
    if (!CanDeleteHardware(id))
        throw TTumbralException("ERROR_HardwareInUse",
                                {item ? item->part_number : std::to_string(id)});
    // The item leaves memory and the indexes are rebuilt before the row is deleted from the file.
    m_hardware.erase(std::remove_if(m_hardware.begin(),
                                    m_hardware.end(),
                                    [id](const auto& h) { return h->hardware_id == id; }),
                     m_hardware.end());
    RebuildHardwareIndexes();
    CheckOpen();
    ExecWrite("delete from hardware where hardware_id = ?", {id});
    SetModified();
}

// Only the part number is trimmed; the description is stored as given. A count of 1 after the add
// means the catalogue was empty, so that first item becomes the default.
PHardware TTumbralFile::InsertHardware(RHardware& hardware)
{
    hardware.part_number = Trimmed(hardware.part_number);
    PHardware item = AddHardware(hardware);
    if (HardwareCount() == 1)
        SetDefaultHardwareId(item->hardware_id);
    return item;
}

// Trimming comes before the check, so line breaks at either end are dropped, not refused; a break
// inside the code still throws.
void TTumbralFile::SetBlankPartCode(const std::string& code)
{
    std::string text = Trimmed(code);
    std::string problem = HardwareTextProblem(THardwareField::BlankCode, text);
    if (!problem.empty())
        throw TTumbralException(problem, {text});
    SetInfo("BlankPartCode", text);
}

void TTumbralFile::SetBlankDescription(const std::string& description)
{
    std::string text = Trimmed(description);
    std::string problem = HardwareTextProblem(THardwareField::BlankDescription, text);
    if (!problem.empty())
        throw TTumbralException(problem, {text});
    SetInfo("BlankDescription", text);
}

PHardware TTumbralFile::GetLockHardware(const RLock* lock) const
{
    if (!lock)
        return nullptr;
    // A lock with hardware_id 0 uses the catalogue default. The result is nullptr when the default
    // is also 0 or names no item.
    return FindHardware(lock->hardware_id != 0 ? lock->hardware_id : m_defaultHardwareId);
}

void TTumbralFile::SetDefaultHardwareId(int64_t id)
{
    // An unchanged id writes no info row.
    if (id == m_defaultHardwareId)
        return;
    SetInfo("DefaultHardwareId", std::to_string(id));
    m_defaultHardwareId = id;
}

std::string TTumbralFile::HardwareText()
{
    // For example, blank "KB1" described as "Blank" and one part "P7" described as "Lever" give
    // "KB1:Blank\r\nP7=Lever".
    std::string text = GetInfo("BlankPartCode") + ":" + GetInfo("BlankDescription");
    for (PHardware h : m_hardwareByPart)
        text += "\r\n" + h->part_number + "=" + h->part_description;
    return text;
}

// Each CR, LF or CR LF ends a line. Empty lines are collected but later skipped, since they have
// no "=".
void TTumbralFile::ApplyHardwareText(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    // Text after the last break is still a line, and a final break adds no empty line.
    if (!cur.empty())
        lines.push_back(cur);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t colon = line.find(':');
        size_t eq = line.find('=');
        // Only the first line can be the blank line, and only when a ":" comes before any "=". Its
        // two parts are written untrimmed and unchecked, unlike in SetBlankPartCode.
        if (i == 0 && colon != std::string::npos && (eq == std::string::npos || colon < eq)) {
            SetInfo("BlankPartCode", line.substr(0, colon));
            SetInfo("BlankDescription", line.substr(colon + 1));
            continue;
        }
        if (eq == std::string::npos)
            continue;
        // The split is at the first "=", so "P7=a=b" gives part "P7" and description "a=b". The
        // part is not trimmed, so " P7" is a different number from "P7". Existing parts get the
        // new description and new ones are added; nothing is deleted, and a throw part way through
        // leaves the earlier lines applied.
        std::string part = line.substr(0, eq);
        std::string description = line.substr(eq + 1);
        if (PHardware h = FindHardwareByPartNumber(part)) {
            RHardware changed = *h;
            changed.part_description = description;
            UpdateHardware(changed);
        } else {
            AddHardware(part, description);
        }
    }
}

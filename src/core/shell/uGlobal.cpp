#include "core/shell/uGlobal.h"

#include "core/common/uPlatform.h"
#include "core/common/uProgress.h"
#include "core/common/uResources.h"
#include "core/engine/uPresets.h"
#include "core/storage/uMinScript.h"
#include "core/storage/uMinSqlite3.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <stdexcept>

namespace {

std::unique_ptr<TGlobal>& Instance()
{
    static std::unique_ptr<TGlobal> instance;
    return instance;
}

const char* const kGenericInline = "Inline_Generic";
// The class name older versions stored for the generic in-line type.
const char* const kOldGenericInline = "GenericInline";

RPreset PresetFromRow(TMinQuery& q)
{
    RPreset p;
    p.Id = q.GetFieldByName("preset_id").AsInteger();
    p.Identifier = q.GetFieldByName("preset_class").AsUTF8String();
    if (p.Identifier == kOldGenericInline)
        p.Identifier = kGenericInline;
    p.Name = q.GetFieldByName("preset_name").AsUTF8String();
    p.Data = q.GetFieldByName("preset_data").AsUTF8String();
    return p;
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

} // namespace

TGlobal& TGlobal::Create()
{
    auto& inst = Instance();
    if (!inst)
        inst.reset(new TGlobal());
    return *inst;
}

void TGlobal::Destroy()
{
    Instance().reset();
}

bool TGlobal::Exists()
{
    return Instance() != nullptr;
}

TGlobal& Global()
{
    auto& inst = Instance();
    if (!inst)
        throw std::logic_error("[Global] The global object does not exist");
    return *inst;
}

TGlobal::TGlobal()
    : m_projectFile(std::make_unique<TTumbralFile>())
{
    m_projectFile->OnNotify = [this](TTumbralFile* file, const std::string& event) {
        NotifyObservers(file, event);
    };
}

TGlobal::~TGlobal()
{
    m_observers.clear();
    m_projectFile->OnNotify = nullptr;
    m_projectFile.reset();
    m_globalDb.reset();
}

std::string TGlobal::GetConfigDir(bool create)
{
    return ::GetConfigDir(create);
}

std::string TGlobal::ProgramDir()
{
    return GetProgramDir();
}

void TGlobal::OpenGlobalDatabase()
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    if (m_globalDb && m_globalDb->IsConnected())
        return;
    auto db = std::make_unique<TMinDatabase_Sqlite3>();
    db->AutoTransaction = false;
    db->SetFileName(GetConfigDir(true) + "Tumbral-Demo.global");
    if (FileExists(db->FileName())) {
        db->Open();
        UpgradeFromVersionRow(*db, ExpandResource("global_upgrade.sql"), "DatabaseVersion");
    } else {
        db->CreateDatabase();
        try {
            // One transaction: a first run writes the file once, and never half of it.
            db->GetDefaultTransaction()->StartTransaction();
            RunCreationScript(*db, ExpandResource("global_create.sql"));
            db->Commit();
        } catch (...) {
            db->DeleteDatabase();
            throw;
        }
    }
    db->Commit();
    m_globalDb = std::move(db);
}

TMinDatabase_Sqlite3& TGlobal::GlobalDatabase()
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    return *m_globalDb;
}

std::string TGlobal::GetSetting(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    q->SetSQL("select info_value from info where info_name = :name");
    q->Prepare();
    q->GetParamByName("name").SetAsUTF8String(name);
    q->Open();
    std::string value = q->Next() ? q->GetField(0).AsUTF8String() : std::string();
    q->Close();
    if (AutoCommitSettings)
        m_globalDb->Commit();
    return value;
}

void TGlobal::SetSetting(const std::string& name, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    if (!value.empty()) {
        q->SetSQL("insert or replace into info(info_name,info_value) values(:AName,:AValue)");
        q->Prepare();
        q->GetParamByName("AName").SetAsUTF8String(name);
        q->GetParamByName("AValue").SetAsUTF8String(value);
    } else {
        q->SetSQL("delete from info where info_name = :AName");
        q->Prepare();
        q->GetParamByName("AName").SetAsUTF8String(name);
    }
    q->Execute();
    q->Close();
    if (AutoCommitSettings)
        m_globalDb->Commit();
}

void TGlobal::BeginSettings()
{
    m_settingsLock.lock();
    try {
        OpenGlobalDatabase();
        m_globalDb->GetDefaultTransaction()->StartTransaction();
    } catch (...) {
        // The lock is held until CommitSettings: a failed start must not keep it.
        m_settingsLock.unlock();
        throw;
    }
    AutoCommitSettings = false;
}

void TGlobal::CommitSettings()
{
    AutoCommitSettings = true;
    try {
        m_globalDb->Commit();
    } catch (...) {
        m_settingsLock.unlock();
        throw;
    }
    m_settingsLock.unlock();
}

void TGlobal::AddObserver(const void* owner, TObserver handler)
{
    for (auto& o : m_observers)
        if (o.first == owner)
            return;
    m_observers.emplace_back(owner, std::move(handler));
}

void TGlobal::RemoveObserver(const void* owner)
{
    m_observers.erase(std::remove_if(m_observers.begin(),
                                     m_observers.end(),
                                     [owner](const auto& o) { return o.first == owner; }),
                      m_observers.end());
}

void TGlobal::NotifyObservers(TTumbralFile* file, const std::string& event)
{
    // A snapshot: handlers may add or remove observers (themselves included) while called.
    auto snapshot = m_observers;
    for (auto& o : snapshot) {
        bool stillThere = std::any_of(m_observers.begin(), m_observers.end(), [&](const auto& x) {
            return x.first == o.first;
        });
        if (stillThere && o.second)
            o.second(file, event);
    }
}

void TGlobal::ShowProgress(const std::string& caption)
{
    GlobalProgress().Show(caption);
    GlobalProgress().SetPercent(0);
}

void TGlobal::SetProgress(int percent)
{
    GlobalProgress().SetPercent(percent);
}

void TGlobal::SetAbortHandler(std::function<void()> handler)
{
    GlobalProgress().SetAbortHandler(std::move(handler));
}

void TGlobal::HideProgress()
{
    GlobalProgress().SetAbortHandler(nullptr);
    GlobalProgress().Hide();
    GlobalProgress().ProcessEvents();
}

APresets TGlobal::ListPresets(const std::string& identifier)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    APresets list;
    auto q = m_globalDb->CreateQuery();
    if (!identifier.empty()) {
        // Rows saved under the old class name of the generic in-line type belong to it too.
        q->SetSQL("select * from preset where preset_class = :preset_class or preset_class = "
                  ":old_class order by preset_name");
        q->Prepare();
        q->GetParamByName("preset_class").SetAsUTF8String(identifier);
        q->GetParamByName("old_class")
            .SetAsUTF8String(identifier == kGenericInline ? kOldGenericInline : identifier);
    } else {
        q->SetSQL("select * from preset order by preset_name");
    }
    q->Open();
    while (q->Next()) {
        RPreset p = PresetFromRow(*q);
        // Built-in ids (and any id that is not a saved one) belong to the program's own list.
        if (p.Id <= 0 || FindPresetIndex(p.Id) >= 0)
            continue;
        list.push_back(std::move(p));
    }
    q->Close();
    for (const auto& p : BuiltInPresets())
        if (identifier.empty() || p.Identifier == identifier)
            list.push_back(p);
    return list;
}

std::vector<std::pair<std::string, int64_t>> TGlobal::PresetItems(const std::string& identifier)
{
    std::vector<std::pair<std::string, int64_t>> items;
    for (const auto& p : ListPresets(identifier))
        items.emplace_back(p.Name, p.Id);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return Lower(a.first) < Lower(b.first);
    });
    return items;
}

bool TGlobal::GetPreset(int64_t id, RPreset& preset)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    preset = RPreset();
    int index = FindPresetIndex(id);
    if (index >= 0) {
        preset = BuiltInPresets()[index];
        return true;
    }
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    q->SetSQL("select * from preset where preset_id = " + std::to_string(id));
    q->Open();
    bool found = q->Next();
    if (found)
        preset = PresetFromRow(*q);
    q->Close();
    return found;
}

bool TGlobal::InsertPreset(RPreset& preset)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    if (preset.Identifier.empty() || preset.Name.empty() || preset.Data.empty())
        return false;
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    q->SetSQL("insert into preset(preset_name, preset_class, preset_data) values(:preset_name, "
              ":preset_class, :preset_data)");
    q->Prepare();
    q->GetParamByName("preset_name").SetAsUTF8String(preset.Name);
    q->GetParamByName("preset_class").SetAsUTF8String(preset.Identifier);
    q->GetParamByName("preset_data").SetAsUTF8String(preset.Data);
    q->Execute();
    // The id comes from the insert itself: a max() by name could name another row.
    int64_t id = m_globalDb->LastInsertRowId();
    q->Close();
    m_globalDb->Commit();
    if (id <= 0)
        return false;
    preset.Id = id;
    return true;
}

void TGlobal::DeletePreset(int64_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    q->SetSQL("delete from preset where preset_id = " + std::to_string(id));
    q->Execute();
    q->Close();
    m_globalDb->Commit();
}

std::vector<RHardwareGroup> TGlobal::ListHardwareGroups()
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    std::vector<RHardwareGroup> groups;
    auto q = m_globalDb->CreateQuery();
    q->SetSQL("select hardware_group_id, hardware_group_name from hardware_group order by 2");
    q->Open();
    while (q->Next())
        groups.push_back({q->GetField(0).AsInteger(), q->GetField(1).AsUTF8String()});
    q->Close();
    return groups;
}

std::string TGlobal::ReadHardwareGroup(int64_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    q->SetSQL("select hardware_group_txt from hardware_group where hardware_group_id = "
              + std::to_string(id));
    q->Open();
    std::string text = q->Next() ? q->GetField(0).AsUTF8String() : std::string();
    q->Close();
    return text;
}

int64_t TGlobal::SaveHardwareGroup(int64_t id, const std::string& name, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    if (id == 0) {
        q->SetSQL("insert into hardware_group(hardware_group_name, hardware_group_txt) "
                  "values(:name, :txt)");
    } else {
        q->SetSQL("update hardware_group set hardware_group_name=:name, hardware_group_txt=:txt "
                  "where hardware_group_id = "
                  + std::to_string(id));
    }
    q->Prepare();
    q->GetParamByName("name").SetAsUTF8String(name);
    q->GetParamByName("txt").SetAsUTF8String(text);
    q->Execute();
    int64_t newId = m_globalDb->LastInsertRowId();
    q->Close();
    m_globalDb->Commit();
    return id == 0 ? newId : id;
}

void TGlobal::DeleteHardwareGroup(int64_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_settingsLock);
    OpenGlobalDatabase();
    auto q = m_globalDb->CreateQuery();
    q->SetSQL("delete from hardware_group where hardware_group_id = " + std::to_string(id));
    q->Execute();
    q->Close();
    m_globalDb->Commit();
}

#include "lib/apli_params.h"

#include <cassert>
#include <filesystem>
#include <mutex>

#include "lib/folders.h"
#include "lib/mem_ini_file.h"
#include "lib/registry_ini.h"
#include "lib/text_utils.h"
#include "platform/module_paths.h"
#include "platform/ui/app.h"

namespace qo::lib {

using platform::TCustomIniFile;
using platform::Variant;

namespace {

std::string Text(const Variant& v) { return platform::VarToStr(v); }

std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

bool Flag(TCustomIniFile& store, const char* name, bool def) {
    const std::string text = store.ReadString("Params", name, "");
    return text.empty() ? def : text == "1";
}

std::string HostStem() { return platform::HostExecutablePath().stem().string(); }

}  // namespace

std::string NormalizeSectionName(const std::string& section) {
    return !section.empty() && section.back() == '\\' ? section : section + "\\";
}

TApliParams::TApliParams() : FUserIniFileDir(GetAppDataDir()) {}

TApliParams::~TApliParams() {
    if (!FAutoSave) return;
    try {
        Save(false);
    } catch (...) {
        // Saving at the end has nobody left to report to.
    }
}

void TApliParams::SetKeyName(const std::string& value) {
    FKeyName = !value.empty() && value.back() == '\\' ? value : value + "\\";
}

std::string TApliParams::GetUserIniFileName() const {
    return (FProductName.empty() ? HostStem() : FProductName) + ".user.ini";
}

std::string TApliParams::GetLocalIniFileName() const {
    return (FProductName.empty() ? HostStem() : FProductName) + ".local.ini";
}

std::string TApliParams::IniFilePath() const {
    if (FIniFileInUserAppDataFolder)
        return AddPathDelimiter(GetAppDataDir()) + "OrvikSD/" + GetUserIniFileName();
    return AddPathDelimiter(FUserIniFileDir) + GetUserIniFileName();
}

std::unique_ptr<TCustomIniFile> TApliParams::CreateRegUsers(bool toWrite, const std::string&,
                                                            bool toReg) {
    if (!toReg && (!FUserIniFileDir.empty() || FIniFileInUserAppDataFolder)) {
        const std::string path = IniFilePath();
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec) ||
            std::filesystem::create_directories(folder, ec))
            return std::make_unique<TMemIniFile>(path);
        return CreateRegUsers(toWrite, "", true);
    }
    // A missing key is created by the first write only, so reading never creates it.
    auto store = std::make_unique<TRegistryIniFile>(RootName());
    store->RegIniFile().SetRootKey(platform::HKEY_CURRENT_USER);
    return store;
}

std::unique_ptr<TCustomIniFile> TApliParams::CreateReg(bool toWrite, const std::string& section,
                                                       TRegSectionType regType, bool toReg) {
    if (regType != TRegSectionType::st_CurrentUser) return nullptr;
    return CreateRegUsers(toWrite, section, toReg);
}

void TApliParams::WriteHistory(TCustomIniFile& store) {
    store.EraseSection(FHistoryName);
    for (std::size_t i = 0; i < History.size() && i < kStoredHistory; ++i)
        store.WriteString(FHistoryName, std::to_string(i + 1), History[i]);
}

void TApliParams::Load(bool fromFile) {
    if (IsLoaded) return;
    auto store = CreateRegUsers(false, "", !fromFile);
    try {
        std::vector<std::string> lines;
        store->ReadSectionValues(FHistoryName, lines);
        History.clear();
        for (const auto& line : lines) History.push_back(lib::GetValuePart(line));

        std::vector<std::string> names;
        store->ReadSection("Params", names);
        for (const auto& name : names) {
            const Variant current = VList.GetVariantByName(name);
            VList.Add(name, Variant(store->ReadString("Params", name, Text(current))));
        }

        store->ReadSectionValues("Sections", lines);
        for (const auto& entry : lines) {
            const std::string section = lib::GetNamePart(entry);
            std::vector<std::string> values;
            store->ReadSectionValues(NormalizeSectionName(section), values);
            for (const auto& v : values)
                SetValues(section, lib::GetNamePart(v), Variant(lib::GetValuePart(v)));
            SetSectionType(section, TRegSectionType::st_CurrentUser);
        }

        if (!fromFile) {
            if (FLastPath.empty()) FLastPath = store->ReadString("Params", "LastPath", "");
            FIniFileInUserAppDataFolder = Flag(*store, "DefUserIniFile", true);
            FUserIniFileDir = store->ReadString("Params", "UserIniFileDir", "");
            FIniFileInLocalAppDataFolder = Flag(*store, "DefLocalIniFile", true);
            FLocalIniFileDir = store->ReadString("Params", "LocalIniFileDir", "");
            FToIniFile = Flag(*store, "ToIniFile", false);
            if (FToIniFile) Load(true);
        }
        TRegIniFile counter(WithoutTrailingSlash(FKeyName));
        FIloscObsluzonychPodatnikow = counter.ReadInteger(FProductName, "Count1", 0);
        IsLoaded = true;
    } catch (...) {
        // A load that fails part-way keeps what it read and tries again next time.
    }
}

void TApliParams::Save(bool toFile) {
    auto store = CreateRegUsers(true, "", !toFile);
    for (int i = 0; i < VList.Count(); ++i)
        store->WriteString("Params", VList.Names(i), Text(VList.GetVariants(i)));
    WriteHistory(*store);
    if (!FToIniFile || toFile) {
        store->EraseSection("Sections");
        for (const auto& [name, section] : SectionList.List) {
            store->WriteString("Sections", WithoutTrailingSlash(name), "0");
            for (int i = 0; i < section->ValueList.Count(); ++i)
                store->WriteString(name, section->ValueList.Names(i),
                                   Text(section->ValueList.GetVariants(i)));
        }
    }
    store->WriteString("Params", "LastPath", platform::HostExecutablePath().string());
    store->WriteString("Params", "AppName", platform::ui::App().title);
    store->WriteString("Params", "ToIniFile", FToIniFile ? "1" : "0");
    store->WriteString("Params", "DefUserIniFile", FIniFileInUserAppDataFolder ? "1" : "0");
    store->WriteString("Params", "UserIniFileDir", FUserIniFileDir);
    store->WriteString("Params", "DefLocalIniFile", FIniFileInLocalAppDataFolder ? "1" : "0");
    store->WriteString("Params", "LocalIniFileDir", FLocalIniFileDir);
    store->UpdateFile();
    store.reset();
    if (!toFile && FToIniFile) Save(true);
}

void TApliParams::Clear() {
    History.clear();
    SectionList.List.clear();
    VList.Clear();
    DefaultList.Clear();
    VDefaultList.Clear();
    IsLoaded = false;
}

Variant TApliParams::GetParam(const std::string& key) {
    const Variant& v = VList.GetVariantByName(key);
    if (VList.Status() == TVLStatus::svl_OK) return v;
    return DefaultList.GetVariantByName(key);
}

void TApliParams::SetParam(const std::string& key, const Variant& value) {
    VList.SetVariantByName(key, value);
}

Variant TApliParams::GetDefault(const std::string& key) {
    return DefaultList.GetVariantByName(key);
}

void TApliParams::SetDefault(const std::string& key, const Variant& value) {
    DefaultList.SetVariantByName(key, value);
}

Variant TApliParams::GetVDefault(const std::string& key) {
    return VDefaultList.GetVariantByName(key);
}

void TApliParams::SetVDefault(const std::string& key, const Variant& value) {
    VDefaultList.SetVariantByName(key, value);
}

TRSectionList* TApliParams::FindSection(const std::string& section) {
    auto it = SectionList.List.find(NormalizeSectionName(section));
    return it == SectionList.List.end() ? nullptr : it->second.get();
}

TRSectionList& TApliParams::SectionFor(const std::string& section) {
    if (TRSectionList* found = FindSection(section)) return *found;
    auto created = std::make_unique<TRSectionList>();
    created->SectionName = NormalizeSectionName(section);
    TRSectionList& result = *created;
    SectionList.List.emplace(created->SectionName, std::move(created));
    return result;
}

bool TApliParams::IsValue(const std::string& section, const std::string& key) {
    TRSectionList* s = FindSection(section);
    return s && s->ValueList.IsKey(key);
}

Variant TApliParams::GetValues(const std::string& section, const std::string& key) {
    if (IsValue(section, key)) return FindSection(section)->ValueList.GetVariantByName(key);
    return VDefaultList.GetVariantByName(key);
}

void TApliParams::SetValues(const std::string& section, const std::string& key,
                            const Variant& value) {
    if (key.empty()) return;
    SectionFor(section).ValueList.SetVariantByName(key, value);
}

TRegSectionType TApliParams::GetSectionType(const std::string& section) {
    TRSectionList* s = FindSection(section);
    return s ? s->SectionType : TRegSectionType::st_CurrentUser;
}

void TApliParams::SetSectionType(const std::string& section, TRegSectionType) {
    // Every store is the current user's, whatever type is asked for.
    SectionFor(section).SectionType = TRegSectionType::st_CurrentUser;
}

void TApliParams::SetValuesEx(const std::string& section, const std::string&,
                              TRegSectionType sectionType, const Variant&) {
    SetSectionType(section, sectionType);
}

void TApliParams::ReadSectionValues(const std::string& section, std::vector<std::string>& list) {
    TRSectionList* s = FindSection(section);
    if (!s) return;
    for (int i = 0; i < s->ValueList.Count(); ++i)
        list.push_back(s->ValueList.Names(i) + "=" + Text(s->ValueList.GetVariants(i)));
}

int TApliParams::AddHistory(const std::string& fileName) {
    for (auto it = History.begin(); it != History.end(); ++it) {
        if (platform::AnsiSameText(*it, fileName)) {
            History.erase(it);
            break;
        }
    }
    History.insert(History.begin(), fileName);
    auto store = CreateRegUsers(true, "", !FToIniFile);
    WriteHistory(*store);
    store->UpdateFile();
    return 0;
}

void TApliParams::DeleteKey(const std::string& section, const std::string& key) {
    TRSectionList* s = FindSection(section);
    if (!s) return;
    std::vector<bool> toReg;
    if (FToIniFile) toReg.push_back(false);
    toReg.push_back(true);
    for (bool reg : toReg) {
        auto store = CreateReg(true, section, s->SectionType, reg);
        if (!store) continue;
        store->DeleteKey(s->SectionName, key);
        store->UpdateFile();
    }
    // The value list has no removal of its own: keep every other name.
    auto kept = std::make_unique<TRSectionList>();
    kept->SectionType = s->SectionType;
    kept->SectionName = s->SectionName;
    for (int i = 0; i < s->ValueList.Count(); ++i)
        if (!platform::AnsiSameText(s->ValueList.Names(i), key))
            kept->ValueList.Add(s->ValueList.Names(i), s->ValueList.GetVariants(i));
    SectionList.List[s->SectionName] = std::move(kept);
}

void TApliParams::DeleteSection(const std::string& section) {
    TRSectionList* s = FindSection(section);
    if (!s) return;
    const std::string name = s->SectionName;
    std::vector<bool> toReg;
    if (FToIniFile) toReg.push_back(false);
    toReg.push_back(true);
    for (bool reg : toReg) {
        auto store = CreateReg(true, section, s->SectionType, reg);
        if (!store) continue;
        store->EraseSection(name);
        store->UpdateFile();
    }
    for (auto it = SectionList.List.begin(); it != SectionList.List.end();) {
        const bool below = it->first.size() >= name.size() &&
                           platform::AnsiSameText(it->first.substr(0, name.size()), name);
        it = below ? SectionList.List.erase(it) : std::next(it);
    }
}

void TApliParams::SetIloscObsluzonychPodatnikow(std::int32_t value) {
    FIloscObsluzonychPodatnikow = value;
    TRegIniFile counter(WithoutTrailingSlash(FKeyName));
    counter.WriteInteger(FProductName, "Count1", value);
}

namespace {

// The accessor's instance. Freed without saving when nothing freed it in time: by then the
// stores may be gone.
struct ApliParamsHolder {
    std::mutex mutex;
    std::unique_ptr<TApliParams> instance;
    ~ApliParamsHolder() {
        if (instance) instance->SetAutoSave(false);
    }
};

ApliParamsHolder& Holder() {
    static ApliParamsHolder holder;
    return holder;
}

}  // namespace

TApliParams& ApliParams() {
    ApliParamsHolder& h = Holder();
    std::lock_guard lock(h.mutex);
    if (!h.instance) {
        auto params = std::make_unique<TApliParams>();
        params->SetAutoSave(true);
        params->SetKeyName("Software\\OrvikSD\\");
        params->SetProductName(HostStem());
        assert(!params->ProductName().empty() && "ApliParams: no product name");
        params->Load(false);
        h.instance = std::move(params);
    }
    return *h.instance;
}

void FreeApliParams() {
    std::unique_ptr<TApliParams> params;
    {
        ApliParamsHolder& h = Holder();
        std::lock_guard lock(h.mutex);
        params = std::move(h.instance);
    }
    if (!params) return;
    if (params->AutoSave()) {
        try {
            params->Save(false);
        } catch (...) {
            // A failed save at unload must not take the host down.
        }
    }
    params->SetAutoSave(false);
}

}  // namespace qo::lib

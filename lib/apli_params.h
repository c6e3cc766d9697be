#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/variant_list.h"
#include "platform/custom_ini_file.h"
#include "platform/text_case.h"
#include "platform/variant.h"

namespace qo::lib {

enum class TRegSectionType { st_CurrentUser, st_LocalMachine };

struct TRSectionList {
    TRegSectionType SectionType = TRegSectionType::st_CurrentUser;
    std::string SectionName;  // normalized
    TVariantList ValueList;
};

// Sections by normalized name (ending in "/"... see NormalizeSectionName), without case.
struct TSectionList {
    std::map<std::string, std::unique_ptr<TRSectionList>, platform::PolishTextLess> List;
};

// A section name as the lists hold it: with a trailing "\".
std::string NormalizeSectionName(const std::string& section);

// A program's own settings between runs: parameters, a history of recent files and named
// sections, kept in the current user's key "Software\OrvikSD\<product>" (hive rules apply) or,
// with ToIniFile, also in "<product>.user.ini" of the user's application-data folder.
class TApliParams {
public:
    TApliParams();
    // Saves when AutoSave is set; a failure then is swallowed (nobody is left to tell).
    ~TApliParams();
    TApliParams(const TApliParams&) = delete;
    TApliParams& operator=(const TApliParams&) = delete;

    const std::string& KeyName() const { return FKeyName; }
    void SetKeyName(const std::string& value);
    const std::string& ProductName() const { return FProductName; }
    void SetProductName(const std::string& value) { FProductName = value; }
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool value) { FAutoSave = value; }
    const std::string& HistoryName() const { return FHistoryName; }
    void SetHistoryName(const std::string& value) { FHistoryName = value; }
    bool ToIniFile() const { return FToIniFile; }
    void SetToIniFile(bool value) { FToIniFile = value; }
    bool IniFileInUserAppDataFolder() const { return FIniFileInUserAppDataFolder; }
    void SetIniFileInUserAppDataFolder(bool value) { FIniFileInUserAppDataFolder = value; }
    const std::string& UserIniFileDir() const { return FUserIniFileDir; }
    void SetUserIniFileDir(const std::string& value) { FUserIniFileDir = value; }
    bool IniFileInLocalAppDataFolder() const { return FIniFileInLocalAppDataFolder; }
    void SetIniFileInLocalAppDataFolder(bool value) { FIniFileInLocalAppDataFolder = value; }
    const std::string& LocalIniFileDir() const { return FLocalIniFileDir; }
    void SetLocalIniFileDir(const std::string& value) { FLocalIniFileDir = value; }
    std::int32_t IloscObsluzonychPodatnikow() const { return FIloscObsluzonychPodatnikow; }
    void SetIloscObsluzonychPodatnikow(std::int32_t value);
    std::string RootName() const { return FKeyName + FProductName; }
    const std::vector<std::string>& HistoryList() const { return History; }
    const std::string& LastPath() const { return FLastPath; }
    bool Loaded() const { return IsLoaded; }

    void Load(bool fromFile);
    void Save(bool toFile);
    void Clear();

    platform::Variant GetParam(const std::string& key);
    void SetParam(const std::string& key, const platform::Variant& value);
    platform::Variant GetDefault(const std::string& key);
    void SetDefault(const std::string& key, const platform::Variant& value);
    platform::Variant GetVDefault(const std::string& key);
    void SetVDefault(const std::string& key, const platform::Variant& value);
    platform::Variant GetValues(const std::string& section, const std::string& key);
    void SetValues(const std::string& section, const std::string& key,
                   const platform::Variant& value);
    bool IsValue(const std::string& section, const std::string& key);
    TRegSectionType GetSectionType(const std::string& section);
    void SetSectionType(const std::string& section, TRegSectionType value);
    void SetValuesEx(const std::string& section, const std::string& key,
                     TRegSectionType sectionType, const platform::Variant& value);
    void ReadSectionValues(const std::string& section, std::vector<std::string>& list);
    int HistoryCount() const { return static_cast<int>(History.size()); }
    std::string GetHistoryItem(int index) const {
        return History.at(static_cast<std::size_t>(index));
    }
    void SetHistoryItem(int index, const std::string& value) {
        History.at(static_cast<std::size_t>(index)) = value;
    }
    int AddHistory(const std::string& fileName);
    void DeleteKey(const std::string& section, const std::string& key);
    void DeleteSection(const std::string& section);

    std::unique_ptr<platform::TCustomIniFile> CreateRegUsers(bool toWrite,
                                                             const std::string& section,
                                                             bool toReg);
    std::unique_ptr<platform::TCustomIniFile> CreateReg(bool toWrite, const std::string& section,
                                                        TRegSectionType regType, bool toReg);
    std::string GetUserIniFileName() const;
    std::string GetLocalIniFileName() const;

    static constexpr int kStoredHistory = 101;

private:
    TRSectionList* FindSection(const std::string& section);
    TRSectionList& SectionFor(const std::string& section);
    void WriteHistory(platform::TCustomIniFile& store);
    std::string IniFilePath() const;

    TVariantList VList;
    TVariantList DefaultList;
    TVariantList VDefaultList;
    TSectionList SectionList;
    std::string FProductName;
    std::string FKeyName = "Software\\OrvikSD\\";
    bool FAutoSave = false;
    std::string FLastPath;
    std::string FHistoryName = "History";
    bool FToIniFile = false;
    bool FIniFileInLocalAppDataFolder = true;
    bool FIniFileInUserAppDataFolder = true;
    std::string FUserIniFileDir;
    std::string FLocalIniFileDir;
    std::int32_t FIloscObsluzonychPodatnikow = 0;
    std::vector<std::string> History;
    bool IsLoaded = false;
};

// The process-wide instance: made and loaded on first use, saved by FreeApliParams.
TApliParams& ApliParams();
// Saves (when AutoSave is set) and frees the instance; a failed save is caught. Called from the
// ordered unload list while the stores still exist; never from a static destructor.
void FreeApliParams();

}  // namespace qo::lib

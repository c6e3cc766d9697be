#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry_types.h"

namespace qo::lib {

using platform::RegHandle;
using RegStrings = std::vector<std::string>;

class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
    std::int32_t NumSubKeys = 0;
    std::int32_t MaxSubKeyLen = 0;
    std::int32_t NumValues = 0;
    std::int32_t MaxValueLen = 0;
    std::int32_t MaxDataLen = 0;
    std::int64_t FileTime = 0;
};

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    std::int32_t DataSize = 0;
};

class TRegistry;

struct TMainKey {
    RegHandle Key = 0;  // 0 while selected but not opened: the root serves
    bool Opened = false;
    std::string FPath;  // from the root, leading "\" and no trailing one
    std::string Ident;
    bool CanCreate = false;
    TRegistry* FRegistry = nullptr;
    std::uint32_t Access = 0;
    bool ReadOnly = false;
};

// The access modes of the hive rules: where a key or value is read and written. The numbers are
// the modes' own, as tools print them.
enum TRuleMode : int {
    rm_NoRule = 0,                  // no rule above the key: as rm_CurrentUser
    rm_CurrentUser = 1,             // code 0
    rm_CurrentUserThenMachine = 2,  // code 1: reads fall back to the local machine
    rm_Machine = 3,                 // code 2
    rm_CurrentUserThenDefault = 4,  // as code 1, also from the machine's default key
    rm_MachineWithDefault = 5,      // code 12: the machine, a missing key from its default key
};
// Reads and writes go to the local machine only.
inline bool OnMachine(TRuleMode m) { return m == rm_Machine || m == rm_MachineWithDefault; }
// Reads missing in the current user's hive come from the local machine.
inline bool FallsBackToMachine(TRuleMode m) {
    return m == rm_CurrentUserThenMachine || m == rm_CurrentUserThenDefault;
}
// A key missing under the local machine is taken from its "default" key.
inline bool UsesDefaultKey(TRuleMode m) {
    return m == rm_CurrentUserThenDefault || m == rm_MachineWithDefault;
}

// Registry access with the per-key hive rules: for an object rooted at HKEY_CURRENT_USER,
// "UseHKLM" rules stored under HKEY_LOCAL_MACHINE decide which hive each key and value is read
// from and written to. Local-machine writes happen only when the value changes; their failures
// are queued for the user (AddRegistryError) instead of failing the caller.
class TRegistry {
public:
    TRegistry();
    explicit TRegistry(std::uint32_t access);
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    RegHandle RootKey() const { return FRootKey; }
    void SetRootKey(RegHandle value);
    std::string RootKeyName() const;
    std::uint32_t Access() const { return FAccess; }
    void SetAccess(std::uint32_t value);
    bool LazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool value) { FLazyWrite = value; }
    std::int32_t LastError() const { return FLastError; }
    std::string LastErrorMsg() const;
    bool UseLocalMachine() const { return FUseLocalMachine; }
    void SetUseLocalMachine(bool value) { FUseLocalMachine = value; }
    TMainKey CurrentKey() const { return FCurrentKey; }
    const std::string& CurrentPath() const { return FCurrentKey.FPath; }

    bool OpenKey(const std::string& key, bool canCreate, const std::string& valueName = "");
    bool OpenKeyReadOnly(const std::string& key, const std::string& valueName = "");
    void CloseKey();
    bool KeyExists(const std::string& key);
    bool DeleteKey(const std::string& key);
    bool GetKeyInfo(TRegKeyInfo& info);
    void GetKeyNames(RegStrings& strings);
    void GetSubKeyNames(RegStrings& strings) { GetKeyNames(strings); }

    bool ValueExists(const std::string& name);
    bool GetDataInfo(const std::string& valueName, TRegDataInfo& value);
    std::int32_t GetDataSize(const std::string& valueName);
    TRegDataType GetDataType(const std::string& valueName);
    std::string GetDataAsString(const std::string& valueName, bool prefixType = false);
    bool DeleteValue(const std::string& name);
    void GetValueNames(RegStrings& strings);
    void GetValueNamesAndValues(RegStrings& strings, bool prefixType = false);

    std::string ReadString(const std::string& name);
    std::int32_t ReadInteger(const std::string& name);
    bool ReadBool(const std::string& name);
    double ReadFloat(const std::string& name);
    double ReadDate(const std::string& name) { return ReadDateTime(name); }
    double ReadTime(const std::string& name) { return ReadDateTime(name); }
    double ReadDateTime(const std::string& name);
    std::int64_t ReadCurrency(const std::string& name);  // Currency: value × 10⁴
    std::int32_t ReadBinaryData(const std::string& name, void* buffer, std::int32_t bufSize);

    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, std::int32_t value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteFloat(const std::string& name, double value);
    void WriteDate(const std::string& name, double value) { WriteFloat(name, value); }
    void WriteTime(const std::string& name, double value) { WriteFloat(name, value); }
    void WriteDateTime(const std::string& name, double value) { WriteFloat(name, value); }
    void WriteCurrency(const std::string& name, std::int64_t value);
    void WriteBinaryData(const std::string& name, const void* buffer, std::int32_t bufSize);

    // The access mode of a key path and value name under the hive rules.
    TRuleMode GetRootKeyRule(const std::string& path, const std::string& valueName);

protected:
    friend class TRegIniFile;
    friend class TRegistryIniFile;

    struct RawValue {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
    };

    bool RulesInForce() const;
    TRuleMode Mode(const std::string& valueName);
    TRegistry& Twin();
    TRegistry& MachineTwin();
    RegHandle CurrentHandle() const { return FCurrentKey.Key ? FCurrentKey.Key : FRootKey; }
    std::string FullPath(const std::string& key) const;
    bool EnsureKeyOpen();
    void OpenPendingSelection();
    void CloseSelection(TMainKey& selection);
    // A selection of that key and value, not yet opened.
    TMainKey NewSelection(const std::string& key, const std::string& valueName,
                          std::uint32_t access);
    // Closes the selection a successful open replaced, with the twin flag it had.
    void CloseReplaced(TMainKey old, bool oldFromTwin);
    // Opens the current path read-only in the twin, or its default key where the mode says so.
    bool TwinOpenReadOnly(const std::string& path, TRuleMode mode);
    bool QueryRaw(const std::string& name, RawValue& out);
    bool QueryHere(RegHandle key, const std::string& name, RawValue& out);
    void PutData(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                 std::size_t size);
    bool PutLocalMachine(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                         std::size_t size, TRuleMode mode);
    bool DeleteKeyPlain(const std::string& fullPath);
    void ListNames(RegStrings& strings, bool values);
    bool OpenDeferredKey();

    RegHandle FRootKey = platform::HKEY_CURRENT_USER;
    std::uint32_t FAccess = platform::KEY_ALL_ACCESS;
    std::uint32_t FAccessNormal = platform::KEY_ALL_ACCESS;
    bool FIsOpenKeyReadOnly = false;
    bool FLazyWrite = true;
    bool FUseLocalMachine = true;
    TMainKey FCurrentKey;
    bool FCloseRootKey = false;
    std::unique_ptr<TRegistry> FHKLMReadOnly;
    std::int32_t FLastError = 0;
    std::string FKeyToOpenAndCreate;
    std::string FKeyToOpenAndCreateCurrentKeyPath;

private:
    bool FKeyFromTwin = false;  // the current handle belongs to the twin's selection
};

// Forgets every cached hive rule, as a new process would. For tests.
void ResetRegistryRuleCacheForTests();

}  // namespace qo::lib

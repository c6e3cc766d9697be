#include "lib/registry.h"

#include <cstdio>
#include <cstring>

#include "lib/registry_error_queue.h"
#include "platform/registry_store.h"
#include "platform/registry_strings.h"

namespace qo::lib {

using namespace qo::platform;

namespace {

RegistryStore& Store() { return RegistryStore::Instance(); }

// A path without its leading "\", as the store takes it.
std::string StorePath(const std::string& path) {
    return !path.empty() && path.front() == '\\' ? path.substr(1) : path;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char a = text[text.size() - n + i], b = suffix[i];
        if (a >= 'a' && a <= 'z') a -= 32;
        if (b >= 'a' && b <= 'z') b -= 32;
        if (a != b) return false;
    }
    return true;
}

bool IsRuleName(const std::string& name) {
    return (name.size() == 7 && EndsWithNoCase(name, "UseHKLM")) ||
           EndsWithNoCase(name, "/UseHKLM");
}

TRegDataType DataTypeOf(std::uint32_t type) {
    switch (type) {
        case REG_SZ:
            return rdString;
        case REG_EXPAND_SZ:
            return rdExpandString;
        case REG_DWORD:
            return rdInteger;
        case REG_BINARY:
            return rdBinary;
        default:
            return rdUnknown;
    }
}

std::string Format(const char* pattern, const std::string& arg) {
    std::string out = pattern;
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

[[noreturn]] void InvalidType(const std::string& name) {
    throw ERegistryException(Format("Invalid data type for '%s'", name));
}

std::vector<std::uint8_t> Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::vector<std::uint8_t>(b, b + n);
}

}  // namespace

TRegistry::TRegistry() { FCurrentKey.FRegistry = this; }

TRegistry::TRegistry(std::uint32_t access) : TRegistry() {
    FAccess = access;
    FAccessNormal = access;
}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(RegHandle value) {
    if (value == FRootKey) return;
    if (FCloseRootKey) {
        Store().CloseKey(FRootKey);
        FCloseRootKey = false;
    }
    const bool reopen = FCurrentKey.Opened;
    const std::string path = FCurrentKey.FPath;
    const std::string ident = FCurrentKey.Ident;
    const bool canCreate = FCurrentKey.CanCreate;
    if (reopen) CloseKey();
    FRootKey = value;
    if (reopen) OpenKey(path.empty() ? "\\" : path, canCreate, ident);
}

std::string TRegistry::RootKeyName() const {
    switch (FRootKey) {
        case HKEY_CLASSES_ROOT:
            return "HKEY_CLASSES_ROOT";
        case HKEY_CURRENT_USER:
            return "HKEY_CURRENT_USER";
        case HKEY_LOCAL_MACHINE:
            return "HKEY_LOCAL_MACHINE";
        case HKEY_USERS:
            return "HKEY_USERS";
        case HKEY_PERFORMANCE_DATA:
            return "HKEY_PERFORMANCE_DATA";
        case HKEY_CURRENT_CONFIG:
            return "HKEY_CURRENT_CONFIG";
        case HKEY_DYN_DATA:
            return "HKEY_DYN_DATA";
        default:
            return "";
    }
}

void TRegistry::SetAccess(std::uint32_t value) {
    FAccess = value;
    if (!FIsOpenKeyReadOnly) FAccessNormal = value;
}

std::string TRegistry::LastErrorMsg() const {
    switch (FLastError) {
        case ERROR_SUCCESS:
            return "The operation completed successfully.";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified.";
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        case ERROR_INVALID_HANDLE:
            return "The handle is invalid.";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect.";
        case ERROR_MORE_DATA:
            return "More data is available.";
        case ERROR_NO_MORE_ITEMS:
            return "No more data is available.";
        case ERROR_REGISTRY_IO_FAILED:
            return "An I/O operation initiated by the registry failed unrecoverably.";
        case ERROR_KEY_DELETED:
            return "Illegal operation attempted on a registry key that has been marked for "
                   "deletion.";
        default:
            return "Error " + std::to_string(FLastError) + ".";
    }
}

bool TRegistry::RulesInForce() const {
    return FRootKey == HKEY_CURRENT_USER && FUseLocalMachine && FCurrentKey.Opened;
}

TRuleMode TRegistry::Mode(const std::string& valueName) {
    return RulesInForce() ? GetRootKeyRule(FCurrentKey.FPath, valueName) : rm_NoRule;
}

TRegistry& TRegistry::Twin() { return RulesInForce() ? MachineTwin() : *this; }

TRegistry& TRegistry::MachineTwin() {
    if (!FHKLMReadOnly) {
        FHKLMReadOnly = std::make_unique<TRegistry>(KEY_READ);
        FHKLMReadOnly->SetRootKey(HKEY_LOCAL_MACHINE);
    }
    return *FHKLMReadOnly;
}

std::string TRegistry::FullPath(const std::string& key) const {
    std::string path;
    if (!key.empty() && key.front() == '\\') {
        path = key;
    } else {
        path = FCurrentKey.FPath + "\\" + key;
    }
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    if (path == "\\") path.clear();
    return path;
}

bool TRegistry::EnsureKeyOpen() {
    if (FCurrentKey.Key || !FCurrentKey.Opened) return true;
    RegHandle h = 0;
    const std::string path = StorePath(FCurrentKey.FPath);
    const long rc = FCurrentKey.CanCreate && !path.empty()
                        ? Store().CreateKey(FRootKey, path, FCurrentKey.Access, &h)
                        : Store().OpenKey(FRootKey, path, FCurrentKey.Access, &h);
    FLastError = static_cast<std::int32_t>(rc);
    if (rc != ERROR_SUCCESS) return false;
    FCurrentKey.Key = h;
    return true;
}

void TRegistry::CloseSelection(TMainKey& selection) {
    if (selection.Key) {
        if (FKeyFromTwin && FHKLMReadOnly) {
            FHKLMReadOnly->CloseKey();
        } else {
            if (!FLazyWrite) Store().FlushKey(selection.Key);
            if (selection.Key != FRootKey) Store().CloseKey(selection.Key);
        }
        selection.Key = 0;
    }
    FKeyFromTwin = false;
}

void TRegistry::OpenPendingSelection() {
    // A selection on the local machine has nothing to open on the current user's side.
    if (!FCurrentKey.Opened || FCurrentKey.Key) return;
    const TRuleMode mode = Mode(FCurrentKey.Ident);
    if (!OnMachine(mode)) EnsureKeyOpen();
}

TMainKey TRegistry::NewSelection(const std::string& key, const std::string& valueName,
                                 std::uint32_t access) {
    TMainKey next;
    next.FRegistry = this;
    next.FPath = FullPath(key);
    next.Ident = valueName;
    next.Access = access;
    next.Opened = true;
    return next;
}

void TRegistry::CloseReplaced(TMainKey old, bool oldFromTwin) {
    const bool current = FKeyFromTwin;
    FKeyFromTwin = oldFromTwin;
    CloseSelection(old);
    FKeyFromTwin = current;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate, const std::string& valueName) {
    OpenPendingSelection();
    const TMainKey saved = FCurrentKey;
    const bool savedFromTwin = FKeyFromTwin;
    FCurrentKey = NewSelection(key, valueName, FAccess);
    FCurrentKey.CanCreate = canCreate;
    FKeyFromTwin = false;
    bool ok = true;
    const TRuleMode mode = Mode(valueName);
    if (!OnMachine(mode)) ok = EnsureKeyOpen();
    if (!ok) {
        FCurrentKey = saved;
        FKeyFromTwin = savedFromTwin;
        return false;
    }
    CloseReplaced(saved, savedFromTwin);
    return true;
}

bool TRegistry::TwinOpenReadOnly(const std::string& path, TRuleMode mode) {
    TRegistry& twin = Twin();
    if (twin.OpenKeyReadOnly(path.empty() ? "\\" : path)) return true;
    return UsesDefaultKey(mode) && twin.OpenKeyReadOnly(path + "/default");
}

bool TRegistry::OpenKeyReadOnly(const std::string& key, const std::string& valueName) {
    OpenPendingSelection();
    if (!FIsOpenKeyReadOnly) FAccessNormal = FAccess;
    const TMainKey saved = FCurrentKey;
    const bool savedFromTwin = FKeyFromTwin;
    const std::uint32_t savedAccess = FAccess;
    FCurrentKey = NewSelection(key, valueName, FAccessNormal);
    FCurrentKey.ReadOnly = true;
    FKeyFromTwin = false;

    bool ok = false;
    const TRuleMode mode = Mode(valueName);
    if (OnMachine(mode)) {
        ok = TwinOpenReadOnly(FCurrentKey.FPath, mode);
        if (ok) Twin().CloseKey();
    } else {
        const std::uint32_t view = FAccess & KEY_WOW64_RES;
        for (std::uint32_t mask : {KEY_READ, 0x20009u, KEY_QUERY_VALUE}) {
            RegHandle h = 0;
            const long rc =
                Store().OpenKey(FRootKey, StorePath(FCurrentKey.FPath), mask | view, &h);
            FLastError = static_cast<std::int32_t>(rc);
            if (rc == ERROR_SUCCESS) {
                FAccess = mask | view;
                FCurrentKey.Key = h;
                ok = true;
                break;
            }
        }
        if (!ok && FallsBackToMachine(mode) && TwinOpenReadOnly(FCurrentKey.FPath, mode)) {
            FCurrentKey.Key = FHKLMReadOnly->FCurrentKey.Key;
            FKeyFromTwin = true;
            ok = true;
        }
    }
    if (!ok) {
        FCurrentKey = saved;
        FKeyFromTwin = savedFromTwin;
        FAccess = savedAccess;
    } else {
        CloseReplaced(saved, savedFromTwin);
    }
    FIsOpenKeyReadOnly = ok;
    return ok;
}

void TRegistry::CloseKey() {
    CloseSelection(FCurrentKey);
    if (FCurrentKey.Opened) {
        FAccess = FIsOpenKeyReadOnly ? FAccessNormal : FCurrentKey.Access;
        FCurrentKey.Opened = false;
        FCurrentKey.FPath.clear();
        FCurrentKey.Ident.clear();
        FCurrentKey.CanCreate = false;
        FCurrentKey.ReadOnly = false;
    }
    FIsOpenKeyReadOnly = false;
}

bool TRegistry::KeyExists(const std::string& key) {
    const std::string path = FullPath(key);
    const TRuleMode mode = RulesInForce() ? GetRootKeyRule(path, "") : rm_NoRule;
    auto existsHere = [&](RegHandle root, const std::string& p) {
        RegHandle h = 0;
        if (Store().OpenKey(root, StorePath(p), 0x20009u | (FAccess & KEY_WOW64_RES), &h) !=
            ERROR_SUCCESS)
            return false;
        Store().CloseKey(h);
        return true;
    };
    if (mode == rm_CurrentUserThenMachine || OnMachine(mode)) {
        if (existsHere(HKEY_LOCAL_MACHINE, path)) return true;
        if (mode == rm_MachineWithDefault && Twin().KeyExists(path + "/default")) return true;
        // Reads that fall back come from the current user first, so a key there exists too.
        return mode == rm_CurrentUserThenMachine && existsHere(FRootKey, path);
    }
    return existsHere(FRootKey, path);
}

bool TRegistry::DeleteKeyPlain(const std::string& fullPath) {
    RegHandle h = 0;
    if (Store().OpenKey(FRootKey, StorePath(fullPath), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                        &h) == ERROR_SUCCESS) {
        RegStrings names;
        std::string name;
        for (std::uint32_t i = 0; Store().EnumKey(h, i, &name) == ERROR_SUCCESS; ++i)
            names.push_back(name);
        Store().CloseKey(h);
        for (auto it = names.rbegin(); it != names.rend(); ++it) DeleteKey(fullPath + "\\" + *it);
    }
    const long rc = Store().DeleteKey(FRootKey, StorePath(fullPath));
    FLastError = static_cast<std::int32_t>(rc);
    return rc == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const std::string& key) {
    const std::string path = FullPath(key);
    const TRuleMode mode = RulesInForce() ? GetRootKeyRule(path, "") : rm_NoRule;
    if (OnMachine(mode)) {
        TRegistry& twin = Twin();
        if (!twin.KeyExists(path)) return false;
        if (twin.DeleteKey(path)) return true;
        AddRegistryError("Wystąpił błąd nr.\"" + std::to_string(twin.LastError()) +
                         "\" usuwania gałęzi \"" + path + "\" rejestru \"" + twin.RootKeyName() +
                         "\". Prawdopodobnie użytkownik nie ma uprawnień do modyfikacji danych "
                         "w tej lokalizacji");
        return false;
    }
    return DeleteKeyPlain(path);
}

bool TRegistry::QueryHere(RegHandle key, const std::string& name, RawValue& out) {
    std::uint32_t type = 0, size = 0;
    long rc = Store().QueryValue(key, name, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        out.type = type;
        out.data.assign(size, 0);
        rc = Store().QueryValue(key, name, &type, out.data.data(), &size);
        out.data.resize(size);
    }
    FLastError = static_cast<std::int32_t>(rc);
    return rc == ERROR_SUCCESS;
}

bool TRegistry::QueryRaw(const std::string& name, RawValue& out) {
    const TRuleMode mode = Mode(name);
    if (OnMachine(mode)) {
        TRegistry& twin = Twin();
        bool ok = false;
        if (TwinOpenReadOnly(FCurrentKey.FPath, mode)) {
            ok = twin.QueryHere(twin.CurrentHandle(), name, out);
            twin.CloseKey();
        }
        return ok;
    }
    if (EnsureKeyOpen() && QueryHere(CurrentHandle(), name, out)) return true;
    if (FallsBackToMachine(mode)) {
        TRegistry& twin = Twin();
        bool ok = false;
        if (TwinOpenReadOnly(FCurrentKey.FPath, mode)) {
            ok = twin.QueryHere(twin.CurrentHandle(), name, out);
            twin.CloseKey();
        }
        return ok;
    }
    return false;
}

bool TRegistry::ValueExists(const std::string& name) {
    TRegDataInfo info;
    return GetDataInfo(name, info);
}

bool TRegistry::GetDataInfo(const std::string& valueName, TRegDataInfo& value) {
    RawValue raw;
    value = TRegDataInfo{};
    if (!QueryRaw(valueName, raw)) return false;
    value.RegData = DataTypeOf(raw.type);
    value.DataSize = static_cast<std::int32_t>(raw.data.size());
    return true;
}

std::int32_t TRegistry::GetDataSize(const std::string& valueName) {
    TRegDataInfo info;
    return GetDataInfo(valueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const std::string& valueName) {
    TRegDataInfo info;
    return GetDataInfo(valueName, info) ? info.RegData : rdUnknown;
}

std::string TRegistry::GetDataAsString(const std::string& valueName, bool prefixType) {
    RawValue raw;
    if (!QueryRaw(valueName, raw) || raw.data.empty()) return "";
    switch (DataTypeOf(raw.type)) {
        case rdString:
        case rdExpandString:
            return RegSzText(raw.data);
        case rdInteger: {
            if (raw.data.size() != 4) return "";
            std::uint32_t d = 0;
            std::memcpy(&d, raw.data.data(), 4);
            if (!prefixType) return std::to_string(d);
            char buf[20];
            std::snprintf(buf, sizeof buf, "dword:%08X", d);
            return buf;
        }
        default: {
            std::string text = prefixType ? "hex:" : "";
            for (std::size_t i = 0; i < raw.data.size(); ++i) {
                char buf[4];
                std::snprintf(buf, sizeof buf, i ? ",%02X" : "%02X", raw.data[i]);
                text += buf;
            }
            return text;
        }
    }
}

std::string TRegistry::ReadString(const std::string& name) {
    RawValue raw;
    if (!QueryRaw(name, raw)) return "";
    if (raw.type != REG_SZ && raw.type != REG_EXPAND_SZ) InvalidType(name);
    return RegSzText(raw.data);
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
    RawValue raw;
    if (!QueryRaw(name, raw)) throw ERegistryException(Format("Failed to get data for '%s'", name));
    if (raw.type != REG_DWORD || raw.data.size() < 4) return 0;
    std::int32_t v = 0;
    std::memcpy(&v, raw.data.data(), 4);
    return v;
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(const std::string& name) {
    RawValue raw;
    if (!QueryRaw(name, raw)) throw ERegistryException(Format("Failed to get data for '%s'", name));
    if (raw.type != REG_BINARY || raw.data.size() != 8) InvalidType(name);
    double v = 0;
    std::memcpy(&v, raw.data.data(), 8);
    return v;
}

double TRegistry::ReadDateTime(const std::string& name) { return ReadFloat(name); }

std::int64_t TRegistry::ReadCurrency(const std::string& name) {
    RawValue raw;
    if (!QueryRaw(name, raw)) throw ERegistryException(Format("Failed to get data for '%s'", name));
    if (raw.type != REG_BINARY || raw.data.size() != 8) InvalidType(name);
    std::int64_t v = 0;
    std::memcpy(&v, raw.data.data(), 8);
    return v;
}

std::int32_t TRegistry::ReadBinaryData(const std::string& name, void* buffer,
                                       std::int32_t bufSize) {
    RawValue raw;
    if (!QueryRaw(name, raw)) return 0;
    const TRegDataType t = DataTypeOf(raw.type);
    if ((t != rdBinary && t != rdUnknown) || static_cast<std::int64_t>(raw.data.size()) > bufSize)
        InvalidType(name);
    if (!raw.data.empty()) std::memcpy(buffer, raw.data.data(), raw.data.size());
    return static_cast<std::int32_t>(raw.data.size());
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    const auto bytes = RegSzBytes(value);
    PutData(name, REG_SZ, bytes.data(), bytes.size());
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    const auto bytes = RegSzBytes(value);
    PutData(name, REG_EXPAND_SZ, bytes.data(), bytes.size());
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    PutData(name, REG_DWORD, reinterpret_cast<const std::uint8_t*>(&value), 4);
}

void TRegistry::WriteFloat(const std::string& name, double value) {
    PutData(name, REG_BINARY, reinterpret_cast<const std::uint8_t*>(&value), 8);
}

void TRegistry::WriteCurrency(const std::string& name, std::int64_t value) {
    PutData(name, REG_BINARY, reinterpret_cast<const std::uint8_t*>(&value), 8);
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, std::int32_t bufSize) {
    PutData(name, REG_BINARY, static_cast<const std::uint8_t*>(buffer),
            bufSize > 0 ? static_cast<std::size_t>(bufSize) : 0);
}

bool TRegistry::OpenDeferredKey() {
    if (FKeyToOpenAndCreate.empty()) return true;
    const std::string key = FKeyToOpenAndCreate;
    CloseKey();
    FCurrentKey.FPath = FKeyToOpenAndCreateCurrentKeyPath;
    FCurrentKey.Opened = !FCurrentKey.FPath.empty();
    FKeyToOpenAndCreate.clear();
    FKeyToOpenAndCreateCurrentKeyPath.clear();
    return OpenKey(key, true);
}

bool TRegistry::PutLocalMachine(const std::string& name, std::uint32_t type,
                                const std::uint8_t* data, std::size_t size, TRuleMode mode) {
    TRegistry& twin = Twin();
    const std::string path = FCurrentKey.FPath;
    // Compare with what the machine holds; with nothing to compare against, write.
    bool equal = false;
    RawValue stored;
    if (twin.OpenKeyReadOnly(path.empty() ? "\\" : path)) {
        equal = twin.QueryHere(twin.CurrentHandle(), name, stored) && stored.type == type &&
                stored.data == Bytes(data, size);
        twin.CloseKey();
    } else if (mode == rm_MachineWithDefault && twin.OpenKeyReadOnly(path + "/default")) {
        equal = twin.QueryHere(twin.CurrentHandle(), name, stored) && stored.type == type &&
                stored.data == Bytes(data, size);
        twin.CloseKey();
    }
    if (equal) return true;

    twin.SetAccess(KEY_WRITE);
    bool ok = twin.OpenKey(path.empty() ? "\\" : path, true);
    if (ok) {
        const long rc = Store().SetValue(twin.CurrentHandle(), name, type, data,
                                         static_cast<std::uint32_t>(size));
        twin.FLastError = static_cast<std::int32_t>(rc);
        ok = rc == ERROR_SUCCESS;
    }
    twin.CloseKey();
    twin.SetAccess(KEY_READ);
    if (!ok) {
        AddRegistryError("Wystąpił błąd nr.\"" + std::to_string(twin.LastError()) +
                         "\" zapisu w kluczu \"" + path + "\" wartości \"" + name +
                         "\". Prawdopodobnie użytkownik nie ma uprawnień do zapisywania danych "
                         "w tej lokalizacji rejestru " +
                         twin.RootKeyName() + ".");
    }
    return ok;
}

void TRegistry::PutData(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                        std::size_t size) {
    OpenDeferredKey();
    const TRuleMode mode = Mode(name);
    if (OnMachine(mode)) {
        PutLocalMachine(name, type, data, size, mode);
        return;
    }
    FAccess = FAccessNormal;
    if (!EnsureKeyOpen()) return;
    FLastError = static_cast<std::int32_t>(
        Store().SetValue(CurrentHandle(), name, type, data, static_cast<std::uint32_t>(size)));
}

bool TRegistry::DeleteValue(const std::string& name) {
    const TRuleMode mode = Mode(name);
    if (OnMachine(mode)) {
        TRegistry& twin = Twin();
        const std::string path = FCurrentKey.FPath;
        if (!twin.OpenKeyReadOnly(path.empty() ? "\\" : path)) return false;
        RawValue stored;
        const bool exists = twin.QueryHere(twin.CurrentHandle(), name, stored);
        twin.CloseKey();
        if (!exists) return true;
        twin.SetAccess(KEY_ALL_ACCESS);
        bool ok = twin.OpenKey(path.empty() ? "\\" : path, false);
        if (ok) {
            const long rc = Store().DeleteValue(twin.CurrentHandle(), name);
            twin.FLastError = static_cast<std::int32_t>(rc);
            ok = rc == ERROR_SUCCESS;
        }
        twin.CloseKey();
        twin.SetAccess(KEY_READ);
        if (!ok) {
            AddRegistryError("Wystąpił błąd nr \"" + std::to_string(twin.LastError()) +
                             "\" usuwania wartości \"" + name + "\" w gałęzi \"" + path +
                             "\" rejestru \"" + twin.RootKeyName() +
                             "\". Prawdopodobnie użytkownik nie ma uprawnień do modyfikacji "
                             "danych w tej lokalizacji");
        }
        return ok;
    }
    EnsureKeyOpen();
    const long rc = Store().DeleteValue(CurrentHandle(), name);
    FLastError = static_cast<std::int32_t>(rc);
    return rc == ERROR_SUCCESS;
}

void TRegistry::ListNames(RegStrings& strings, bool values) {
    strings.clear();
    auto collect = [&](RegHandle h) {
        std::string name;
        long rc = ERROR_SUCCESS;
        for (std::uint32_t i = 0;; ++i) {
            rc = values ? Store().EnumValue(h, i, &name) : Store().EnumKey(h, i, &name);
            if (rc != ERROR_SUCCESS) break;
            if (!IsRuleName(name)) strings.push_back(name);
        }
        return rc == ERROR_NO_MORE_ITEMS;
    };
    auto fromTwin = [&](TRuleMode mode) {
        TRegistry& twin = Twin();
        if (TwinOpenReadOnly(FCurrentKey.FPath, mode)) {
            collect(twin.CurrentHandle());
            twin.CloseKey();
        }
    };
    const TRuleMode mode = Mode("");
    if (OnMachine(mode)) {
        fromTwin(mode);
        return;
    }
    if (EnsureKeyOpen() && collect(CurrentHandle())) return;
    strings.clear();
    if (FallsBackToMachine(mode)) fromTwin(mode);
}

void TRegistry::GetKeyNames(RegStrings& strings) { ListNames(strings, false); }

void TRegistry::GetValueNames(RegStrings& strings) { ListNames(strings, true); }

void TRegistry::GetValueNamesAndValues(RegStrings& strings, bool prefixType) {
    RegStrings names;
    GetValueNames(names);
    strings.clear();
    for (const auto& n : names) strings.push_back(n + "=" + GetDataAsString(n, prefixType));
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    info = TRegKeyInfo{};
    RegKeyInfoData data;
    auto fill = [&](RegHandle h) {
        if (Store().QueryInfoKey(h, &data) != ERROR_SUCCESS) return false;
        info.NumSubKeys = static_cast<std::int32_t>(data.subKeys);
        info.MaxSubKeyLen = static_cast<std::int32_t>(data.maxSubKeyLen);
        info.NumValues = static_cast<std::int32_t>(data.values);
        info.MaxValueLen = static_cast<std::int32_t>(data.maxValueNameLen);
        info.MaxDataLen = static_cast<std::int32_t>(data.maxValueLen);
        info.FileTime = data.lastWriteTime;
        return true;
    };
    auto fromTwin = [&](TRuleMode mode) {
        TRegistry& twin = Twin();
        if (!TwinOpenReadOnly(FCurrentKey.FPath, mode)) return false;
        const bool ok = fill(twin.CurrentHandle());
        twin.CloseKey();
        return ok;
    };
    const TRuleMode mode = Mode("");
    if (OnMachine(mode)) return fromTwin(mode);
    if (EnsureKeyOpen() && fill(CurrentHandle())) return true;
    return FallsBackToMachine(mode) && fromTwin(mode);
}

}  // namespace qo::lib

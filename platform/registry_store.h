#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/registry_hive.h"
#include "platform/registry_types.h"

namespace qo::platform {

struct RegistryConfig {
    std::filesystem::path userHive;     // folder of HKEY_CURRENT_USER
    std::filesystem::path machineHive;  // folder of HKEY_LOCAL_MACHINE
    // Test switch: the local machine stays read-only even for root.
    bool machineReadOnly = false;
    // Test switch: the owner a machine hive must have (root); tests run by other users name
    // themselves so that their temporary machine hive counts.
    uid_t machineOwner = 0;

    // $XDG_CONFIG_HOME/OrvikSD/registry and /etc/OrvikSD/registry.
    static RegistryConfig Default();
};

struct RegKeyInfoData {
    std::uint32_t subKeys = 0;
    std::uint32_t maxSubKeyLen = 0;
    std::uint32_t values = 0;
    std::uint32_t maxValueNameLen = 0;
    std::uint32_t maxValueLen = 0;
    std::int64_t lastWriteTime = 0;  // FILETIME
};

// The registry of this process: the two hives with Windows' handle, access and result rules.
// HKEY_CURRENT_USER is created on first write (folder 0700, file 0600). HKEY_LOCAL_MACHINE is
// never created here; it is used only when its folder and file belong to root and are writable
// by nobody else, and it is writable only when the effective user is root.
class RegistryStore {
public:
    static RegistryStore& Instance();

    // Closes both hives; handles opened before answer ERROR_INVALID_HANDLE.
    void Configure(const RegistryConfig& config);
    RegistryConfig Config() const;
    bool MachineWritable() const;

    long OpenKey(RegHandle parent, std::string_view subKey, std::uint32_t access, RegHandle* out);
    long CreateKey(RegHandle parent, std::string_view subKey, std::uint32_t access, RegHandle* out,
                   bool* created = nullptr);
    long CloseKey(RegHandle key);
    long FlushKey(RegHandle key);
    // With data null only the type and size are returned; a short buffer gives ERROR_MORE_DATA
    // and the size needed.
    long QueryValue(RegHandle key, std::string_view name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size);
    long SetValue(RegHandle key, std::string_view name, std::uint32_t type,
                  const std::uint8_t* data, std::uint32_t size);
    long DeleteValue(RegHandle key, std::string_view name);
    // Fails with ERROR_ACCESS_DENIED while the key has subkeys, as Windows does.
    long DeleteKey(RegHandle parent, std::string_view subKey);
    long EnumKey(RegHandle key, std::uint32_t index, std::string* name);
    long EnumValue(RegHandle key, std::uint32_t index, std::string* name,
                   std::uint32_t* type = nullptr, std::uint32_t* size = nullptr);
    long QueryInfoKey(RegHandle key, RegKeyInfoData* info);

    // Told of every key opened or created from now on, by its path below the parent; lets a test
    // see what a job reads. An empty function stops it.
    void SetOpenObserver(std::function<void(std::string_view subKey)> observer);

private:
    enum class Hive { User, Machine };
    struct Handle {
        Hive hive;
        HiveDatabase::KeyId id;
        std::uint32_t access;
    };
    struct Resolved {
        long error = ERROR_SUCCESS;
        Hive hive = Hive::User;
        HiveDatabase::KeyId id = HiveDatabase::kRoot;
        std::uint32_t access = 0;
        HiveDatabase* db = nullptr;
    };

    RegistryStore();
    Resolved Resolve(RegHandle key, bool forWrite);
    HiveDatabase* HiveFor(Hive hive, bool forWrite);
    bool MachineHiveTrusted() const;
    RegHandle NewHandle(Hive hive, HiveDatabase::KeyId id, std::uint32_t access);
    long OpenOrCreate(RegHandle parent, std::string_view subKey, std::uint32_t access,
                      RegHandle* out, bool create, bool* created);

    mutable std::recursive_mutex mutex_;
    RegistryConfig config_;
    std::unique_ptr<HiveDatabase> user_;
    std::unique_ptr<HiveDatabase> machine_;
    bool machineTried_ = false;
    std::map<RegHandle, Handle> handles_;
    RegHandle nextHandle_ = 0x1000;
    std::function<void(std::string_view)> openObserver_;
};

}  // namespace qo::platform

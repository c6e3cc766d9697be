/*
 * Offers Windows-style registry calls on top of a per-user and a machine-wide hive, and answers
 * with Windows error codes. A call that works on a key locks the mutex, has Resolve turn the
 * handle into a hive, row id and rights, and then reads or changes rows inside a transaction.
 * Databases are opened on first need by HiveFor, and the user hive is created only when something
 * is written. Handles hold a row id rather than a live object, so the calls check that the key
 * still exists.
 */
#include "platform/registry_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qo::platform {

namespace {

// Any one of these bits makes an open count as a request to write, which a locked machine hive
// refuses.
constexpr std::uint32_t kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE_ACCESS | WRITE_DAC | WRITE_OWNER;

std::filesystem::path HomeFolder() {
    // secure_getenv ignores the environment when the program runs with raised privileges; the home
    // folder then comes from the effective user's password entry.
    if (const char* home = secure_getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// Length in UTF-16 units, as Windows reports name lengths.
std::uint32_t Utf16Length(std::string_view text) {
    // Counts UTF-8 lead bytes and skips continuation bytes. A four-byte character counts twice, so
    // "a", "é" and one emoji, seven bytes together, give 1 + 1 + 2 = 4.
    std::uint32_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
        if ((c & 0xF8) == 0xF0) ++n;  // a surrogate pair
    }
    return n;
}

// stat follows symbolic links, so the target's owner and mode are what count. A missing path fails
// the test.
bool OwnedAndClosed(const std::filesystem::path& path, uid_t owner) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return st.st_uid == owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

RegistryConfig RegistryConfig::Default() {
    RegistryConfig config;
    // An empty variable is treated like an unset one.
    const char* xdg = secure_getenv("XDG_CONFIG_HOME");
    const std::filesystem::path base =
        xdg && *xdg ? std::filesystem::path(xdg) : HomeFolder() / ".config";
    config.userHive = base / "OrvikSD" / "registry";
    config.machineHive = "/etc/OrvikSD/registry";
    return config;
}

RegistryStore& RegistryStore::Instance() {
    static RegistryStore store;
    return store;
}

RegistryStore::RegistryStore() : config_(RegistryConfig::Default()) {}

// Row ids mean nothing in another database, so all open handles are dropped along with the hives.
// Clearing machineTried_ lets the new machine folder be tried. nextHandle_ runs on, so old handle
// numbers are not given out again straight away.
void RegistryStore::Configure(const RegistryConfig& config) {
    std::lock_guard lock(mutex_);
    config_ = config;
    user_.reset();
    machine_.reset();
    machineTried_ = false;
    handles_.clear();
}

RegistryConfig RegistryStore::Config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// Also called from HiveFor, Resolve and OpenOrCreate while the lock is held, so mutex_ must let
// the same thread lock it twice.
bool RegistryStore::MachineWritable() const {
    std::lock_guard lock(mutex_);
    return geteuid() == 0 && !config_.machineReadOnly;
}

// The folder is checked as well as the file, because whoever can write the folder can replace the
// file in it.
bool RegistryStore::MachineHiveTrusted() const {
    return OwnedAndClosed(config_.machineHive, config_.machineOwner) &&
           OwnedAndClosed(HiveDatabase::FileIn(config_.machineHive), config_.machineOwner);
}

HiveDatabase* RegistryStore::HiveFor(Hive hive, bool forWrite) {
    if (hive == Hive::Machine) {
        // Tried once, and a failure is remembered: a machine hive that appears later is not seen
        // until Configure runs.
        if (!machineTried_) {
            machineTried_ = true;
            if (MachineHiveTrusted()) {
                machine_ = HiveDatabase::Open(config_.machineHive,
                                              MachineWritable() ? HiveDatabase::OpenMode::ReadWrite
                                                                : HiveDatabase::OpenMode::ReadOnly);
            }
        }
        return machine_.get();
    }
    // Retried on each call while absent, so a hive created by another process is picked up.
    if (!user_) user_ = HiveDatabase::Open(config_.userHive, HiveDatabase::OpenMode::ReadWrite);
    if (!user_ && forWrite) {
        std::error_code ec;
        // The error code is not examined, since without the folder the Create open below fails and
        // returns null.
        std::filesystem::create_directories(config_.userHive, ec);
        ::chmod(config_.userHive.c_str(), 0700);
        user_ = HiveDatabase::Open(config_.userHive, HiveDatabase::OpenMode::Create);
    }
    return user_.get();
}

// For a read, a missing hive leaves db null with no error, and each caller decides what that
// means. For a write, no error guarantees that db is set. The two predefined roots carry full
// access and need no entry in handles_.
RegistryStore::Resolved RegistryStore::Resolve(RegHandle key, bool forWrite) {
    Resolved r;
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
        r.hive = key == HKEY_CURRENT_USER ? Hive::User : Hive::Machine;
        r.id = HiveDatabase::kRoot;
        r.access = KEY_ALL_ACCESS;
    } else if (auto it = handles_.find(key); it != handles_.end()) {
        r.hive = it->second.hive;
        r.id = it->second.id;
        r.access = it->second.access;
    } else {
        r.error = ERROR_INVALID_HANDLE;
        return r;
    }
    if (forWrite && r.hive == Hive::Machine && !MachineWritable()) {
        r.error = ERROR_ACCESS_DENIED;
        return r;
    }
    r.db = HiveFor(r.hive, forWrite);
    if (forWrite && !r.db)
        r.error = r.hive == Hive::Machine ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    return r;
}

// Closing a handle does not free its number, so a stale one is reported as invalid instead of
// reaching a newer key.
RegHandle RegistryStore::NewHandle(Hive hive, HiveDatabase::KeyId id, std::uint32_t access) {
    const RegHandle h = nextHandle_;
    nextHandle_ += 4;
    handles_[h] = Handle{hive, id, access};
    return h;
}

void RegistryStore::SetOpenObserver(std::function<void(std::string_view subKey)> observer) {
    std::lock_guard lock(mutex_);
    openObserver_ = std::move(observer);
}

long RegistryStore::OpenKey(RegHandle parent, std::string_view subKey, std::uint32_t access,
                            RegHandle* out) {
    return OpenOrCreate(parent, subKey, access, out, false, nullptr);
}

long RegistryStore::CreateKey(RegHandle parent, std::string_view subKey, std::uint32_t access,
                              RegHandle* out, bool* created) {
    return OpenOrCreate(parent, subKey, access, out, true, created);
}

long RegistryStore::OpenOrCreate(RegHandle parent, std::string_view subKey, std::uint32_t access,
                                 RegHandle* out, bool create, bool* created) {
    std::lock_guard lock(mutex_);
    // Runs before any check, so failing opens are reported too. The lock is held meanwhile, and a
    // slow observer delays other registry calls.
    if (openObserver_) openObserver_(subKey);
    if (created) *created = false;
    if (!out) return ERROR_INVALID_PARAMETER;
    *out = 0;
    // The 32-bit and 64-bit view flags are dropped because each hive has a single tree.
    access &= ~KEY_WOW64_RES;
    // Resolved for reading first, so that merely opening a key does not create the user hive.
    Resolved r = Resolve(parent, false);
    if (r.error) return r.error;
    const bool wantsWrite = (access & kWriteRights) != 0;
    const bool machineLocked = r.hive == Hive::Machine && !MachineWritable();
    // Two cases land here. On the machine hive, an existing key can still be opened for reading,
    // and anything else is denied. On an absent user hive, resolving again for writing creates it.
    if (create && (!r.db || machineLocked)) {
        // Creating needs write access to the hive; an absent machine hive stays absent.
        if (r.hive == Hive::Machine || machineLocked) {
            if (r.db) {
                HiveDatabase::Transaction tx(*r.db, false);
                if (auto id = r.db->FindPath(r.id, subKey); id && !wantsWrite) {
                    *out = NewHandle(r.hive, *id, access);
                    return ERROR_SUCCESS;
                }
            }
            return ERROR_ACCESS_DENIED;
        }
        r = Resolve(parent, true);
        if (r.error) return r.error;
    }
    if (!r.db) return ERROR_FILE_NOT_FOUND;
    // Creating takes the write lock before the lookup, so no other process can add the same key
    // between FindPath and CreatePath. If the key turns out to exist, the transaction is simply
    // rolled back on return.
    HiveDatabase::Transaction tx(*r.db, create);
    if (!tx.ok()) return ERROR_REGISTRY_IO_FAILED;
    if (r.id != HiveDatabase::kRoot && !r.db->KeyExists(r.id)) return ERROR_KEY_DELETED;
    // An empty subKey finds the parent itself, which gives a second handle to the same key with
    // its own rights.
    std::optional<HiveDatabase::KeyId> id = r.db->FindPath(r.id, subKey);
    if (!id) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        // The right is needed only when a key has to be added; an existing one opens without it.
        if (!(r.access & KEY_CREATE_SUB_KEY) && r.id != HiveDatabase::kRoot)
            return ERROR_ACCESS_DENIED;
        id = r.db->CreatePath(r.id, subKey, created);
        // The handle is issued only after the commit, so it cannot point to a row that was rolled
        // back.
        if (!id || !tx.Commit()) return ERROR_REGISTRY_IO_FAILED;
    } else if (wantsWrite && machineLocked) {
        return ERROR_ACCESS_DENIED;
    }
    *out = NewHandle(r.hive, *id, access);
    return ERROR_SUCCESS;
}

long RegistryStore::CloseKey(RegHandle key) {
    std::lock_guard lock(mutex_);
    // The predefined roots are not in handles_, so closing them succeeds and changes nothing.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

long RegistryStore::FlushKey(RegHandle key) {
    std::lock_guard lock(mutex_);
    // Writes are committed before their calls return, so only the handle is left to check.
    return Resolve(key, false).error;
}

long RegistryStore::QueryValue(RegHandle key, std::string_view name, std::uint32_t* type,
                               std::uint8_t* data, std::uint32_t* size) {
    std::lock_guard lock(mutex_);
    Resolved r = Resolve(key, false);
    if (r.error) return r.error;
    if (!(r.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    // A hive that does not exist reads as one without values.
    if (!r.db) return ERROR_FILE_NOT_FOUND;
    HiveDatabase::Transaction tx(*r.db, false);
    if (!tx.ok()) return ERROR_REGISTRY_IO_FAILED;
    if (r.id != HiveDatabase::kRoot && !r.db->KeyExists(r.id)) return ERROR_KEY_DELETED;
    auto value = r.db->FindValue(r.id, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    const auto needed = static_cast<std::uint32_t>(value->data.size());
    if (!size) return ERROR_SUCCESS;
    // With a 10-byte value and a 4-byte buffer, size becomes 10 and the buffer is left untouched,
    // though type is already filled in. With null data the check is skipped, so callers can ask
    // for the size first.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, value->data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

long RegistryStore::SetValue(RegHandle key, std::string_view name, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t size) {
    std::lock_guard lock(mutex_);
    // Handle and rights are checked on a read first, because resolving for writing may create the
    // user hive.
    Resolved probe = Resolve(key, false);
    if (probe.error) return probe.error;
    if (!(probe.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    Resolved r = Resolve(key, true);
    if (r.error) return r.error;
    if (size && !data) return ERROR_INVALID_PARAMETER;
    HiveDatabase::Transaction tx(*r.db, true);
    if (!tx.ok()) return ERROR_REGISTRY_IO_FAILED;
    if (r.id != HiveDatabase::kRoot && !r.db->KeyExists(r.id)) return ERROR_KEY_DELETED;
    // If either step fails, returning without a successful commit undoes both the value and the
    // key's new time.
    if (!r.db->SetValue(r.id, name, type, data, size) || !tx.Commit())
        return ERROR_REGISTRY_IO_FAILED;
    return ERROR_SUCCESS;
}

long RegistryStore::DeleteValue(RegHandle key, std::string_view name) {
    std::lock_guard lock(mutex_);
    Resolved probe = Resolve(key, false);
    if (probe.error) return probe.error;
    if (!(probe.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // Nothing can be deleted from an absent hive, so it is not created just to find that out.
    if (!probe.db) return ERROR_FILE_NOT_FOUND;
    Resolved r = Resolve(key, true);
    if (r.error) return r.error;
    HiveDatabase::Transaction tx(*r.db, true);
    if (!tx.ok()) return ERROR_REGISTRY_IO_FAILED;
    if (r.id != HiveDatabase::kRoot && !r.db->KeyExists(r.id)) return ERROR_KEY_DELETED;
    if (!r.db->DeleteValue(r.id, name)) return ERROR_FILE_NOT_FOUND;
    return tx.Commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

long RegistryStore::DeleteKey(RegHandle parent, std::string_view subKey) {
    std::lock_guard lock(mutex_);
    Resolved probe = Resolve(parent, false);
    if (probe.error) return probe.error;
    // A path without components would resolve to the parent and delete that instead.
    if (SplitRegistryPath(subKey).empty()) return ERROR_INVALID_PARAMETER;
    if (!probe.db) return ERROR_FILE_NOT_FOUND;
    {
        // The braces end this read before the write below begins, as both use one connection.
        // Looking first makes a missing machine key report not found even where writing would be
        // denied.
        HiveDatabase::Transaction tx(*probe.db, false);
        if (probe.id != HiveDatabase::kRoot && !probe.db->KeyExists(probe.id))
            return ERROR_KEY_DELETED;
        if (!probe.db->FindPath(probe.id, subKey)) return ERROR_FILE_NOT_FOUND;
    }
    Resolved r = Resolve(parent, true);
    if (r.error) return r.error;
    HiveDatabase::Transaction tx(*r.db, true);
    if (!tx.ok()) return ERROR_REGISTRY_IO_FAILED;
    // Looked up again because another process may have deleted the key between the two
    // transactions.
    auto id = r.db->FindPath(r.id, subKey);
    if (!id) return ERROR_FILE_NOT_FOUND;
    // A key with subkeys is refused, so callers have to delete from the bottom up.
    if (r.db->SubKeyCount(*id) > 0) return ERROR_ACCESS_DENIED;
    if (!r.db->DeleteKey(*id) || !tx.Commit()) return ERROR_REGISTRY_IO_FAILED;
    return ERROR_SUCCESS;
}

long RegistryStore::EnumKey(RegHandle key, std::uint32_t index, std::string* name) {
    std::lock_guard lock(mutex_);
    Resolved r = Resolve(key, false);
    if (r.error) return r.error;
    if (!(r.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    if (!r.db) return ERROR_NO_MORE_ITEMS;
    HiveDatabase::Transaction tx(*r.db, false);
    if (r.id != HiveDatabase::kRoot && !r.db->KeyExists(r.id)) return ERROR_KEY_DELETED;
    // Callers count index up from 0 until no items are left. The order is by folded name, so
    // deleting a key during the loop moves later ones down by one.
    auto found = r.db->SubKeyAt(r.id, index);
    if (!found) return ERROR_NO_MORE_ITEMS;
    if (name) *name = std::move(*found);
    return ERROR_SUCCESS;
}

long RegistryStore::EnumValue(RegHandle key, std::uint32_t index, std::string* name,
                              std::uint32_t* type, std::uint32_t* size) {
    std::lock_guard lock(mutex_);
    Resolved r = Resolve(key, false);
    if (r.error) return r.error;
    if (!(r.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!r.db) return ERROR_NO_MORE_ITEMS;
    HiveDatabase::Transaction tx(*r.db, false);
    if (r.id != HiveDatabase::kRoot && !r.db->KeyExists(r.id)) return ERROR_KEY_DELETED;
    // Values come in creation order, and the size is given in bytes.
    auto found = r.db->ValueAt(r.id, index);
    if (!found) return ERROR_NO_MORE_ITEMS;
    if (name) *name = found->name;
    if (type) *type = found->type;
    if (size) *size = static_cast<std::uint32_t>(found->data.size());
    return ERROR_SUCCESS;
}

long RegistryStore::QueryInfoKey(RegHandle key, RegKeyInfoData* info) {
    std::lock_guard lock(mutex_);
    Resolved r = Resolve(key, false);
    if (r.error) return r.error;
    if (!(r.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!info) return ERROR_INVALID_PARAMETER;
    *info = RegKeyInfoData{};
    if (!r.db) return ERROR_SUCCESS;
    HiveDatabase::Transaction tx(*r.db, false);
    if (r.id != HiveDatabase::kRoot && !r.db->KeyExists(r.id)) return ERROR_KEY_DELETED;
    // Names are measured in UTF-16 units but value data in bytes. Values of 4 and 10 bytes give a
    // count of 2 and a maxValueLen of 10. An absent hive has already returned all zeros.
    for (const auto& sub : r.db->SubKeyNames(r.id)) {
        ++info->subKeys;
        info->maxSubKeyLen = std::max(info->maxSubKeyLen, Utf16Length(sub));
    }
    for (const auto& v : r.db->Values(r.id)) {
        ++info->values;
        info->maxValueNameLen = std::max(info->maxValueNameLen, Utf16Length(v.name));
        info->maxValueLen = std::max(info->maxValueLen, static_cast<std::uint32_t>(v.data.size()));
    }
    info->lastWriteTime = r.db->LastWrite(r.id);
    return ERROR_SUCCESS;
}

}  // namespace qo::platform

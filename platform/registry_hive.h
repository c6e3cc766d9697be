#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite_handles.h"

namespace qo::platform {

// Registry names compare without case; this is the form they are compared and sorted in.
std::string FoldRegistryName(std::string_view name);

struct HiveValue {
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

// One hive kept in an SQLite database inside a folder. No access checks: callers decide who
// may write. Key paths are only ever rows, never file names.
class HiveDatabase {
public:
    using KeyId = std::int64_t;
    static constexpr KeyId kRoot = 1;

    enum class OpenMode { ReadOnly, ReadWrite, Create };

    // Null when the database does not exist (ReadOnly/ReadWrite) or cannot be opened. ReadOnly
    // still opens for writing when a crashed writer left its journal and this user may write
    // the hive, so that the first read rolls the journal back.
    static std::unique_ptr<HiveDatabase> Open(const std::filesystem::path& folder, OpenMode mode);
    // How long a read or write waits for another process holding the hive (10 s); for tests.
    static void SetBusyTimeoutMs(int ms);

    // Empty when the hive can be read inside the current transaction, else why it cannot
    // (held by another writer past the busy time-out, or a journal that cannot be rolled back).
    std::string ReadError();
    static std::filesystem::path FileIn(const std::filesystem::path& folder);

    ~HiveDatabase();
    HiveDatabase(const HiveDatabase&) = delete;
    HiveDatabase& operator=(const HiveDatabase&) = delete;

    bool writable() const { return writable_; }

    // One transaction; a write transaction takes the write lock at once so that two
    // processes never deadlock upgrading read locks.
    class Transaction {
    public:
        Transaction(HiveDatabase& db, bool write);
        ~Transaction();
        bool ok() const { return ok_; }
        bool Commit();

    private:
        HiveDatabase& db_;
        bool ok_ = false;
        bool done_ = false;
    };

    bool KeyExists(KeyId id);
    std::optional<KeyId> FindChild(KeyId parent, std::string_view name);
    std::optional<KeyId> FindPath(KeyId from, std::string_view path);
    // Creates every missing component; nullopt on a database error.
    std::optional<KeyId> CreatePath(KeyId from, std::string_view path, bool* created);
    std::optional<KeyId> Parent(KeyId id);

    std::vector<std::string> SubKeyNames(KeyId id);
    std::optional<std::string> SubKeyAt(KeyId id, std::int64_t index);
    std::int64_t SubKeyCount(KeyId id);
    std::vector<HiveValue> Values(KeyId id);
    std::optional<HiveValue> ValueAt(KeyId id, std::int64_t index);
    std::optional<HiveValue> FindValue(KeyId id, std::string_view name);
    bool SetValue(KeyId id, std::string_view name, std::uint32_t type, const std::uint8_t* data,
                  std::size_t size);
    bool DeleteValue(KeyId id, std::string_view name);
    bool DeleteKey(KeyId id);  // the key, its values and everything below it
    std::int64_t LastWrite(KeyId id);

private:
    HiveDatabase() = default;
    bool Exec(const char* sql);
    SqliteStatement Prepare(const char* sql);
    void Touch(KeyId id);

    SqliteDb db_;
    bool writable_ = false;
};

// Splits a key path on "\" and drops empty components.
std::vector<std::string_view> SplitRegistryPath(std::string_view path);

}  // namespace qo::platform

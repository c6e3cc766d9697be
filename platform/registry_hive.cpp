/*
 * Keeps a tree of registry keys and their values as rows in two SQLite tables. A key is known by
 * its row id, and a path is walked one component at a time by looking up the folded name under the
 * current id. Open prepares the file and, for the writing modes, the tables. Lookups and changes
 * start no transaction themselves, so a caller whose steps must hold together wraps them in a
 * Transaction. A lookup gives the same empty result for a database error as for a missing row.
 */
#include "platform/registry_hive.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "platform/text_case.h"

namespace qo::platform {

namespace {

// Runs on each writable open, so the statements must be harmless when repeated. Row 1 is the root,
// with parent 0. The UNIQUE pairs allow one key or value per folded name, and the upsert in
// SetValue depends on the second pair. AUTOINCREMENT keeps value ids rising, so ordering by id is
// creation order even after deletions.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_key("
    " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " folded TEXT NOT NULL, written INTEGER NOT NULL DEFAULT 0, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS reg_value("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
    " folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, folded));"
    "INSERT OR IGNORE INTO reg_key(id, parent, name, folded) VALUES(1, 0, '', '');";

// Shared by the whole process and read once per Open, so a change affects only hives opened
// afterwards.
std::atomic<int> gBusyTimeoutMs{10000};

// Windows FILETIME of now: 100 ns steps since 1601-01-01.
std::int64_t FileTimeNow() {
    using namespace std::chrono;
    // Microseconds times 10 gives 100 ns steps, and the constant is the span from 1601 to 1970 in
    // those steps. One second after the start of 1970 becomes 10000000 + 116444736000000000 =
    // 116444736010000000.
    const auto since1970 =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return since1970 * 10 + 116444736000000000LL;
}

// The length comes from the column's byte count, so text with an embedded zero byte is kept whole.
// NULL becomes an empty string.
std::string ColumnText(sqlite3_stmt* st, int col) {
    const auto* p = sqlite3_column_text(st, col);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
             : std::string();
}

// Expects the columns in the order name, type, data. SQLite returns a null pointer for a
// zero-length blob, in which case data stays empty.
HiveValue ReadValueRow(sqlite3_stmt* st) {
    HiveValue v;
    v.name = ColumnText(st, 0);
    v.type = static_cast<std::uint32_t>(sqlite3_column_int64(st, 1));
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 2));
    const int size = sqlite3_column_bytes(st, 2);
    if (blob && size > 0) v.data.assign(blob, blob + size);
    return v;
}

// SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass the temporary string from
// FoldRegistryName, which is gone before the statement is stepped.
void BindText(sqlite3_stmt* st, int index, std::string_view text) {
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// The result is stored in the folded columns, so a change to this rule would leave existing rows
// unreachable under names that now fold differently.
std::string FoldRegistryName(std::string_view name) { return AnsiUpperCase(name); }

// The parts are views into path, which must outlive them. "\A\\B\" gives "A" and "B"; after the
// last separator start equals the size, so the final round adds nothing and ends the loop. An
// empty path gives no parts.
std::vector<std::string_view> SplitRegistryPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('\\', start);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop > start) parts.push_back(path.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

std::filesystem::path HiveDatabase::FileIn(const std::filesystem::path& folder) {
    return folder / "hive.sqlite";
}

std::unique_ptr<HiveDatabase> HiveDatabase::Open(const std::filesystem::path& folder,
                                                 OpenMode mode) {
    const auto file = FileIn(folder);
    std::error_code ec;
    // Only Create may bring a hive into being; the other modes give up here before SQLite is
    // called.
    if (mode != OpenMode::Create && !std::filesystem::is_regular_file(file, ec)) return nullptr;
    if (mode == OpenMode::Create) {
        // Private until the caller widens it; SQLite's journal takes the same mode.
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        // The folder must already exist. Without O_TRUNC or O_EXCL an existing hive keeps its
        // contents and mode, and SQLite accepts a new empty file as an empty database.
        if (fd < 0) return nullptr;
        ::close(fd);
    }
    int flags = SQLITE_OPEN_FULLMUTEX;
    std::filesystem::path journal = file;
    journal += "-journal";
    // Rolling back needs both rights: the database file is rewritten and the journal is removed
    // from the folder.
    const bool recover = mode == OpenMode::ReadOnly && std::filesystem::exists(journal, ec) &&
                         ::access(file.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
    flags |= mode == OpenMode::ReadOnly && !recover ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    std::unique_ptr<HiveDatabase> hive(new HiveDatabase());
    // SQLite usually hands back a connection even when opening fails, so it is given an owner
    // before the result is tested.
    hive->db_.reset(raw);
    if (rc != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(raw, gBusyTimeoutMs);
    // Follows the requested mode, not the SQLite flags: a ReadOnly open that may roll back a
    // journal still counts as not writable and skips the schema.
    hive->writable_ = mode != OpenMode::ReadOnly;
    if (hive->writable_) {
        if (!hive->Exec(kSchema)) return nullptr;
    }
    return hive;
}

void HiveDatabase::SetBusyTimeoutMs(int ms) { gBusyTimeoutMs = ms; }

HiveDatabase::~HiveDatabase() = default;

std::string HiveDatabase::ReadError() {
    // A plain BEGIN takes no lock and reads nothing, so a real query is needed to bring out a busy
    // hive or a failed rollback.
    auto st = Prepare("SELECT count(*) FROM reg_key");
    if (st && sqlite3_step(st.get()) == SQLITE_ROW) return {};
    return sqlite3_errmsg(db_.get());
}

bool HiveDatabase::Exec(const char* sql) {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// On an SQL error the statement stays null, which callers must test before binding.
SqliteStatement HiveDatabase::Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_.get(), sql, -1, &st, nullptr);
    return SqliteStatement(st);
}

// SQLite does not nest BEGIN, so a second Transaction on a hive that already has one open gets
// ok() false. It is then marked done, which keeps its destructor from rolling back the outer one.
HiveDatabase::Transaction::Transaction(HiveDatabase& db, bool write) : db_(db) {
    ok_ = db_.Exec(write && db_.writable_ ? "BEGIN IMMEDIATE" : "BEGIN");
    done_ = !ok_;
}

HiveDatabase::Transaction::~Transaction() {
    if (!done_) db_.Exec("ROLLBACK");
}

bool HiveDatabase::Transaction::Commit() {
    if (done_) return false;
    // Set before the attempt so that the destructor leaves the transaction alone. A COMMIT that
    // fails, for instance on a busy database, can leave it open, hence the explicit ROLLBACK.
    done_ = true;
    if (db_.Exec("COMMIT")) return true;
    db_.Exec("ROLLBACK");
    return false;
}

bool HiveDatabase::KeyExists(KeyId id) {
    auto st = Prepare("SELECT 1 FROM reg_key WHERE id = ?");
    if (!st) return false;
    sqlite3_bind_int64(st.get(), 1, id);
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

std::optional<HiveDatabase::KeyId> HiveDatabase::FindChild(KeyId parent, std::string_view name) {
    auto st = Prepare("SELECT id FROM reg_key WHERE parent = ? AND folded = ?");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.get(), 1, parent);
    BindText(st.get(), 2, FoldRegistryName(name));
    if (sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

// An empty path returns from itself, without checking that such a row exists.
std::optional<HiveDatabase::KeyId> HiveDatabase::FindPath(KeyId from, std::string_view path) {
    KeyId id = from;
    for (auto part : SplitRegistryPath(path)) {
        auto child = FindChild(id, part);
        if (!child) return std::nullopt;
        id = *child;
    }
    return id;
}

// With "A\B\C" where only A exists, A is found, then B and C are inserted and created becomes
// true. Existing components keep their stored spelling. A failure partway leaves the earlier
// inserts in place until the caller's transaction rolls back.
std::optional<HiveDatabase::KeyId> HiveDatabase::CreatePath(KeyId from, std::string_view path,
                                                            bool* created) {
    if (created) *created = false;
    KeyId id = from;
    for (auto part : SplitRegistryPath(path)) {
        if (auto child = FindChild(id, part)) {
            id = *child;
            continue;
        }
        auto st = Prepare("INSERT INTO reg_key(parent, name, folded, written) VALUES(?, ?, ?, ?)");
        if (!st) return std::nullopt;
        sqlite3_bind_int64(st.get(), 1, id);
        BindText(st.get(), 2, part);
        BindText(st.get(), 3, FoldRegistryName(part));
        sqlite3_bind_int64(st.get(), 4, FileTimeNow());
        if (sqlite3_step(st.get()) != SQLITE_DONE) return std::nullopt;
        // The new row is the parent of the next component, so no other insert may run on this
        // connection between the step and this call.
        id = sqlite3_last_insert_rowid(db_.get());
        if (created) *created = true;
    }
    return id;
}

// For the root this returns 0, which is not a key.
std::optional<HiveDatabase::KeyId> HiveDatabase::Parent(KeyId id) {
    auto st = Prepare("SELECT parent FROM reg_key WHERE id = ?");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.get(), 1, id);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

std::vector<std::string> HiveDatabase::SubKeyNames(KeyId id) {
    std::vector<std::string> names;
    // The test on id keeps the root out of any listing, even one asked for parent 0.
    auto st = Prepare("SELECT name FROM reg_key WHERE parent = ? AND id <> 1 ORDER BY folded");
    if (!st) return names;
    sqlite3_bind_int64(st.get(), 1, id);
    while (sqlite3_step(st.get()) == SQLITE_ROW) names.push_back(ColumnText(st.get(), 0));
    return names;
}

// Must sort as SubKeyNames does so that an index means the same place in both. Adding or deleting
// a key shifts the indexes after it.
std::optional<std::string> HiveDatabase::SubKeyAt(KeyId id, std::int64_t index) {
    auto st = Prepare(
        "SELECT name FROM reg_key WHERE parent = ? AND id <> 1 ORDER BY folded LIMIT 1 OFFSET ?");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.get(), 1, id);
    sqlite3_bind_int64(st.get(), 2, index);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return ColumnText(st.get(), 0);
}

std::int64_t HiveDatabase::SubKeyCount(KeyId id) {
    auto st = Prepare("SELECT count(*) FROM reg_key WHERE parent = ? AND id <> 1");
    if (!st) return 0;
    sqlite3_bind_int64(st.get(), 1, id);
    return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

std::vector<HiveValue> HiveDatabase::Values(KeyId id) {
    std::vector<HiveValue> values;
    auto st = Prepare("SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id");
    if (!st) return values;
    sqlite3_bind_int64(st.get(), 1, id);
    while (sqlite3_step(st.get()) == SQLITE_ROW) values.push_back(ReadValueRow(st.get()));
    return values;
}

std::optional<HiveValue> HiveDatabase::ValueAt(KeyId id, std::int64_t index) {
    auto st = Prepare(
        "SELECT name, type, data FROM reg_value WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.get(), 1, id);
    sqlite3_bind_int64(st.get(), 2, index);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return ReadValueRow(st.get());
}

std::optional<HiveValue> HiveDatabase::FindValue(KeyId id, std::string_view name) {
    auto st = Prepare("SELECT name, type, data FROM reg_value WHERE key = ? AND folded = ?");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.get(), 1, id);
    BindText(st.get(), 2, FoldRegistryName(name));
    if (sqlite3_step(st.get()) != SQLITE_ROW) return std::nullopt;
    return ReadValueRow(st.get());
}

// Updating a value also keeps the spelling of the name it was created with, since only type and
// data are replaced.
bool HiveDatabase::SetValue(KeyId id, std::string_view name, std::uint32_t type,
                            const std::uint8_t* data, std::size_t size) {
    // An existing value keeps its place in the listing; only a new one goes to the end.
    auto st = Prepare(
        "INSERT INTO reg_value(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?)"
        " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!st) return false;
    sqlite3_bind_int64(st.get(), 1, id);
    BindText(st.get(), 2, name);
    BindText(st.get(), 3, FoldRegistryName(name));
    sqlite3_bind_int64(st.get(), 4, type);
    // Binding a null pointer would store NULL and break the NOT NULL rule. A valid address with
    // size 0 stores an empty blob instead.
    static const std::uint8_t kEmpty = 0;
    sqlite3_bind_blob(st.get(), 5, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT);
    if (sqlite3_step(st.get()) != SQLITE_DONE) return false;
    Touch(id);
    return true;
}

bool HiveDatabase::DeleteValue(KeyId id, std::string_view name) {
    auto st = Prepare("DELETE FROM reg_value WHERE key = ? AND folded = ?");
    if (!st) return false;
    sqlite3_bind_int64(st.get(), 1, id);
    BindText(st.get(), 2, FoldRegistryName(name));
    if (sqlite3_step(st.get()) != SQLITE_DONE) return false;
    // Zero changed rows means there was no such value, and the key's time is left alone. This has
    // to come before Touch, whose UPDATE resets the count.
    if (sqlite3_changes(db_.get()) == 0) return false;
    Touch(id);
    return true;
}

// Works from the leaves up and stops at the first failure, so callers need a transaction to avoid
// a half-deleted subtree. The root is refused.
bool HiveDatabase::DeleteKey(KeyId id) {
    if (id == kRoot) return false;
    auto children = Prepare("SELECT id FROM reg_key WHERE parent = ? AND id <> 1");
    if (!children) return false;
    sqlite3_bind_int64(children.get(), 1, id);
    // The ids are gathered first so that the query is finished before the recursion deletes rows
    // from the same table.
    std::vector<KeyId> ids;
    while (sqlite3_step(children.get()) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(children.get(), 0));
    for (KeyId child : ids)
        if (!DeleteKey(child)) return false;
    auto values = Prepare("DELETE FROM reg_value WHERE key = ?");
    auto key = Prepare("DELETE FROM reg_key WHERE id = ?");
    if (!values || !key) return false;
    sqlite3_bind_int64(values.get(), 1, id);
    sqlite3_bind_int64(key.get(), 1, id);
    return sqlite3_step(values.get()) == SQLITE_DONE && sqlite3_step(key.get()) == SQLITE_DONE;
}

// Zero stands for a missing key, a failed read, or a root that has not been changed yet.
std::int64_t HiveDatabase::LastWrite(KeyId id) {
    auto st = Prepare("SELECT written FROM reg_key WHERE id = ?");
    if (!st) return 0;
    sqlite3_bind_int64(st.get(), 1, id);
    return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

// A failure here is ignored: the change that led to it still counts, with the old time kept.
void HiveDatabase::Touch(KeyId id) {
    auto st = Prepare("UPDATE reg_key SET written = ? WHERE id = ?");
    if (!st) return;
    sqlite3_bind_int64(st.get(), 1, FileTimeNow());
    sqlite3_bind_int64(st.get(), 2, id);
    sqlite3_step(st.get());
}

}  // namespace qo::platform

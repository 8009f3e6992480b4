/*
 * Keeps a tree of keys and their string values in two SQLite tables, and gives callers access to
 * it only inside a transaction. transact first checks or creates the store file, then opens a
 * connection, begins the transaction and hands the caller's function a SqliteKeys bound to that
 * connection. Each key operation turns its path into a row id through keyId and then runs a
 * short-lived Statement on that id. SQL errors collect in one flag in SqliteKeys, so the
 * transaction commits only if the caller's function returned true and no statement failed.
 */
#include "linux/sqlite_registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <vector>

#include "linux/safe_files.h"

namespace installer {

namespace {

// Top-level keys have parent 0, not NULL, because SQLite treats NULLs as distinct and UNIQUE
// (parent, name) would then let duplicates in. Ids that SQLite assigns in an empty table start at
// 1, so 0 stays free. NOCASE on the columns makes lookups and the uniqueness rules ignore the case
// of ASCII letters.
constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys ("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE (parent, name));"
    "CREATE TABLE IF NOT EXISTS registry_values ("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  data TEXT NOT NULL,"
    "  PRIMARY KEY (key, name));";

// A prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves the statement null and ok_ false; bind and step then do nothing, so
    // callers can chain calls and check once at the end.
    Statement(sqlite3 *db, const char *sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const std::string &text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the
        // call.
        ok_ = ok_ && sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement &bind(int index, sqlite3_int64 value) {
        ok_ = ok_ && sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
        return *this;
    }
    // True while a row is there.
    bool step() {
        // False means either no more rows or an error; ok() tells the two apart, which is why
        // callers pass the statement to check after a false step.
        if (!ok_) return false;
        const int result = sqlite3_step(statement_);
        if (result != SQLITE_ROW && result != SQLITE_DONE) ok_ = false;
        return result == SQLITE_ROW;
    }
    bool run() {
        step();
        return ok_;
    }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        // The text is fetched before its byte count, since sqlite3_column_text may convert the
        // value and so change its length. Both are valid only while step has a row.
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
        return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }
    bool ok() const { return ok_; }

private:
    sqlite3_stmt *statement_ = nullptr;
    bool ok_ = false;
};

// Empty names are dropped, so leading, trailing and doubled backslashes don't matter: "\A\\B\"
// gives "A" and "B".
std::vector<std::string> splitPath(const std::string &path) {
    std::vector<std::string> names;
    std::string name;
    for (char c : path) {
        if (c == '\\') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty()) names.push_back(name);
    return names;
}

class SqliteKeys final : public RegistryKeys {
public:
    explicit SqliteKeys(sqlite3 *db) : db_(db) {}

    bool failed() const { return failed_; }

    bool openKey(const std::string &path, bool create) override { return keyId(path, create).has_value(); }

    std::vector<std::string> subkeyNames(const std::string &path) override {
        return names(path, "SELECT name FROM registry_keys WHERE parent = ? ORDER BY name COLLATE NOCASE");
    }
    std::vector<std::string> valueNames(const std::string &path) override {
        return names(path, "SELECT name FROM registry_values WHERE key = ? ORDER BY name COLLATE NOCASE");
    }

    std::optional<std::string> readValue(const std::string &path, const std::string &name) override {
        const auto key = keyId(path, false);
        if (!key) return std::nullopt;
        Statement select(db_, "SELECT data FROM registry_values WHERE key = ? AND name = ?");
        select.bind(1, *key).bind(2, name);
        if (!select.step()) {
            check(select);
            return std::nullopt;
        }
        return select.text(0);
    }

    bool writeValue(const std::string &path, const std::string &name, const std::string &data) override {
        const auto key = keyId(path, false);
        if (!key) return false;
        Statement upsert(db_, "INSERT INTO registry_values (key, name, data) VALUES (?, ?, ?) "
                              "ON CONFLICT (key, name) DO UPDATE SET data = excluded.data");
        // The key must exist already: unlike openKey with create, a write never makes it. The
        // value's primary key turns a second write of the same name into an update.
        return check(upsert.bind(1, *key).bind(2, name).bind(3, data).run(), upsert);
    }

    bool deleteValue(const std::string &path, const std::string &name) override {
        const auto key = keyId(path, false);
        if (!key) return false;
        Statement remove(db_, "DELETE FROM registry_values WHERE key = ? AND name = ?");
        if (!check(remove.bind(1, *key).bind(2, name).run(), remove)) return false;
        // The delete also succeeds when nothing matched, so the change count decides the answer. A
        // missing value returns false without marking the transaction as failed.
        return sqlite3_changes(db_) > 0;
    }

    bool deleteKey(const std::string &path) override {
        const auto key = keyId(path, false);
        if (!key) return false;
        deleteTree(*key);
        // failed_ covers the whole transaction, so an error in an earlier operation also makes
        // this false.
        return !failed_;
    }

private:
    bool check(bool ok, const Statement &) {
        if (!ok) failed_ = true;
        return ok;
    }
    void check(const Statement &statement) {
        if (!statement.ok()) failed_ = true;
    }

    // The key's row id, walking (and with `create` making) each name of the path.
    std::optional<sqlite3_int64> keyId(const std::string &path, bool create) {
        // Each name is looked up under the id found for the one before it. With create on empty
        // tables, "A\B" inserts (0, "A") as id 1, then (1, "B") as id 2, and returns 2. A path
        // with no names returns 0.
        sqlite3_int64 parent = 0;
        for (const std::string &name : splitPath(path)) {
            Statement select(db_, "SELECT id FROM registry_keys WHERE parent = ? AND name = ?");
            select.bind(1, parent).bind(2, name);
            if (select.step()) {
                parent = select.integer(0);
                continue;
            }
            check(select);
            // A lookup that failed is not proof that the key is absent, so nothing is inserted
            // after an error.
            if (!create || failed_) return std::nullopt;
            Statement insert(db_, "INSERT INTO registry_keys (parent, name) VALUES (?, ?)");
            if (!check(insert.bind(1, parent).bind(2, name).run(), insert)) return std::nullopt;
            // id is an INTEGER PRIMARY KEY and so the rowid itself, which makes the last inserted
            // rowid the new key's id.
            parent = sqlite3_last_insert_rowid(db_);
        }
        return parent;
    }

    std::vector<std::string> names(const std::string &path, const char *sql) {
        std::vector<std::string> found;
        const auto key = keyId(path, false);
        if (!key) return found;
        Statement select(db_, sql);
        select.bind(1, *key);
        while (select.step()) found.push_back(select.text(0));
        check(select);
        return found;
    }

    void deleteTree(sqlite3_int64 key) {
        // The child ids are collected and the select finalized before the recursion, so no query
        // is still reading the table while its rows are deleted.
        std::vector<sqlite3_int64> children;
        {
            Statement select(db_, "SELECT id FROM registry_keys WHERE parent = ?");
            select.bind(1, key);
            while (select.step()) children.push_back(select.integer(0));
            check(select);
        }
        for (sqlite3_int64 child : children) deleteTree(child);
        Statement values(db_, "DELETE FROM registry_values WHERE key = ?");
        check(values.bind(1, key).run(), values);
        Statement row(db_, "DELETE FROM registry_keys WHERE id = ?");
        check(row.bind(1, key).run(), row);
    }

    sqlite3 *db_;
    // Set by the first SQL error and never cleared; transact then rolls back even if the caller's
    // function returned true.
    bool failed_ = false;
};

struct Connection {
    sqlite3 *db = nullptr;
    // Closing also discards a transaction still open, which covers a caller's function that
    // throws. The statements must be finalized by then; they are, being local to the SqliteKeys
    // methods.
    ~Connection() { sqlite3_close(db); }
};

}  // namespace

SqliteRegistry::SqliteRegistry(std::string path, int busyWaitMs) : path_(std::move(path)), busyWaitMs_(busyWaitMs) {}

SqliteRegistry::~SqliteRegistry() = default;

namespace {

// The store is made with its modes set, whatever the umask (its folder 0755, the file
// 0644), and used only while no other user can write it: the deletions it keeps are
// carried out with the installer's rights.
bool prepareStore(const std::string &path, bool write) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (write) {
        if (!safe::makeFolders(folder)) return false;
        // O_EXCL separates a file made here from one already there, which goes on to the checks
        // below. SQLite accepts the new empty file as an empty database.
        const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made >= 0) {
            // The umask can strip bits from the mode given to open: with 077, 0644 becomes 0600.
            // fchmod sets the full mode on the open file.
            const bool set = fchmod(made, 0644) == 0;
            close(made);
            if (!set) return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    // A missing store passes for a read, but the read-only open in transact then fails, so the
    // caller's function is not run.
    if (lstat(path.c_str(), &info) != 0) return !write && errno == ENOENT;
    // lstat does not follow links, so a symbolic link is refused as not a regular file, and a link
    // count above 1 means the file has another name elsewhere.
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || safe::othersCanChange(path)) return false;
    return geteuid() != 0 || !safe::folderOthersCanChange(folder);
}

}  // namespace

bool SqliteRegistry::transact(Access access, const std::function<bool(RegistryKeys &)> &work) {
    const bool write = access == Access::Write;
    if (!prepareStore(path_, write)) return false;
    Connection connection;
    const int flags = write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path_.c_str(), &connection.db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) return false;
    // Set before the schema statement, which may itself have to wait for another installer's lock.
    sqlite3_busy_timeout(connection.db, busyWaitMs_);
    if (write && sqlite3_exec(connection.db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens before
    // the caller's function runs, not at its first write. The tables were created before this
    // point and stay after a rollback.
    if (sqlite3_exec(connection.db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    SqliteKeys keys(connection.db);
    const bool wanted = work(keys);
    if (!wanted || keys.failed()) {
        sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return sqlite3_exec(connection.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace installer

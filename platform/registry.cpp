/*
 * Keeps registry keys and typed values in two SQLite files and blends them with read-only facts
 * that providers supply. HKEY_CURRENT_USER uses the user's file, and every other known root shares
 * the machine file, each root under its own top row in the keys table. Each public call except
 * foldName and registryStorePath takes g_mutex. It then opens the store lazily through openStore,
 * which reopens when the resolved path changes or a write needs a read-write connection. It then
 * walks the key path row by row by folded name, and stored rows win over facts of the same name.
 * Writes run inside a WriteTxn that rolls back on any early return, and SQLite results are mapped
 * to Windows error numbers.
 */
#include "registry.h"

#include "registry_facts.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <locale.h>
#include <mutex>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Highest store format this code reads; checkSchema writes 1 into new stores and refuses files
// whose format row is larger.
constexpr int kFormat = 1;
// Another connection holding the lock is waited for up to 15 s before the call fails with
// SQLITE_BUSY, which mapSqlite turns into ERROR_ACCESS_DENIED.
constexpr int kBusyTimeoutMs = 15000;

// Gives the name of each root's top row in the keys table. The nullptr for any other number is how
// storeFor and the public calls reject an unknown root.
const char* rootName(std::uint32_t root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    default: return nullptr;
    }
}

// An unset variable and an empty one both give the fallback.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

// With HOME unset the user store becomes "/.config/morvane/registry.db".
std::string homeDir() { return envOr("HOME", "/"); }

// ---- store files ----

// Prepared statements kept per connection and SQL text: preparing costs many times what
// a read of one value costs, and the programs read values by the dozen.
std::map<std::pair<sqlite3*, const char*>, sqlite3_stmt*> g_prepared;

// Finalizes every cached statement of this connection so that sqlite3_close_v2 can release it at
// once. erase returns the next iterator, so the loop stays valid while removing.
void forgetPrepared(sqlite3* db) {
    for (auto it = g_prepared.begin(); it != g_prepared.end();) {
        if (it->first.first != db) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->second);
        it = g_prepared.erase(it);
    }
}

// One lazily opened connection per store file. path is the path last resolved for it, and writable
// records whether the connection was opened read-write.
struct Store {
    bool machine = false;
    std::string path;
    sqlite3* db = nullptr;
    bool writable = false;

    // Resetting writable makes the next openStore test the file's permissions again.
    void close() {
        if (db) {
            forgetPrepared(db);
            sqlite3_close_v2(db);
        }
        db = nullptr;
        writable = false;
    }
};

// Guards the stores, the statement cache, the providers and the error state below.
std::recursive_mutex g_mutex;
// The path stays empty until the first openStore resolves it, so the first call always goes
// through the reopen branch.
Store g_user{.machine = false, .path = {}};
Store g_machine{.machine = true, .path = {}};
std::string g_lastError;
// Sentences already printed, so each distinct problem reaches stderr once per process.
std::set<std::string> g_reported;

// g_lastError is overwritten on every problem and is never cleared here.
void reportStoreProblem(const std::string& sentence) {
    g_lastError = sentence;
    if (g_reported.insert(sentence).second) std::fprintf(stderr, "morvane: %s\n", sentence.c_str());
}

// Closing drops the connection, so the next call reopens the file and checks it again rather than
// using a bad handle.
long badStore(Store& s, const std::string& what) {
    reportStoreProblem("the registry store " + s.path + " " + what + "; it was left as it is.");
    s.close();
    return ERROR_BADDB;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

long mapSqlite(Store& s, int rc) {
    // Masking to the low byte reduces extended codes to their primary code. For example,
    // SQLITE_IOERR_READ (266) becomes SQLITE_IOERR (10), which takes the default branch.
    // SQLITE_BUSY also ends there as ERROR_ACCESS_DENIED.
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_NOTADB: return badStore(s, "is not a registry store (not an SQLite database)");
    case SQLITE_CORRUPT: return badStore(s, "is damaged (" + std::string(sqlite3_errstr(rc)) + ")");
    default:
        reportStoreProblem("the registry store " + s.path + " could not be used: " + sqlite3_errstr(rc));
        return ERROR_ACCESS_DENIED;
    }
}

// Checks that an opened file is our store; an empty file becomes one if we may write it.
long checkSchema(Store& s) {
    sqlite3_stmt* st = nullptr;
    // SQLite reads the file only on the first query, so a file that is not a database shows up
    // here as SQLITE_NOTADB rather than at open.
    int rc = sqlite3_prepare_v2(s.db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    int tables = (rc == SQLITE_ROW) ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return mapSqlite(s, rc);

    // A file with no tables is what openStore just created with O_EXCL, or one left empty.
    if (tables == 0) {
        if (!s.writable) return ERROR_SUCCESS;  // an empty file reads as an empty store
        // Everything happens in one IMMEDIATE transaction, with IF NOT EXISTS and a guarded
        // INSERT. Two processes creating the schema at once therefore end with one format row.
        // UNIQUE(parent, fold) makes names unique per parent without regard to case. AUTOINCREMENT
        // keeps value ids rising and never reused, which gives the creation order.
        bool ok = exec(s.db,
                       "BEGIN IMMEDIATE;"
                       "CREATE TABLE IF NOT EXISTS morvane_store(format INTEGER NOT NULL);"
                       "INSERT INTO morvane_store SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM morvane_store);"
                       "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                       " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
                       "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
                       " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                       " UNIQUE(key, fold));"
                       "COMMIT;");
        if (!ok) {
            // sqlite3_exec stops at the first failing statement, which can leave the BEGIN open.
            exec(s.db, "ROLLBACK");
            return mapSqlite(s, sqlite3_errcode(s.db));
        }
        return ERROR_SUCCESS;
    }
    // A missing table or an empty morvane_store leaves format at -1.
    rc = sqlite3_prepare_v2(s.db, "SELECT format FROM morvane_store", -1, &st, nullptr);
    int format = -1;
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) format = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (format < 0) return badStore(s, "is an SQLite database but not a registry store");
    if (format > kFormat)
        return badStore(s, "was written by a newer version (format " + std::to_string(format) + ")");
    return ERROR_SUCCESS;
}

bool canWrite(const std::string& path) {
    // Both the file and its folder must be writable, because SQLite writes its journal or WAL
    // files beside the database.
    return access(path.c_str(), W_OK) == 0 && access(fs::path(path).parent_path().c_str(), W_OK) == 0;
}

// Opens the store of a root. A store that does not exist yet reads as empty and is
// made on the first write.
long openStore(Store& s, bool forWrite) {
    // The path is resolved on every call, so a changed environment variable moves to the other
    // file and closes the old connection.
    std::string path = registryStorePath(s.machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
    if (path != s.path) {
        s.close();
        s.path = path;
    }
    // An open connection serves reads, and it serves writes when it is already read-write.
    if (s.db && (!forWrite || s.writable)) return ERROR_SUCCESS;
    // A read-only connection is reopened for a write only if the permissions now allow it;
    // otherwise the write is refused without closing.
    if (s.db && forWrite) {
        if (!canWrite(s.path)) return ERROR_ACCESS_DENIED;
        s.close();  // it became writable: open again for writing
    }

    std::error_code ec;
    bool exists = fs::exists(s.path, ec);
    if (!exists) {
        // Callers treat ERROR_FILE_NOT_FOUND from a read as an empty store, not as a failure.
        if (!forWrite) return ERROR_FILE_NOT_FOUND;
        fs::path dir = fs::path(s.path).parent_path();
        if (!fs::exists(dir, ec)) {
            fs::create_directories(dir, ec);
            if (ec) return ERROR_ACCESS_DENIED;
            // The machine folder is read by every user; the user's only by its owner.
            chmod(dir.c_str(), s.machine ? 0755 : 0700);
        }
        // O_EXCL together with tolerating EEXIST handles another process creating the file first.
        // The modes are further reduced by the umask.
        int fd = ::open(s.path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, s.machine ? 0644 : 0600);
        if (fd < 0 && errno != EEXIST) return ERROR_ACCESS_DENIED;
        if (fd >= 0) ::close(fd);
    }

    // Writability comes from the permissions, not from forWrite, so a read also gets a read-write
    // connection when allowed and later writes need no reopen.
    s.writable = canWrite(s.path);
    if (forWrite && !s.writable) return ERROR_ACCESS_DENIED;
    // NOMUTEX turns off SQLite's per-connection lock; g_mutex serializes every use instead.
    int flags = (s.writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(s.path.c_str(), &s.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        long r = mapSqlite(s, rc);
        s.close();
        return r;
    }
    sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
    if (s.writable) {
        // A WAL file cannot be read by someone who may not write its folder, and the
        // machine store is read by every user: it keeps the rollback journal.
        sqlite3_stmt* st = nullptr;
        const char* mode = s.machine ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL";
        rc = sqlite3_prepare_v2(s.db, mode, -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        sqlite3_finalize(st);
        // A busy result leaves the journal mode as it was and the open goes on.
        if (rc != SQLITE_ROW && rc != SQLITE_OK && rc != SQLITE_BUSY) return mapSqlite(s, rc);
    }
    return checkSchema(s);
}

Store* storeFor(std::uint32_t root) {
    // Every known root but HKEY_CURRENT_USER goes to the machine store.
    if (!rootName(root)) return nullptr;
    return root == HKEY_CURRENT_USER ? &g_user : &g_machine;
}

// ---- names and paths ----

std::vector<std::string> splitPath(const std::string& path) {
    // Empty parts are dropped, so "\A\\B\" gives {"A","B"}, and "" or "\" gives no parts, which
    // means the root itself.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string joinPath(const std::string& a, const std::string& b) {
    // Empty sides add no separator: ("", "X") gives "X" and ("A", "") gives "A".
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\\" + b;
}

std::string foldPath(const std::string& path) {
    // Normalizes both spelling and separators: "software\\Foo\" becomes "SOFTWARE\FOO". This makes
    // fact paths and key paths comparable as plain strings.
    std::string out;
    for (auto& p : splitPath(path)) out = joinPath(out, foldName(p));
    return out;
}

// ---- statements ----

// One use of a statement: taken from the connection's prepared ones (or prepared), and
// given back reset when done. A statement in use is out of the cache, so a second use of
// the same text meanwhile prepares one of its own.
struct Stmt {
    sqlite3_stmt* st = nullptr;
    // Holds the first failure. Later binds are skipped, and step returns the failure instead of
    // running.
    int rc = SQLITE_OK;
    sqlite3* db_;
    const char* sql_;
    Stmt(sqlite3* db, const char* sql) : db_(db), sql_(sql) {
        // The cache key compares the SQL pointer, not the text. Two call sites with equal text
        // share an entry only if their literals share storage.
        auto it = g_prepared.find({db, sql});
        if (it != g_prepared.end()) {
            st = it->second;
            g_prepared.erase(it);
            return;
        }
        // If preparing fails, st stays null and rc holds the error, so the destructor does
        // nothing.
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    }
    ~Stmt() {
        if (!st) return;
        // Reset and cleared bindings are needed before reuse, so the next user starts from a
        // fresh, unbound statement.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
            auto [it, added] = g_prepared.emplace(std::pair{db_, sql_}, st);
            // The slot is already taken when another use of the same text returned first; this
            // copy is then finalized.
            if (added) return;
        }
        sqlite3_finalize(st);
    }
    Stmt& bind(int i, sqlite3_int64 v) {
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, i, v);
        return *this;
    }
    Stmt& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as foldName(part) may
        // die before step runs.
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& blob(int i, const void* p, int n) {
        // A zero-length value binds "" because a null pointer would bind SQL NULL, and data is NOT
        // NULL.
        if (rc == SQLITE_OK) rc = sqlite3_bind_blob(st, i, n ? p : "", n, SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() {
        // After SQLITE_DONE or an error, the statement is not stepped again and the same code
        // comes back.
        if (rc != SQLITE_OK && rc != SQLITE_ROW) return rc;
        rc = sqlite3_step(st);
        return rc;
    }
    sqlite3_int64 i64(int c) const { return sqlite3_column_int64(st, c); }
    std::string text(int c) const {
        // Reading as a blob returns the bytes unchanged, including embedded NULs, for both names
        // and data.
        auto p = reinterpret_cast<const char*>(sqlite3_column_blob(st, c));
        return p ? std::string(p, sqlite3_column_bytes(st, c)) : std::string();
    }
};

// Finds the id of a stored key; 0 when it is not stored. Root rows have parent 0.
long findKeyId(Store& s, std::uint32_t root, const std::string& path, sqlite3_int64& id) {
    id = 0;
    Stmt q(s.db, "SELECT id FROM keys WHERE parent=? AND fold=?");
    // rootName is bound without folding; it is already all upper-case ASCII, which is what
    // foldName would produce.
    q.bind(1, 0).bind(2, std::string(rootName(root)));
    int rc = q.step();
    if (rc == SQLITE_DONE) return ERROR_SUCCESS;
    if (rc != SQLITE_ROW) return mapSqlite(s, rc);
    sqlite3_int64 cur = q.i64(0);
    // One query per part. "Software\Foo" looks up the root row, then SOFTWARE under it, then FOO.
    // The first missing part returns success with id 0.
    for (auto& part : splitPath(path)) {
        Stmt c(s.db, "SELECT id FROM keys WHERE parent=? AND fold=?");
        c.bind(1, cur).bind(2, foldName(part));
        rc = c.step();
        if (rc == SQLITE_DONE) return ERROR_SUCCESS;
        if (rc != SQLITE_ROW) return mapSqlite(s, rc);
        cur = c.i64(0);
    }
    id = cur;
    return ERROR_SUCCESS;
}

// Creates a key path inside a write transaction; returns its id.
long createKeyPath(Store& s, std::uint32_t root, const std::string& path, sqlite3_int64& id) {
    sqlite3_int64 parent = 0;
    std::vector<std::string> parts = splitPath(path);
    // The root row is created like any other part, so the first write to a root makes its top row.
    parts.insert(parts.begin(), rootName(root));
    for (auto& part : parts) {
        std::string f = foldName(part);
        // On a fold conflict the existing row is kept with its first spelling, so creating "FOO"
        // after "Foo" reuses "Foo". The SELECT then fetches the id in both cases.
        Stmt ins(s.db, "INSERT OR IGNORE INTO keys(parent, name, fold) VALUES(?,?,?)");
        ins.bind(1, parent).bind(2, part).bind(3, f);
        int rc = ins.step();
        if (rc != SQLITE_DONE) return mapSqlite(s, rc);
        Stmt q(s.db, "SELECT id FROM keys WHERE parent=? AND fold=?");
        q.bind(1, parent).bind(2, f);
        rc = q.step();
        if (rc != SQLITE_ROW) return mapSqlite(s, rc);
        parent = q.i64(0);
    }
    id = parent;
    return ERROR_SUCCESS;
}

// A write transaction that rolls back unless committed.
struct WriteTxn {
    Store& s;
    bool open = false;
    explicit WriteTxn(Store& st) : s(st) {}
    long begin() {
        // IMMEDIATE takes the write lock at the start, so any busy wait happens here rather than
        // partway through the writes.
        int rc = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return mapSqlite(s, rc);
        open = true;
        return ERROR_SUCCESS;
    }
    long commit() {
        int rc = sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return mapSqlite(s, rc);
        open = false;
        return ERROR_SUCCESS;
    }
    ~WriteTxn() {
        // A store closed by badStore during the transaction has a null db and is not touched.
        if (open && s.db) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

// ---- facts ----

std::vector<ScopedFactProvider>& providers() {
    // Built-ins are collected once, on first use, with their key paths folded once so that
    // concerns can compare folded strings.
    static std::vector<ScopedFactProvider> list = [] {
        std::vector<ScopedFactProvider> l;
        builtinRegistryFactProviders(l);
        for (auto& p : l) p.keyPath = foldPath(p.keyPath);
        return l;
    }();
    return list;
}

// Whether a provider's facts can answer a read of the key (exactKey) or below it.
bool concerns(const ScopedFactProvider& p, std::uint32_t root, const std::string& foldedKey, bool exactKey) {
    // Providers added at run time have root 0 and an empty path, so they are asked on every read.
    if (p.root == 0 && p.keyPath.empty()) return true;
    if (p.root != root) return false;
    auto within = [](const std::string& key, const std::string& top) {
        // The appended backslash keeps "SOFTWARE\AB" from counting as within "SOFTWARE\A".
        return key == top || key.rfind(top + "\\", 0) == 0;
    };
    // With exactKey the read must be at or below the provider's path. Otherwise a provider below
    // the key also counts, which listing subkeys needs: a provider at "SOFTWARE\A" concerns a
    // listing of "SOFTWARE".
    return within(foldedKey, p.keyPath) || (!exactKey && (foldedKey.empty() || within(p.keyPath, foldedKey)));
}

std::vector<RegistryFact> factsUnder(std::uint32_t root, const std::string& foldedKey, bool exactKey) {
    std::vector<RegistryFact> all, out;
    for (auto& p : providers())
        if (concerns(p, root, foldedKey, exactKey)) p.provider(all);
    for (auto& f : all) {
        if (f.root != root) continue;
        // Facts come with the caller's spelling and are folded here, and facts outside the
        // provider's scope or root are filtered out.
        std::string fk = foldPath(f.keyPath);
        bool match = exactKey ? fk == foldedKey
                              : (foldedKey.empty() || fk == foldedKey || fk.rfind(foldedKey + "\\", 0) == 0);
        if (match) out.push_back(f);
    }
    return out;
}

// The data is the text plus its terminating NUL, so "abc" gives 4 bytes.
std::string factData(const RegistryFact& f) { return f.text + std::string(1, '\0'); }

// ---- merged views of stored and supplied contents ----

struct Value {
    std::string name;
    std::uint32_t type;
    std::string data;
};

// ORDER BY id is creation order, since ids never repeat and an update keeps its row.
long storedValues(Store& s, sqlite3_int64 id, std::vector<Value>& out) {
    Stmt q(s.db, "SELECT name, type, data FROM vals WHERE key=? ORDER BY id");
    q.bind(1, id);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) out.push_back({q.text(0), std::uint32_t(q.i64(1)), q.text(2)});
    return rc == SQLITE_DONE ? ERROR_SUCCESS : mapSqlite(s, rc);
}

// The values of a key: stored ones in creation order, then supplied ones not stored.
long listValues(const RegKey& key, std::vector<Value>& out, bool& keyExists) {
    Store* s = storeFor(key.root);
    // The root itself always exists; a deeper key counts as existing only through a stored row or
    // a fact.
    keyExists = splitPath(key.path).empty();
    long r = openStore(*s, false);
    // A store file that does not exist yet reads as empty, and facts can still answer.
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    if (r == ERROR_SUCCESS) {
        sqlite3_int64 id;
        if ((r = findKeyId(*s, key.root, key.path, id)) != ERROR_SUCCESS) return r;
        if (id) {
            keyExists = true;
            if ((r = storedValues(*s, id, out)) != ERROR_SUCCESS) return r;
        }
    }
    for (auto& f : factsUnder(key.root, foldPath(key.path), true)) {
        keyExists = true;
        std::string fn = foldName(f.valueName);
        // A stored value hides a fact whose name folds the same, whatever the spelling.
        bool stored = std::any_of(out.begin(), out.end(), [&](const Value& v) { return foldName(v.name) == fn; });
        if (!stored) out.push_back({f.valueName, REG_SZ, factData(f)});
    }
    return ERROR_SUCCESS;
}

long listSubkeys(const RegKey& key, std::vector<std::string>& out) {
    Store* s = storeFor(key.root);
    // Pairs are (fold, name), so sorting orders subkeys by folded bytes; folds are unique because
    // stored ones have UNIQUE(parent, fold) and facts add only new ones.
    std::vector<std::pair<std::string, std::string>> named;  // fold, name
    long r = openStore(*s, false);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    if (r == ERROR_SUCCESS) {
        sqlite3_int64 id;
        if ((r = findKeyId(*s, key.root, key.path, id)) != ERROR_SUCCESS) return r;
        if (id) {
            Stmt q(s->db, "SELECT name, fold FROM keys WHERE parent=?");
            q.bind(1, id);
            int rc;
            while ((rc = q.step()) == SQLITE_ROW) named.emplace_back(q.text(1), q.text(0));
            if (rc != SQLITE_DONE) return mapSqlite(*s, rc);
        }
    }
    std::string fk = foldPath(key.path);
    // For key "Software" the depth is 1, and a fact at "Software\Foo\Bar" contributes the child
    // "Foo". Facts on the key itself are skipped.
    size_t depth = splitPath(key.path).size();
    for (auto& f : factsUnder(key.root, fk, false)) {
        auto parts = splitPath(f.keyPath);
        if (parts.size() <= depth) continue;
        std::string child = parts[depth], cf = foldName(child);
        if (std::none_of(named.begin(), named.end(), [&](auto& n) { return n.first == cf; }))
            named.emplace_back(cf, child);
    }
    std::sort(named.begin(), named.end());
    for (auto& n : named) out.push_back(n.second);
    return ERROR_SUCCESS;
}

long keyExists(std::uint32_t root, const std::string& path, bool& exists) {
    // A root path is reported as existing without opening any store.
    exists = splitPath(path).empty();
    if (exists) return ERROR_SUCCESS;
    Store* s = storeFor(root);
    long r = openStore(*s, false);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    if (r == ERROR_SUCCESS) {
        sqlite3_int64 id;
        if ((r = findKeyId(*s, root, path, id)) != ERROR_SUCCESS) return r;
        if (id) {
            exists = true;
            return ERROR_SUCCESS;
        }
    }
    // A fact anywhere below the path makes it exist, so a fact at "A\B\C" makes "A" and "A\B"
    // openable.
    exists = !factsUnder(root, foldPath(path), false).empty();
    return ERROR_SUCCESS;
}

}  // namespace

// ---- public ----

std::string foldName(const std::string& name) {
    // The C.UTF-8 locale is created once. If it is unavailable, multibyte letters are copied
    // unchanged and only ASCII is folded.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            // ASCII a–z becomes A–Z without the locale; every other ASCII byte is kept.
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. Stray continuation bytes and 0xF8 or higher
        // give 0 and are copied one byte at a time.
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = len && i + len <= name.size();
        char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; valid && k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(name[i + k]);
            if ((d & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // An invalid sequence copies only its lead byte; the following bytes are handled on the
        // next rounds.
        if (!valid || !utf8) {  // not UTF-8: the byte stands for itself
            out += name[i++];
            continue;
        }
        char32_t up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), utf8));
        // Keep the encoded length so that folding never changes where names split.
        char buf[4];
        // If the upper-case form needs a different number of bytes, the original bytes are kept.
        // For example, "é" (C3 A9) becomes "É" (C3 89), but a 2-byte letter whose upper case is
        // ASCII stays as it is.
        int n = up < 0x80 ? 1 : up < 0x800 ? 2 : up < 0x10000 ? 3 : 4;
        if (n != len) {
            out.append(name, i, len);
        } else {
            if (n == 2) {
                buf[0] = char(0xC0 | (up >> 6));
                buf[1] = char(0x80 | (up & 0x3F));
            } else if (n == 3) {
                buf[0] = char(0xE0 | (up >> 12));
                buf[1] = char(0x80 | ((up >> 6) & 0x3F));
                buf[2] = char(0x80 | (up & 0x3F));
            } else {
                buf[0] = char(0xF0 | (up >> 18));
                buf[1] = char(0x80 | ((up >> 12) & 0x3F));
                buf[2] = char(0x80 | ((up >> 6) & 0x3F));
                buf[3] = char(0x80 | (up & 0x3F));
            }
            out.append(buf, n);
        }
        i += len;
    }
    return out;
}

std::string registryStorePath(std::uint32_t root) {
    // With HOME=/home/u and no XDG_CONFIG_HOME, the user store is
    // /home/u/.config/morvane/registry.db.
    if (root == HKEY_CURRENT_USER)
        return envOr("XDG_CONFIG_HOME", homeDir() + "/.config") + "/morvane/registry.db";
    // Every other root, known or not, gets the machine file.
    return envOr("MORVANE_MACHINE_DIR", "/var/lib/morvane") + "/registry.db";
}

std::string registryLastError() {
    std::lock_guard lock(g_mutex);
    return g_lastError;
}

void addRegistryFactProvider(RegistryFactProvider provider) {
    std::lock_guard lock(g_mutex);
    // Calling providers() here also loads the built-ins first, so an added provider always comes
    // after them.
    providers().push_back({0, "", provider});
}

void removeRegistryFactProvider(RegistryFactProvider provider) {
    std::lock_guard lock(g_mutex);
    auto& l = providers();
    // Every entry with that function pointer goes, including a built-in one with the same pointer.
    l.erase(std::remove_if(l.begin(), l.end(), [&](const ScopedFactProvider& p) { return p.provider == provider; }),
            l.end());
}

long RegOpenKeyEx(std::uint32_t root, const std::string& subKey, std::uint32_t access, RegKey& out) {
    std::lock_guard lock(g_mutex);
    out = RegKey{};
    Store* s = storeFor(root);
    if (!s) return ERROR_INVALID_HANDLE;
    // Only these two bits ask for writing; KEY_WRITE and KEY_ALL_ACCESS include them.
    bool wantWrite = (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
    bool exists = false;
    // Existence is checked before any write open, so a key known only from facts opens and can be
    // written if the store allows it.
    long r = keyExists(root, subKey, exists);
    if (r != ERROR_SUCCESS) return r;
    if (!exists) return ERROR_FILE_NOT_FOUND;
    // Opening for writing may create the store file and its folder, even though nothing is written
    // yet.
    if (wantWrite && (r = openStore(*s, true)) != ERROR_SUCCESS) return r;
    out = RegKey{root, subKey, wantWrite};
    return ERROR_SUCCESS;
}

long RegCreateKeyEx(std::uint32_t root, const std::string& subKey, std::uint32_t access, RegKey& out) {
    std::lock_guard lock(g_mutex);
    out = RegKey{};
    Store* s = storeFor(root);
    if (!s) return ERROR_INVALID_HANDLE;
    long r = openStore(*s, true);
    if (r != ERROR_SUCCESS) return r;
    WriteTxn t(*s);
    if ((r = t.begin()) != ERROR_SUCCESS) return r;
    sqlite3_int64 id;
    // Existing parts are reused, so creating a key that already exists just returns it; subKey ""
    // makes only the root row.
    if ((r = createKeyPath(*s, root, subKey, id)) != ERROR_SUCCESS) return r;
    if ((r = t.commit()) != ERROR_SUCCESS) return r;
    // The handle's writability follows the access asked for, not whether the store is writable.
    out = RegKey{root, subKey, (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0};
    return ERROR_SUCCESS;
}

long RegQueryValueEx(const RegKey& key, const std::string& name, std::uint32_t* type, unsigned char* data,
                     std::uint32_t* size) {
    std::lock_guard lock(g_mutex);
    if (!key.valid()) return ERROR_INVALID_HANDLE;
    // The name is folded once here and compared with stored folds and fact names alike.
    std::string want = foldName(name);
    std::vector<Value> values;
    // Only the one value is needed; a stored one is looked up directly.
    Store* s = storeFor(key.root);
    long r = openStore(*s, false);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    if (r == ERROR_SUCCESS) {
        sqlite3_int64 id;
        if ((r = findKeyId(*s, key.root, key.path, id)) != ERROR_SUCCESS) return r;
        if (id) {
            Stmt q(s->db, "SELECT name, type, data FROM vals WHERE key=? AND fold=?");
            q.bind(1, id).bind(2, want);
            int rc = q.step();
            if (rc == SQLITE_ROW) values.push_back({q.text(0), std::uint32_t(q.i64(1)), q.text(2)});
            else if (rc != SQLITE_DONE) return mapSqlite(*s, rc);
        }
    }
    // Facts are read only when no stored value matched.
    if (values.empty()) {
        for (auto& f : factsUnder(key.root, foldPath(key.path), true))
            if (foldName(f.valueName) == want) values.push_back({f.valueName, REG_SZ, factData(f)});
    }
    if (values.empty()) return ERROR_FILE_NOT_FOUND;
    const Value& v = values.front();
    if (type) *type = v.type;
    // Without size, only the type is returned; data without size is refused.
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    std::uint32_t have = *size;
    *size = std::uint32_t(v.data.size());
    if (!data) return ERROR_SUCCESS;
    // *type and *size are already set, so a 10-byte value read with *size 4 returns
    // ERROR_MORE_DATA and *size 10.
    if (have < v.data.size()) return ERROR_MORE_DATA;
    std::memcpy(data, v.data.data(), v.data.size());
    return ERROR_SUCCESS;
}

long RegSetValueEx(const RegKey& key, const std::string& name, std::uint32_t type, const void* data,
                   std::uint32_t size) {
    std::lock_guard lock(g_mutex);
    if (!key.valid()) return ERROR_INVALID_HANDLE;
    if (!key.writable) return ERROR_ACCESS_DENIED;
    Store* s = storeFor(key.root);
    long r = openStore(*s, true);
    if (r != ERROR_SUCCESS) return r;
    WriteTxn t(*s);
    if ((r = t.begin()) != ERROR_SUCCESS) return r;
    sqlite3_int64 id;
    // The key path is (re)created, so a key deleted elsewhere or known only from facts gets stored
    // rows before the value is written.
    if ((r = createKeyPath(*s, key.root, key.path, id)) != ERROR_SUCCESS) return r;
    std::string f = foldName(name);
    // An update keeps the value's place in the creation order.
    Stmt up(s->db, "UPDATE vals SET type=?, data=? WHERE key=? AND fold=?");
    // type goes to the int64 overload, and the data is stored as a blob with exactly size bytes.
    up.bind(1, type).blob(2, data, int(size)).bind(3, id).bind(4, f);
    int rc = up.step();
    if (rc != SQLITE_DONE) return mapSqlite(*s, rc);
    // sqlite3_changes counts every matched row, even when the bytes are unchanged, so an existing
    // value is never inserted twice against UNIQUE(key, fold). An update keeps the first spelling
    // of the name.
    if (sqlite3_changes(s->db) == 0) {
        Stmt ins(s->db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?,?,?,?,?)");
        ins.bind(1, id).bind(2, name).bind(3, f).bind(4, type).blob(5, data, int(size));
        if ((rc = ins.step()) != SQLITE_DONE) return mapSqlite(*s, rc);
    }
    return t.commit();
}

long RegDeleteValue(const RegKey& key, const std::string& name) {
    std::lock_guard lock(g_mutex);
    if (!key.valid()) return ERROR_INVALID_HANDLE;
    if (!key.writable) return ERROR_ACCESS_DENIED;
    Store* s = storeFor(key.root);
    long r = openStore(*s, true);
    if (r != ERROR_SUCCESS) return r;
    WriteTxn t(*s);
    if ((r = t.begin()) != ERROR_SUCCESS) return r;
    sqlite3_int64 id;
    if ((r = findKeyId(*s, key.root, key.path, id)) != ERROR_SUCCESS) return r;
    // A value known only from facts cannot be deleted; after a stored value goes, a fact with the
    // same name reads again.
    if (!id) return ERROR_FILE_NOT_FOUND;
    Stmt del(s->db, "DELETE FROM vals WHERE key=? AND fold=?");
    del.bind(1, id).bind(2, foldName(name));
    int rc = del.step();
    if (rc != SQLITE_DONE) return mapSqlite(*s, rc);
    // Returning here rolls the transaction back, which is harmless since nothing changed.
    if (sqlite3_changes(s->db) == 0) return ERROR_FILE_NOT_FOUND;
    return t.commit();
}

long RegDeleteKey(const RegKey& key, const std::string& subKey) {
    std::lock_guard lock(g_mutex);
    if (!key.valid()) return ERROR_INVALID_HANDLE;
    std::string path = joinPath(key.path, subKey);
    // "" joined with "" leaves no parts, so the root row itself is never deleted.
    if (splitPath(path).empty()) return ERROR_ACCESS_DENIED;  // a root cannot go
    Store* s = storeFor(key.root);
    long r = openStore(*s, true);
    if (r != ERROR_SUCCESS) return r;
    WriteTxn t(*s);
    if ((r = t.begin()) != ERROR_SUCCESS) return r;
    sqlite3_int64 id;
    if ((r = findKeyId(*s, key.root, path, id)) != ERROR_SUCCESS) return r;
    if (!id) return ERROR_FILE_NOT_FOUND;
    // Only stored children block the deletion; facts below the key are not checked and still show
    // the key afterwards.
    Stmt kids(s->db, "SELECT 1 FROM keys WHERE parent=? LIMIT 1");
    kids.bind(1, id);
    int rc = kids.step();
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return mapSqlite(*s, rc);
    // The values go before the key row so that no vals row is left pointing at a deleted key.
    Stmt dv(s->db, "DELETE FROM vals WHERE key=?");
    dv.bind(1, id);
    if ((rc = dv.step()) != SQLITE_DONE) return mapSqlite(*s, rc);
    Stmt dk(s->db, "DELETE FROM keys WHERE id=?");
    dk.bind(1, id);
    if ((rc = dk.step()) != SQLITE_DONE) return mapSqlite(*s, rc);
    return t.commit();
}

long RegEnumKeyEx(const RegKey& key, std::uint32_t index, std::string& name) {
    std::lock_guard lock(g_mutex);
    if (!key.valid()) return ERROR_INVALID_HANDLE;
    std::vector<std::string> names;
    // The list is rebuilt on every call, so each index lookup costs a full listing and sees
    // changes made between calls.
    long r = listSubkeys(key, names);
    if (r != ERROR_SUCCESS) return r;
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    name = names[index];
    return ERROR_SUCCESS;
}

long RegEnumValue(const RegKey& key, std::uint32_t index, RegValueInfo& out) {
    std::lock_guard lock(g_mutex);
    if (!key.valid()) return ERROR_INVALID_HANDLE;
    std::vector<Value> values;
    bool exists;
    // The exists result is not needed here; a missing key just enumerates no values.
    long r = listValues(key, values, exists);
    if (r != ERROR_SUCCESS) return r;
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    out = RegValueInfo{values[index].name, values[index].type, values[index].data};
    return ERROR_SUCCESS;
}

long RegQueryInfoKey(const RegKey& key, RegKeyInfo& out) {
    std::lock_guard lock(g_mutex);
    if (!key.valid()) return ERROR_INVALID_HANDLE;
    out = RegKeyInfo{};
    std::vector<std::string> names;
    long r = listSubkeys(key, names);
    if (r != ERROR_SUCCESS) return r;
    std::vector<Value> values;
    bool exists;
    if ((r = listValues(key, values, exists)) != ERROR_SUCCESS) return r;
    // The lengths are in bytes of the UTF-8 names, not in characters.
    out.subKeys = std::uint32_t(names.size());
    for (auto& n : names) out.maxSubKeyLen = std::max<std::uint32_t>(out.maxSubKeyLen, std::uint32_t(n.size()));
    out.values = std::uint32_t(values.size());
    for (auto& v : values) {
        out.maxValueNameLen = std::max<std::uint32_t>(out.maxValueNameLen, std::uint32_t(v.name.size()));
        // Value lengths count stored bytes, and for facts they include the terminating NUL.
        out.maxValueLen = std::max<std::uint32_t>(out.maxValueLen, std::uint32_t(v.data.size()));
    }
    return ERROR_SUCCESS;
}

}  // namespace platform

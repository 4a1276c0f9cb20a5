/*
 * Keeps the favourites in one SQLite file through two connections: `db_` for schema upgrades, the
 * secret and filings, and `reader_` for lookups and health checks, each serialised by its own
 * mutex. The constructor creates the file with owner-only mode, switches it to WAL with full sync,
 * then upgrades the layout and loads or makes the secret, both under the write lock, and only
 * after that opens the reader. Every statement goes through `Statement`, which prepares, binds
 * copies of its values and finalises itself on scope exit. `SqliteSource` opens an existing file
 * read-only for a migration and hands its rows out in `seq` order.
 */
#include "SqliteStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lzservice {

namespace {

// A prepared statement that finalises itself.
class Statement {
public:
    // A failed preparation throws with the connection's message, so a `Statement` that exists
    // always holds a prepared statement.
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const std::string &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound string need not outlive the
        // call; the explicit length keeps embedded zero bytes.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const std::string &bytes)
    {
        sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, sqlite3_int64 value) { sqlite3_bind_int64(stmt_, index, value); }

    // True while a row is there; throws on failure.
    bool step()
    {
        // Any code other than ROW or DONE throws, including a busy that outlasted the connection's
        // 5-second busy timeout.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw StoreError(std::string("statement failed: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }

    std::string text(int column) const
    {
        // The text pointer is taken before the byte count, so the count is that of the converted
        // text; a NULL column comes back as an empty string.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::string blob(int column) const
    {
        // A NULL column and a zero-length blob both give a null pointer here, so both read as an
        // empty string.
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// Schema version 1. Files of earlier programs have this layout with user_version 0.
const char *const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS service_secret (
    id     INTEGER PRIMARY KEY CHECK (id = 1),
    secret BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS favourites (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    check_key TEXT NOT NULL,
    title     TEXT NOT NULL,
    address   TEXT NOT NULL,
    category  TEXT NOT NULL,
    filed_on  TEXT NOT NULL,
    seq       INTEGER NOT NULL,
    UNIQUE (check_key, title, address)
);
CREATE INDEX IF NOT EXISTS favourites_by_key ON favourites (check_key, filed_on DESC, seq DESC);
-- The next filing number is one probe of this index, however many rows there are.
CREATE INDEX IF NOT EXISTS favourites_by_seq ON favourites (seq);
)sql";

// A file whose user_version was never set reads 0, the same as an earlier program's file, so both
// take the upgrade path.
int schemaVersion(sqlite3 *db)
{
    Statement read(db, "PRAGMA user_version");
    return read.step() ? static_cast<int>(read.integer(0)) : 0;
}

std::string newerSchemaText(int version)
{
    return "the data file has schema version " + std::to_string(version) + ", newer than this lzservice knows ("
        + std::to_string(kSchemaVersion) + "); run the lzservice that wrote it, or a newer one";
}

} // namespace

SqliteFavouritesStore::SqliteFavouritesStore(const std::string &path,
                                             const std::optional<std::string> &secretFromFile)
{
    // The file keeps the secret that keys every password hash: a new one is readable by
    // its owner only. It is made here because SQLite would make it with the umask's mode,
    // and SQLite's -wal and -shm files take the main file's mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw StoreError("cannot open " + path + ": " + std::strerror(errno));
    ::close(fd);
    // The file exists by now, so SQLITE_OPEN_CREATE makes nothing; FULLMUTEX lets the handle be
    // used from any worker thread, while `mutex_` keeps one transaction at a time on it.
    const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open " + path + ": " + why);
    }
    try {
        // A statement that meets another process's lock waits up to 5 seconds before it fails as
        // busy.
        sqlite3_busy_timeout(db_, 5000);
        // WAL is what lets `reader_` read while `db_` commits; synchronous=FULL makes each commit
        // durable before `file` returns.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        // The layout must exist before `loadSecret`, which reads service_secret and favourites.
        upgradeSchema();
        loadSecret(secretFromFile);
        // The reader opens only after the schema and the secret are committed, and without the
        // create flag.
        if (sqlite3_open_v2(path.c_str(), &reader_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr)
            != SQLITE_OK)
            throw StoreError(std::string("cannot open a second connection: ")
                             + (reader_ ? sqlite3_errmsg(reader_) : "out of memory"));
        sqlite3_busy_timeout(reader_, 5000);
    } catch (const StoreError &e) {
        // Closing a null handle does nothing, so this cleans up whichever of the two connections
        // was opened; the path is put in front of the reason.
        sqlite3_close(reader_);
        sqlite3_close(db_);
        reader_ = db_ = nullptr;
        throw StoreError(path + ": " + e.what());
    }
}

SqliteFavouritesStore::~SqliteFavouritesStore()
{
    sqlite3_close(reader_);
    sqlite3_close(db_);
}

void SqliteFavouritesStore::exec(const char *sql)
{
    char *error = nullptr;
    // SQLite's own error text is preferred; without it the connection's last message is used.
    // Freeing a null error pointer does nothing.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StoreError(why);
    }
}

// Under BEGIN IMMEDIATE the version read and the schema written belong to one transaction. A newer
// version is refused untouched; an older one gets the whole script, whose IF NOT EXISTS clauses
// skip what is already there, and then the new user_version.
void SqliteFavouritesStore::upgradeSchema()
{
    // Under the write lock, so two programs opening a new file make its layout once.
    exec("BEGIN IMMEDIATE");
    try {
        const int version = schemaVersion(db_);
        if (version > kSchemaVersion)
            throw StoreError(newerSchemaText(version));
        if (version < kSchemaVersion) {
            exec(kSchema);
            exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        }
        exec("COMMIT");
    } catch (...) {
        // The rollback's own result is ignored so the original exception is the one that
        // propagates.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Reads the stored secret and whether any favourite exists, and leaves the decision to
// `chooseSecret`: an empty secret means refusal with its error, `storeNew` and `dropStored` say
// what to write, all in one transaction.
void SqliteFavouritesStore::loadSecret(const std::optional<std::string> &secretFromFile)
{
    // Made once, at the first start; a second process starting at the same time waits
    // for the write lock and then finds the secret the first one wrote.
    exec("BEGIN IMMEDIATE");
    try {
        std::optional<std::string> stored;
        {
            Statement select(db_, "SELECT secret FROM service_secret WHERE id = 1");
            if (select.step())
                stored = select.blob(0);
        }
        // A stored secret of any length other than kSecretBytes stops the start instead of being
        // replaced.
        if (stored && stored->size() != kSecretBytes)
            throw StoreError("the stored secret is damaged");
        bool hasFavourites = false;
        {
            Statement any(db_, "SELECT EXISTS (SELECT 1 FROM favourites)");
            hasFavourites = any.step() && any.integer(0) != 0;
        }
        const SecretChoice choice = chooseSecret(stored, hasFavourites, secretFromFile);
        if (choice.secret.empty())
            throw StoreError(choice.error);
        if (choice.storeNew) {
            Statement insert(db_, "INSERT INTO service_secret (id, secret) VALUES (1, ?)");
            insert.bindBlob(1, choice.secret);
            insert.step();
        }
        if (choice.dropStored)
            exec("DELETE FROM service_secret WHERE id = 1");
        exec("COMMIT");
        // `secret_` is set only once the commit has succeeded.
        secret_ = choice.secret;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The key is derived before the lock is taken, so the mutex covers only the database work. The
// probe and the upsert share one IMMEDIATE transaction, so `existed` describes the row the upsert
// meets.
FavouritesStore::FileResult SqliteFavouritesStore::file(const Favourite &favourite, const std::string &password)
{
    const std::string key = passwordKey(password);
    std::lock_guard<std::mutex> lock(mutex_);
    exec("BEGIN IMMEDIATE");
    try {
        bool existed;
        {
            Statement probe(db_, "SELECT 1 FROM favourites WHERE check_key = ? AND title = ? AND address = ?");
            probe.bind(1, key);
            probe.bind(2, favourite.title);
            probe.bind(3, favourite.address);
            existed = probe.step();
        }
        // Both a new row and a refiled one take MAX(seq)+1: with seq values 1 to 5, refiling any
        // row gives it 6, so it sorts first among favourites of its filed_on. The
        // favourites_by_seq index makes the MAX a single probe.
        Statement upsert(db_, R"sql(
            INSERT INTO favourites (check_key, title, address, category, filed_on, seq)
            VALUES (?1, ?2, ?3, ?4, ?5, COALESCE((SELECT MAX(seq) FROM favourites), 0) + 1)
            ON CONFLICT (check_key, title, address) DO UPDATE
            SET category = excluded.category, filed_on = excluded.filed_on, seq = excluded.seq)sql");
        upsert.bind(1, key);
        upsert.bind(2, favourite.title);
        upsert.bind(3, favourite.address);
        upsert.bind(4, favourite.category);
        upsert.bind(5, favourite.date);
        upsert.step();
        exec("COMMIT");
        return existed ? FileResult::AlreadyFiled : FileResult::Added;
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Runs on `reader_` under `readMutex_`, so in WAL mode it reads the last committed state without
// waiting for a filing. Rows sort by filed_on, then by seq, newest first; a `limit` of 0 returns
// nothing.
std::vector<Favourite> SqliteFavouritesStore::find(const std::string &password, std::size_t limit)
{
    const std::string key = passwordKey(password);
    std::lock_guard<std::mutex> lock(readMutex_);
    Statement select(reader_, R"sql(
        SELECT title, address, category, filed_on FROM favourites
        WHERE check_key = ? ORDER BY filed_on DESC, seq DESC LIMIT ?)sql");
    select.bind(1, key);
    select.bind(2, static_cast<sqlite3_int64>(limit));
    std::vector<Favourite> found;
    while (select.step())
        found.push_back({select.text(0), select.text(1), select.text(2), select.text(3)});
    return found;
}

// True when the count query returns its row; any store failure is logged and reported as false.
bool SqliteFavouritesStore::answers()
{
    std::lock_guard<std::mutex> lock(readMutex_);
    try {
        Statement probe(reader_, "SELECT COUNT(*) FROM service_secret");
        return probe.step();
    } catch (const StoreError &e) {
        logProblem(std::string("the health check failed: ") + e.what());
        return false;
    }
}

// No create flag, so a missing path fails here instead of leaving a new empty file.
SqliteSource::SqliteSource(const std::string &path)
{
    // Read-only: a missing file is an error, never a new empty one.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
        // Older versions are accepted as they are, since nothing is written; only a newer one is
        // refused.
        const int version = schemaVersion(db_);
        if (version > kSchemaVersion)
            throw StoreError(newerSchemaText(version));
        Statement select(db_, "SELECT secret FROM service_secret WHERE id = 1");
        if (select.step())
            secret_ = select.blob(0);
        // A missing secret row leaves `secret_` empty and fails the same size check as a damaged
        // one.
        if (secret_.size() != kSecretBytes)
            throw StoreError("the data file holds no usable secret");
    } catch (const StoreError &e) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(path + ": " + e.what());
    }
}

SqliteSource::~SqliteSource()
{
    sqlite3_close(db_);
}

void SqliteSource::forEach(const std::function<void(const StoredFavourite &)> &take)
{
    // Sorted by seq, so the target gets rows in filing order; `row` is reused for every call, so
    // `take` must copy what it keeps.
    Statement select(db_, "SELECT check_key, title, address, category, filed_on, seq FROM favourites ORDER BY seq");
    StoredFavourite row;
    while (select.step()) {
        row.checkKey = select.text(0);
        row.favourite = {select.text(1), select.text(2), select.text(3), select.text(4)};
        row.seq = select.integer(5);
        take(row);
    }
}

} // namespace lzservice

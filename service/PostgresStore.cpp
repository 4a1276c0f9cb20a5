#include "PostgresStore.h"

#include "QueryText.h"
#include "SqliteStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <tuple>
#include <mutex>
#include <vector>

namespace lzservice {

namespace {

// Taken by every instance (and a migration) while it creates the schema or the secret.
constexpr long long kSetupLock = 0x6c7a73657276; // "lzserv"

// Seconds a connection attempt may take before the database counts as unreachable.
const char *const kConnectTimeout = "5";

// How long a request waits for a free connection, and a health probe.
constexpr std::chrono::seconds kRequestWait{10};
constexpr std::chrono::seconds kHealthWait{2};

const char *const kSchema = R"sql(
CREATE TABLE service_secret (
    id     integer PRIMARY KEY CHECK (id = 1),
    secret bytea NOT NULL
);
-- The filing order: a re-filed favourite takes the next number and goes on top of its day,
-- whichever instance files it.
CREATE SEQUENCE favourites_seq AS bigint;
CREATE TABLE favourites (
    id        bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    check_key text COLLATE "C" NOT NULL,
    title     text NOT NULL,
    address   text NOT NULL,
    category  text NOT NULL,
    filed_on  text COLLATE "C" NOT NULL,
    seq       bigint NOT NULL
);
-- One favourite per password, title and address. Title and address go in as hashes: the
-- two together may be longer than a B-tree entry may be (about 2,700 bytes).
CREATE UNIQUE INDEX favourites_entry ON favourites (check_key, md5(title), md5(address));
CREATE INDEX favourites_by_key ON favourites (check_key, filed_on DESC, seq DESC);
)sql";

// One statement files or re-files: the unique index, not a look before the write,
// decides between "added" and "already filed", so two instances filing the same
// favourite at once store it once. xmax is 0 on a row this statement inserted and the
// updating transaction's id on a row it updated.
const char *const kFile = R"sql(
INSERT INTO favourites (check_key, title, address, category, filed_on, seq)
VALUES ($1, $2, $3, $4, $5, nextval('favourites_seq'))
ON CONFLICT (check_key, md5(title), md5(address)) DO UPDATE
SET category = EXCLUDED.category, filed_on = EXCLUDED.filed_on, seq = EXCLUDED.seq
RETURNING (xmax = 0))sql";

const char *const kFind = R"sql(
SELECT title, address, category, filed_on FROM favourites
WHERE check_key = $1 ORDER BY filed_on DESC, seq DESC LIMIT $2)sql";

const char *const kMigrate = R"sql(
INSERT INTO favourites (check_key, title, address, category, filed_on, seq)
VALUES ($1, $2, $3, $4, $5, $6)
ON CONFLICT (check_key, md5(title), md5(address)) DO NOTHING)sql";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string trimmed(const char *message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Runs a statement (prepared when `prepared`) with text parameters; throws on failure.
Result run(PGconn *conn, const char *statement, const std::vector<std::string> &params = {},
           bool prepared = false)
{
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats(params.size(), 0);
    for (const auto &p : params) {
        values.push_back(p.c_str());
        lengths.push_back(static_cast<int>(p.size()));
    }
    const int n = static_cast<int>(params.size());
    // Without parameters a text may hold several statements (the schema).
    Result result(prepared     ? PQexecPrepared(conn, statement, n, values.data(), lengths.data(), formats.data(), 0)
                  : n == 0     ? PQexec(conn, statement)
                               : PQexecParams(conn, statement, n, nullptr, values.data(), lengths.data(),
                                              formats.data(), 0),
                  &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw StoreError("PostgreSQL: " + trimmed(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)));
    return result;
}

std::string value(const Result &result, int row, int column)
{
    return std::string(PQgetvalue(result.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
}

PGconn *connect(const std::string &uri)
{
    // The address's own settings come after the defaults and win over them; the
    // encoding comes last, because every text we send and read is UTF-8.
    const char *const keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
    const char *const values[] = {kConnectTimeout, "lzservice", uri.c_str(), "UTF8", nullptr};
    PGconn *conn = PQconnectdbParams(keywords, values, 1);
    if (!conn)
        throw StoreError("PostgreSQL: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string why = trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw StoreError("cannot connect to PostgreSQL: " + why);
    }
    // The server's notices ("relation … already exists, skipping" at every start) are
    // not for the operator.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    return conn;
}

// A connection of one's own for set-up and migration, closed at the end.
struct OwnConnection {
    explicit OwnConnection(const std::string &uri) : conn(connect(uri)) {}
    ~OwnConnection() { PQfinish(conn); }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;
    PGconn *conn;
};

// Opens a transaction that holds the set-up lock, and creates or upgrades the schema in it.
void beginSetUp(PGconn *conn)
{
    const Result encoding = run(conn, "SHOW server_encoding");
    if (value(encoding, 0, 0) != "UTF8")
        throw StoreError("the PostgreSQL database must use the UTF8 encoding, not " + value(encoding, 0, 0));
    run(conn, "BEGIN");
    run(conn, "SELECT pg_advisory_xact_lock($1)", {std::to_string(kSetupLock)});
    run(conn, "CREATE TABLE IF NOT EXISTS lzservice_schema (version integer PRIMARY KEY)");
    const Result current = run(conn, "SELECT COALESCE(MAX(version), 0) FROM lzservice_schema");
    const int version = std::stoi(value(current, 0, 0));
    if (version > kSchemaVersion)
        throw StoreError("the PostgreSQL database has schema version " + std::to_string(version)
                         + ", newer than this lzservice knows (" + std::to_string(kSchemaVersion)
                         + "); run the lzservice that wrote it, or a newer one");
    if (version < kSchemaVersion) {
        run(conn, kSchema);
        run(conn, "INSERT INTO lzservice_schema (version) VALUES ($1)", {std::to_string(kSchemaVersion)});
    }
}

std::optional<std::string> storedSecret(PGconn *conn)
{
    const Result secret = run(conn, "SELECT encode(secret, 'hex') FROM service_secret WHERE id = 1");
    if (PQntuples(secret.get()) == 0)
        return std::nullopt;
    std::string bytes;
    if (!fromHex(value(secret, 0, 0), bytes) || bytes.size() != kSecretBytes)
        throw StoreError("the secret stored in the PostgreSQL database is damaged");
    return bytes;
}

bool hasFavourites(PGconn *conn)
{
    return value(run(conn, "SELECT EXISTS (SELECT 1 FROM favourites)"), 0, 0) == "t";
}

void rollback(PGconn *conn)
{
    PQclear(PQexec(conn, "ROLLBACK"));
}

} // namespace

// At most `size` connections, made when first needed. A connection that broke is
// dropped when it comes back, and the next request makes a new one, so the instance
// recovers by itself when the database comes back.
class PostgresFavouritesStore::Pool {
public:
    Pool(std::string uri, unsigned size) : uri_(std::move(uri)), size_(std::max(1u, size)) {}
    ~Pool()
    {
        for (PGconn *conn : idle_)
            PQfinish(conn);
    }

    class Lease {
    public:
        Lease(Pool &pool, PGconn *conn) : pool_(pool), conn_(conn) {}
        ~Lease() { pool_.giveBack(conn_); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        PGconn *get() const { return conn_; }

    private:
        Pool &pool_;
        PGconn *conn_;
    };

    // fresh: a new connection, never an idle one; a full pool closes an idle one
    // for it. (When one connection broke, those made before it may have broken with
    // it: a server restart ends them all, and each shows it only when next used.)
    std::unique_ptr<Lease> take(std::chrono::steady_clock::duration wait, bool fresh = false)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!freed_.wait_for(lock, wait, [this] { return !idle_.empty() || open_ < size_; }))
            throw StoreError("all " + std::to_string(size_) + " database connections are busy");
        if (!idle_.empty() && (!fresh || open_ == size_)) {
            PGconn *conn = idle_.back();
            idle_.pop_back();
            if (!fresh)
                return std::make_unique<Lease>(*this, conn);
            PQfinish(conn);
            --open_;
        }
        ++open_;
        lock.unlock();
        try {
            return std::make_unique<Lease>(*this, prepared(connect(uri_)));
        } catch (...) {
            lock.lock();
            --open_;
            freed_.notify_one();
            throw;
        }
    }

private:
    static PGconn *prepared(PGconn *conn)
    {
        for (const auto &[name, sql, count] : {std::tuple{"file", kFile, 5}, std::tuple{"find", kFind, 2},
                                               std::tuple{"ping", "SELECT 1", 0}}) {
            Result result(PQprepare(conn, name, sql, count, nullptr), &PQclear);
            if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
                const std::string why = trimmed(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn));
                PQfinish(conn);
                throw StoreError("PostgreSQL: " + why);
            }
        }
        return conn;
    }

    void giveBack(PGconn *conn)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE) {
            idle_.push_back(conn);
        } else {
            PQfinish(conn);
            --open_;
        }
        freed_.notify_one();
    }

    const std::string uri_;
    const unsigned size_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<PGconn *> idle_;
    unsigned open_ = 0;
};

namespace {

// Runs `work` on a pooled connection. A connection that broke since it was last used
// (the server restarted, a proxy dropped it) fails its first statement: the work is
// tried once more on a new connection, not on another idle one that may have broken
// too. Both statements are safe to repeat.
template <class Work>
auto onConnection(PostgresFavouritesStore::Pool &pool, std::chrono::seconds wait, Work work)
{
    for (int attempt = 0;; ++attempt) {
        const auto lease = pool.take(wait, attempt > 0);
        try {
            return work(lease->get());
        } catch (const StoreError &) {
            if (attempt > 0 || PQstatus(lease->get()) != CONNECTION_BAD)
                throw;
        }
    }
}

} // namespace

PostgresFavouritesStore::PostgresFavouritesStore(const std::string &uri, unsigned connections,
                                                 const std::optional<std::string> &secretFromFile)
{
    {
        OwnConnection setUp(uri);
        try {
            beginSetUp(setUp.conn);
            const std::optional<std::string> stored = storedSecret(setUp.conn);
            const SecretChoice choice = chooseSecret(stored, hasFavourites(setUp.conn), secretFromFile);
            if (choice.secret.empty())
                throw StoreError(choice.error);
            if (choice.storeNew)
                run(setUp.conn, "INSERT INTO service_secret (id, secret) VALUES (1, decode($1, 'hex'))",
                    {toHex(choice.secret)});
            if (choice.dropStored)
                run(setUp.conn, "DELETE FROM service_secret WHERE id = 1");
            run(setUp.conn, "COMMIT");
            secret_ = choice.secret;
        } catch (...) {
            rollback(setUp.conn);
            throw;
        }
    }
    pool_ = std::make_unique<Pool>(uri, connections);
    // The first connection now, so that a pool that cannot connect is said at start.
    pool_->take(kRequestWait);
}

PostgresFavouritesStore::~PostgresFavouritesStore() = default;

FavouritesStore::FileResult PostgresFavouritesStore::file(const Favourite &favourite, const std::string &password)
{
    const std::vector<std::string> params = {passwordKey(password), favourite.title, favourite.address,
                                             favourite.category, favourite.date};
    return onConnection(*pool_, kRequestWait, [&](PGconn *conn) {
        const Result result = run(conn, "file", params, true);
        return value(result, 0, 0) == "t" ? FileResult::Added : FileResult::AlreadyFiled;
    });
}

std::vector<Favourite> PostgresFavouritesStore::find(const std::string &password, std::size_t limit)
{
    const std::vector<std::string> params = {passwordKey(password), std::to_string(limit)};
    const Result result =
        onConnection(*pool_, kRequestWait, [&](PGconn *conn) { return run(conn, "find", params, true); });
    std::vector<Favourite> found;
    const int rows = PQntuples(result.get());
    found.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        found.push_back({value(result, row, 0), value(result, row, 1), value(result, row, 2), value(result, row, 3)});
    return found;
}

bool PostgresFavouritesStore::answers()
{
    try {
        return onConnection(*pool_, kHealthWait, [](PGconn *conn) { return run(conn, "ping", {}, true) != nullptr; });
    } catch (const StoreError &e) {
        logProblem(std::string("the health check failed: ") + e.what());
        return false;
    }
}

MigrationReport migrateToPostgres(SqliteSource &from, const std::string &uri)
{
    OwnConnection target(uri);
    PGconn *conn = target.conn;
    MigrationReport report;
    try {
        beginSetUp(conn);
        const std::optional<std::string> stored = storedSecret(conn);
        switch (migrationSecret(stored, hasFavourites(conn), from.secret())) {
        case MigrationSecret::Refuse:
            throw StoreError("the PostgreSQL database already holds favourites under another secret; "
                             "nothing was moved (a migration goes into an empty database or one that "
                             "an earlier migration of this file filled)");
        case MigrationSecret::Store:
            run(conn, "INSERT INTO service_secret (id, secret) VALUES (1, decode($1, 'hex'))", {toHex(from.secret())});
            break;
        case MigrationSecret::Replace:
            run(conn, "UPDATE service_secret SET secret = decode($1, 'hex') WHERE id = 1", {toHex(from.secret())});
            break;
        case MigrationSecret::Keep:
            break;
        }
        Result prepare(PQprepare(conn, "migrate", kMigrate, 6, nullptr), &PQclear);
        if (!prepare || PQresultStatus(prepare.get()) != PGRES_COMMAND_OK)
            throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(conn)));
        from.forEach([&](const StoredFavourite &row) {
            const Favourite &f = row.favourite;
            const Result inserted = run(conn, "migrate",
                                        {row.checkKey, f.title, f.address, f.category, f.date, std::to_string(row.seq)},
                                        true);
            if (std::string(PQcmdTuples(inserted.get())) == "1")
                ++report.moved;
            else
                ++report.alreadyThere;
        });
        // New filings go on top of everything moved.
        run(conn, "SELECT setval('favourites_seq', GREATEST((SELECT last_value FROM favourites_seq), "
                  "(SELECT COALESCE(MAX(seq), 1) FROM favourites)))");
        run(conn, "COMMIT");
    } catch (...) {
        rollback(conn);
        throw;
    }
    return report;
}

} // namespace lzservice

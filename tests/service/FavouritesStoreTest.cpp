/*
 * Tests the favourites store beneath the service: the order and de-duplication of filings, the
 * separation between passwords, the keyed hash that replaces each password, where the hashing
 * secret comes from, schema version checks, the SQLite file's permissions and contents, and
 * PostgreSQL under concurrent starts, concurrent filings, a server restart and a dropped database.
 * StoreTest opens a fresh store of each backend through StorePlace; the SQLite, PostgreSQL and
 * secret tests build their own. chooseSecret and migrationSecret are tested as pure decisions over
 * tables of inputs, without any database. hmacHex computes the expected key separately with
 * OpenSSL, so the store's hashing is checked against an outside result.
 */
#include "Backends.h"
#include "FavouritesStore.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <memory>
#include <thread>

using namespace lzservice;

namespace {

// Returns the titles in the order the store returned them, so one comparison checks both the
// content and the order.
std::vector<std::string> titles(const std::vector<Favourite> &found)
{
    std::vector<std::string> out;
    for (const auto &f : found)
        out.push_back(f.title);
    return out;
}

// Returns HMAC-SHA256 of data keyed with key, as lowercase hex: 32 digest bytes give 64
// characters.
std::string hmacHex(const std::string &key, const std::string &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(data.data()), data.size(), digest, &length);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte gives the high nibble and then the low one, so 0xAB becomes "ab".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0F];
    }
    return out;
}

// Runs a statement on the SQLite file directly, outside the store, to set up states the store
// would not create itself.
void runSqlite(const std::string &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // ASSERT here ends only this helper; the caller goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Every case runs on a fresh store of each backend.
class StoreTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.valid());
        // A StorePlace names a database of the backend within dir; error() is empty when the place
        // can be used.
        place = StorePlace(GetParam(), dir);
        ASSERT_EQ(place.error(), "");
        store = place.open();
    }

    TempDir dir;
    StorePlace place;
    std::unique_ptr<FavouritesStore> store;
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, kBothBackends, backendName);

TEST_P(StoreTest, FindsNewestFirstByDateThenFilingOrder)
{
    // Filed in this order: 2024-01-02, 2024-03-01 twice, then 2024-02-10.
    store->file({"一月", "http://a.cn/1", "空", "2024-01-02"}, "pw");
    store->file({"三月早", "http://a.cn/2", "空", "2024-03-01"}, "pw");
    store->file({"三月晚", "http://a.cn/3", "空", "2024-03-01"}, "pw");
    store->file({"二月", "http://a.cn/4", "空", "2024-02-10"}, "pw");

    const auto found = store->find("pw", 100);
    // Dates come newest first, and of the two 2024-03-01 entries the one filed later comes first.
    EXPECT_EQ(titles(found), (std::vector<std::string>{"三月晚", "三月早", "二月", "一月"}));
    EXPECT_EQ(found.front().address, "http://a.cn/3");
    EXPECT_EQ(found.front().category, "空");
    EXPECT_EQ(found.front().date, "2024-03-01");
    // The second argument caps the number returned: 2 of the 4.
    EXPECT_EQ(store->find("pw", 2).size(), 2u);
}

TEST_P(StoreTest, SameTitleAndAddressUnderSamePasswordKeptOnce)
{
    // A favourite is identified by password, title and address together.
    EXPECT_EQ(store->file({"百度", "http://www.baidu.com/", "空", "2024-01-01"}, "pw"),
              FavouritesStore::FileResult::Added);
    // The same three with a new category and date return AlreadyFiled, yet overwrite the stored
    // category and date, as the checks below show.
    EXPECT_EQ(store->file({"百度", "http://www.baidu.com/", "搜索", "2024-02-01"}, "pw"),
              FavouritesStore::FileResult::AlreadyFiled);
    // Different address, different title, different password: each is a favourite of its own.
    EXPECT_EQ(store->file({"百度", "http://www.baidu.com/s", "空", "2024-01-01"}, "pw"),
              FavouritesStore::FileResult::Added);
    // Changing only the title makes a third favourite under pw; the next line files under another
    // password and is not counted under pw.
    store->file({"百度一下", "http://www.baidu.com/", "空", "2024-01-01"}, "pw");
    store->file({"百度", "http://www.baidu.com/", "空", "2024-01-01"}, "other");

    const auto found = store->find("pw", 100);
    ASSERT_EQ(found.size(), 3u);
    // The repeated filing took the newer class and date.
    EXPECT_EQ(found.front().title, "百度");
    EXPECT_EQ(found.front().address, "http://www.baidu.com/");
    EXPECT_EQ(found.front().category, "搜索");
    EXPECT_EQ(found.front().date, "2024-02-01");
    EXPECT_EQ(store->find("other", 100).size(), 1u);
}

TEST_P(StoreTest, RefilingMovesAFavouriteToTheTopOfItsDay)
{
    store->file({"甲", "http://a.cn/1", "空", "2024-03-01"}, "pw");
    store->file({"乙", "http://a.cn/2", "空", "2024-03-01"}, "pw");
    // Filing 甲 again on the same date puts it ahead of 乙, which was filed after 甲 the first time.
    store->file({"甲", "http://a.cn/1", "空", "2024-03-01"}, "pw");
    EXPECT_EQ(titles(store->find("pw", 10)), (std::vector<std::string>{"甲", "乙"}));
}

TEST_P(StoreTest, LongestTitleAndAddressInChineseAreFiled)
{
    // 500 + 2048 characters of three bytes each, varied so that they do not compress:
    // more than an index entry may hold.
    const auto chinese = [](int count, int step) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            // Code points run from 0x4E00 to 0x9DFF. Each is written as three UTF-8 bytes: for i =
            // 1 and step 7, c = 0x4E07 gives E4 B8 87.
            const int c = 0x4E00 + (i * step) % 0x5000;
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
        return text;
    };
    const std::string title = chinese(500, 7);
    // 12 ASCII characters plus 2036 three-byte ones make an address of 2048 characters.
    const std::string address = "http://a.cn/" + chinese(2036, 13);
    EXPECT_EQ(store->file({title, address, "空", "2024-01-01"}, "pw"), FavouritesStore::FileResult::Added);
    // The repeat must still be found as a duplicate even though the title and address together are
    // too long to match through a plain index entry.
    EXPECT_EQ(store->file({title, address, "空", "2024-01-01"}, "pw"), FavouritesStore::FileResult::AlreadyFiled);
    const auto found = store->find("pw", 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().address, address);
}

TEST_P(StoreTest, OtherPasswordsSeeNothing)
{
    store->file({"t", "http://a.cn/", "空", "2024-01-01"}, "Secret‖1");
    // A change of case, a missing character, a trailing blank and "||" in place of "‖" all miss;
    // the store trims nothing and compares exactly.
    for (const char *wrong : {"", "secret‖1", "Secret‖", "Secret‖1 ", "Secret||1"})
        EXPECT_TRUE(store->find(wrong, 100).empty()) << wrong;
    EXPECT_EQ(store->find("Secret‖1", 100).size(), 1u);
}

TEST_P(StoreTest, EmptyPasswordIsAPasswordOfItsOwn)
{
    // The empty string is hashed and stored like any other password.
    store->file({"t", "http://a.cn/", "空", "2024-01-01"}, "");
    EXPECT_EQ(store->find("", 100).size(), 1u);
    EXPECT_TRUE(store->find("x", 100).empty());
}

TEST_P(StoreTest, SecretIsMadeOncePerDatabase)
{
    // The key is read before anything is filed, so the secret exists as soon as the store opens.
    const std::string key = store->passwordKey("pw");
    store->file({"t", "http://a.cn/", "空", "2024-01-01"}, "pw");
    store.reset();

    // Reopening the same place gives the same key, so the secret is kept in the database and read
    // back.
    const auto reopened = place.open();
    EXPECT_EQ(reopened->passwordKey("pw"), key);
    EXPECT_EQ(reopened->find("pw", 10).size(), 1u);

    // A new place is a new database with a secret of its own, so the same password gives another
    // key.
    const auto other = StorePlace(GetParam(), dir).open();
    EXPECT_NE(other->passwordKey("pw"), key);
    EXPECT_TRUE(reopened->answers());
}

TEST_P(StoreTest, SecretFromAFileKeysTheHashes)
{
    // A secret of kSecretBytes bytes, each 'k'.
    const std::string fileSecret(kSecretBytes, 'k');
    // A fresh database, and the fixture's, which keeps a secret of its own but no
    // favourites yet: the file's secret keys both from now on.
    store.reset();
    // Both places are tried: one with no secret yet, and the fixture's, which made a secret when
    // it opened but holds no favourites.
    const StorePlace fresh(GetParam(), dir);
    for (const StorePlace *given : {&fresh, static_cast<const StorePlace *>(&place)}) {
        {
            const auto keyed = given->open(fileSecret);
            // With a file's secret the key is exactly HMAC-SHA256 of the password under that
            // secret.
            EXPECT_EQ(keyed->passwordKey("pw"), hmacHex(fileSecret, "pw"));
            keyed->file({"t", "http://a.cn/", "空", "2024-01-01"}, "pw");
        }
        // The file's secret is not kept in the database: without the file, the
        // favourites would be lost behind another secret (a new one, or the one the
        // database kept before), so the store refuses to open.
        try {
            given->open();
            ADD_FAILURE() << "opened without the secret file";
        } catch (const StoreError &e) {
            // The refusal message names the option that supplies the secret.
            EXPECT_NE(std::string(e.what()).find("--secret-file"), std::string::npos) << e.what();
        }
        EXPECT_EQ(given->open(fileSecret)->find("pw", 10).size(), 1u);
    }
    // A database that keeps favourites under its own secret refuses another one.
    const StorePlace own(GetParam(), dir);
    own.open()->file({"t", "http://a.cn/", "空", "2024-01-01"}, "pw");
    // Once favourites exist under the database's own secret, opening with a different secret
    // throws.
    EXPECT_THROW(own.open(fileSecret), StoreError);
}

TEST_P(StoreTest, NewerSchemaIsRefused)
{
    store.reset();
    // SQLite keeps the schema version in user_version and PostgreSQL in the lzservice_schema
    // table; each is set to 2, one above what the store knows.
    if (GetParam() == Backend::Sqlite)
        runSqlite(place.location(), "PRAGMA user_version = 2");
    else
        ASSERT_EQ(PgCluster::query(place.location(), "INSERT INTO lzservice_schema VALUES (2)"), "");
    try {
        place.open();
        ADD_FAILURE() << "opened a newer schema";
    } catch (const StoreError &e) {
        // The message names both the version found and the version the program knows.
        EXPECT_NE(std::string(e.what()).find("schema version 2, newer than this lzservice knows (1)"),
                  std::string::npos)
            << e.what();
    }
}

TEST(SqliteStoreTest, FileOfAnEarlierVersionIsTakenAndMarked)
{
    // Programs before the schema version made the same tables and left user_version at 0.
    TempDir dir;
    const std::string path = dir.file("old.db");
    // A temporary store files one favourite and is destroyed, and then the version is reset to 0.
    SqliteFavouritesStore(path).file({"旧", "http://a.cn/", "空", "2024-01-01"}, "pw");
    runSqlite(path, "PRAGMA user_version = 0");

    SqliteFavouritesStore reopened(path);
    EXPECT_EQ(titles(reopened.find("pw", 10)), std::vector<std::string>{"旧"});
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Opening the file again kept its data and stamped the current schema version on it.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), kSchemaVersion);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST(SqliteStoreTest, NewFileIsReadableByItsOwnerOnly)
{
    // It keeps the secret of the password hashes; a lax umask must not open it to others.
    TempDir dir;
    // With umask 0 nothing narrows the mode a file is created with, so 0600 has to come from the
    // store itself.
    const mode_t previous = umask(0);
    const std::string path = dir.file("private.db");
    {
        SqliteFavouritesStore fresh(path);
        fresh.file({"t", "http://a.cn/", "空", "2024-01-01"}, "pw");
        // The write-ahead log holds the same data, so it must be just as private.
        for (const std::string &file : {path, path + "-wal"}) {
            struct stat info {};
            ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
        }
    }
    umask(previous);
}

TEST(SqliteStoreTest, FileKeepsAKeyedHashNeverThePassword)
{
    TempDir dir;
    const std::string path = dir.file("fav.db");
    const std::string password = "岚舟-Unique-Pa55word";
    SqliteFavouritesStore(path).file({"t", "http://a.cn/", "空", "2024-01-01"}, password);

    // Read the file as anyone with the file could.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // The cross join gives a single row because there is one favourite and one secret.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT f.check_key, s.secret FROM favourites f, service_secret s",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const std::string key(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    const std::string secret(static_cast<const char *>(sqlite3_column_blob(stmt, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // The secret is stored as 32 raw bytes, and the key as 64 hex characters, HMAC-SHA256 of the
    // password under that secret.
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_NE(key, password);
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key, hmacHex(secret, password));
    // Neither the data file nor its journal holds the password in clear.
    for (const char *suffix : {"", "-wal", "-journal"})
        EXPECT_EQ(readWholeFile(path + suffix).find(password), std::string::npos) << suffix;
}

TEST(SqliteStoreTest, FileThatIsNoDatabaseIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("broken.db");
    // 4096 bytes of 'x' are not an SQLite file, so both the store and the migration source must
    // throw.
    std::ofstream(path) << std::string(4096, 'x');
    EXPECT_THROW(SqliteFavouritesStore{path}, StoreError);
    EXPECT_THROW(SqliteSource{path}, StoreError);
    // A migration never makes the file it is to read.
    EXPECT_THROW(SqliteSource{dir.file("missing.db")}, StoreError);
    // The refused source did not create the missing file.
    EXPECT_FALSE(std::ifstream(dir.file("missing.db")).good());
}

// Instances on one PostgreSQL database: they start together and file together.
class PostgresStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own PostgreSQL database through the place.
        place = StorePlace(Backend::Postgres, dir);
        ASSERT_EQ(place.error(), "");
    }
    TempDir dir;
    StorePlace place;
};

TEST_F(PostgresStoreTest, InstancesStartingTogetherMakeOneSchemaAndOneSecret)
{
    std::vector<std::unique_ptr<FavouritesStore>> stores(6);
    std::vector<std::string> errors(stores.size());
    std::vector<std::thread> starts;
    for (std::size_t i = 0; i < stores.size(); ++i)
        starts.emplace_back([&, i] {
            try {
                stores[i] = place.open();
            } catch (const std::exception &e) {
                errors[i] = e.what();
            }
        });
    for (auto &t : starts)
        t.join();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        ASSERT_EQ(errors[i], "");
        // Every instance derived the same key, so they all ended up with one shared secret.
        EXPECT_EQ(stores[i]->passwordKey("pw"), stores[0]->passwordKey("pw"));
    }
}

TEST_F(PostgresStoreTest, SameFavouriteFiledAtOnceIsStoredOnce)
{
    const auto first = place.open();
    const auto second = place.open();
    // Each round files a new address, so every round starts with nothing stored for it.
    for (int round = 0; round < 20; ++round) {
        const Favourite favourite{"同时", "http://a.cn/" + std::to_string(round), "空", "2024-01-01"};
        std::atomic<int> added{0};
        std::vector<std::thread> filers;
        for (int i = 0; i < 8; ++i)
            filers.emplace_back([&, i] {
                // Odd threads file through first and even ones through second, so two instances
                // race on the same row.
                FavouritesStore &store = i % 2 ? *first : *second;
                if (store.file(favourite, "pw") == FavouritesStore::FileResult::Added)
                    ++added;
            });
        for (auto &t : filers)
            t.join();
        // Of the 8 concurrent filings, exactly one returns Added.
        EXPECT_EQ(added, 1) << "round " << round;
    }
    EXPECT_EQ(first->find("pw", 100).size(), 20u);
    // One row per round, counted on the server directly.
    EXPECT_EQ(PgCluster::query(place.location(), "SELECT COUNT(*) FROM favourites"), "20");
}

TEST_F(PostgresStoreTest, ServerRestartIsNotNoticedByTheNextRequests)
{
    const auto store = place.open();
    store->file({"t", "http://a.cn/", "空", "2024-01-01"}, "pw");
    // Lookups at once leave several connections in the pool.
    const std::string pooled = "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'lzservice'"
                               " AND datname = current_database()";
    // Lookups run in rounds of 4 threads with 20 finds each until the server shows at least 3
    // lzservice connections in this database, for at most 50 rounds.
    for (int round = 0; round < 50 && std::stoi(PgCluster::query(place.location(), pooled)) < 3; ++round) {
        std::vector<std::thread> lookups;
        for (int i = 0; i < 4; ++i)
            lookups.emplace_back([&] {
                for (int k = 0; k < 20; ++k)
                    store->find("pw", 10);
            });
        for (auto &t : lookups)
            t.join();
    }
    ASSERT_GE(std::stoi(PgCluster::query(place.location(), pooled)), 3);
    // Every pooled connection ends with the restart; each is replaced when first used,
    // and no request fails for it.
    ASSERT_TRUE(PgCluster::shared().restart());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store->find("pw", 10).size(), 1u) << "lookup " << i;
    // A different title from the one filed earlier, so Added shows that a write also works after
    // the restart.
    EXPECT_EQ(store->file({"u", "http://a.cn/", "空", "2024-01-01"}, "pw"), FavouritesStore::FileResult::Added);
    EXPECT_TRUE(store->answers());
}

TEST_F(PostgresStoreTest, AnswersOnlyWhileTheDatabaseDoes)
{
    const auto store = place.open();
    EXPECT_TRUE(store->answers());
    // With the database gone, answers() reports false, and a lookup throws StoreError.
    PgCluster::shared().dropDatabase(place.location());
    EXPECT_FALSE(store->answers());
    EXPECT_THROW(store->find("pw", 10), StoreError);
}

TEST(SecretFileTest, ReadsSixtyFourHexDigits)
{
    TempDir dir;
    const struct {
        const char *content;
        bool ok;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n", true},
        {"  000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F  ", true},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1", false},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f00", false},
        {"zz0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", false},
        {"", false},
    };
    // Each case reuses the same path, truncated before it is written.
    for (const auto &c : cases) {
        const std::string path = dir.file("secret");
        std::ofstream(path, std::ios::trunc) << c.content;
        if (c.ok) {
            const std::string secret = readSecretFile(path);
            ASSERT_EQ(secret.size(), kSecretBytes) << c.content;
            // The bytes of the first good content run from 00 to 1f in order, so index 0x1f holds
            // 0x1f; the uppercase case must read the same.
            EXPECT_EQ(secret[0x1f], '\x1f') << c.content;
        } else {
            EXPECT_THROW(readSecretFile(path), StoreError) << c.content;
        }
    }
    // A missing file is refused like a malformed one.
    EXPECT_THROW(readSecretFile(dir.file("none")), StoreError);
}

TEST(SecretChoiceTest, StartingInstanceTakesTheSecretItMay)
{
    const std::string stored(kSecretBytes, 's'), file(kSecretBytes, 'f');
    const std::optional<std::string> none;
    const struct {
        const char *name;
        std::optional<std::string> stored;
        bool favourites;
        std::optional<std::string> file;
        std::string expected; // "stored", "file", "new" or "refused"
        bool dropStored;
    } cases[] = {
        {"first start", none, false, none, "new", false},
        {"later start", stored, true, none, "stored", false},
        {"favourites but no secret", none, true, none, "refused", false},
        {"file, nothing stored", none, true, file, "file", false},
        {"file, same stored", file, true, file, "file", false},
        {"file, other stored, no favourites", stored, false, file, "file", true},
        {"file, other stored, favourites", stored, true, file, "refused", false},
    };
    // chooseSecret gets the stored secret, whether favourites exist, and the file's secret.
    for (const auto &c : cases) {
        const SecretChoice choice = chooseSecret(c.stored, c.favourites, c.file);
        // An empty secret means refused, storeNew means a new secret, and otherwise the result is
        // compared with the 's' secret. In "file, same stored" the stored value is the 'f' file,
        // so that case is reported as "file".
        const std::string got = choice.secret.empty() ? "refused"
            : choice.storeNew                        ? "new"
            : choice.secret == stored                ? "stored"
                                                     : "file";
        EXPECT_EQ(got, c.expected) << c.name;
        // dropStored is set only when a file's secret takes the place of another stored secret
        // while no favourites exist yet.
        EXPECT_EQ(choice.dropStored, c.dropStored) << c.name;
        // A choice has a secret or an error, never both and never neither.
        EXPECT_EQ(choice.secret.empty(), !choice.error.empty()) << c.name;
        if (choice.storeNew) {
            EXPECT_EQ(choice.secret.size(), kSecretBytes);
        }
    }
}

TEST(SecretChoiceTest, MigrationKeepsTheHashesReadable)
{
    const std::string migrated(kSecretBytes, 'm'), other(kSecretBytes, 'o');
    const std::optional<std::string> none;
    // The arguments are the stored secret, whether favourites exist, and the secret of the
    // migrated data. With nothing stored it is stored; the same secret is kept; another one is
    // replaced if no favourites exist, and otherwise refused, as is a missing secret when
    // favourites exist.
    EXPECT_EQ(migrationSecret(none, false, migrated), MigrationSecret::Store);
    EXPECT_EQ(migrationSecret(migrated, true, migrated), MigrationSecret::Keep);
    EXPECT_EQ(migrationSecret(other, false, migrated), MigrationSecret::Replace);
    EXPECT_EQ(migrationSecret(other, true, migrated), MigrationSecret::Refuse);
    EXPECT_EQ(migrationSecret(none, true, migrated), MigrationSecret::Refuse);
}

} // namespace

// The favourites in one SQLite file: the embedded store of a single instance.
#pragma once

#include "FavouritesStore.h"

#include <cstdint>
#include <functional>
#include <mutex>

struct sqlite3;

namespace lzservice {

class SqliteFavouritesStore : public FavouritesStore {
public:
    // Opens (or creates) the data file and brings its layout up to kSchemaVersion; refuses
    // a file of a newer layout. The secret is made on the first open and kept in the file,
    // unless `secretFromFile` gives it. Throws StoreError when the file cannot be used.
    explicit SqliteFavouritesStore(const std::string &path,
                                   const std::optional<std::string> &secretFromFile = std::nullopt);
    ~SqliteFavouritesStore() override;
    SqliteFavouritesStore(const SqliteFavouritesStore &) = delete;
    SqliteFavouritesStore &operator=(const SqliteFavouritesStore &) = delete;

    FileResult file(const Favourite &favourite, const std::string &password) override;
    std::vector<Favourite> find(const std::string &password, std::size_t limit) override;
    bool answers() override;

private:
    void exec(const char *sql);
    void upgradeSchema();
    void loadSecret(const std::optional<std::string> &secretFromFile);

    // Filings write on one connection; lookups read on another, so that in WAL mode a
    // lookup never waits for a filing's durable commit.
    sqlite3 *db_ = nullptr;
    sqlite3 *reader_ = nullptr;
    std::mutex mutex_;
    std::mutex readMutex_;
};

// One favourite as a data file keeps it: under its password's key, with its filing number.
struct StoredFavourite {
    std::string checkKey;
    Favourite favourite;
    std::int64_t seq = 0;
};

// An existing data file read for a migration: opened read-only, never created or changed.
class SqliteSource {
public:
    // Throws StoreError when the file is missing, not a data file of ours, or of a newer layout.
    explicit SqliteSource(const std::string &path);
    ~SqliteSource();
    SqliteSource(const SqliteSource &) = delete;
    SqliteSource &operator=(const SqliteSource &) = delete;

    const std::string &secret() const { return secret_; }
    // Every favourite, in filing order.
    void forEach(const std::function<void(const StoredFavourite &)> &take);

private:
    sqlite3 *db_ = nullptr;
    std::string secret_;
};

} // namespace lzservice

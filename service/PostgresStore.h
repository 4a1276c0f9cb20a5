// The favourites in PostgreSQL: any number of instances serve one database and are
// interchangeable. The secret, the filing order and every favourite live in the database.
#pragma once

#include "FavouritesStore.h"

#include <chrono>
#include <memory>

namespace lzservice {

class SqliteSource;

class PostgresFavouritesStore : public FavouritesStore {
public:
    // Connects to `uri` ("postgresql://…"; the PG* environment variables fill in what it
    // leaves out), creates or upgrades the schema and takes the secret, all under one
    // lock so that instances starting together make them once. Keeps at most
    // `connections` connections. Throws StoreError when the database cannot be used.
    PostgresFavouritesStore(const std::string &uri, unsigned connections,
                            const std::optional<std::string> &secretFromFile = std::nullopt);
    ~PostgresFavouritesStore() override;
    PostgresFavouritesStore(const PostgresFavouritesStore &) = delete;
    PostgresFavouritesStore &operator=(const PostgresFavouritesStore &) = delete;

    FileResult file(const Favourite &favourite, const std::string &password) override;
    std::vector<Favourite> find(const std::string &password, std::size_t limit) override;
    bool answers() override;

    class Pool;

private:
    std::unique_ptr<Pool> pool_;
};

struct MigrationReport {
    std::size_t moved = 0;        // favourites copied
    std::size_t alreadyThere = 0; // favourites the database held already (an earlier run)
};

// Moves every favourite of an SQLite data file, and its secret, into the PostgreSQL
// database at `uri`, in one transaction. Running it again moves nothing twice. Refuses
// (StoreError) when the database holds favourites under another secret.
MigrationReport migrateToPostgres(SqliteSource &from, const std::string &uri);

} // namespace lzservice

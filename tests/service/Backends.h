// The two databases the service runs on, for tests that run one table of cases on both:
// a fresh SQLite file in a temporary folder, or a fresh database of the test program's
// private PostgreSQL cluster.
#pragma once

#include "PgCluster.h"
#include "PostgresStore.h"
#include "SqliteStore.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

enum class Backend { Sqlite, Postgres };

inline std::string backendName(const testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

inline const auto kBothBackends = testing::Values(Backend::Sqlite, Backend::Postgres);

// Where one store lives: its data file or its database's address.
class StorePlace {
public:
    StorePlace() = default;
    StorePlace(Backend backend, const TempDir &dir) : backend_(backend)
    {
        static int files = 0;
        if (backend == Backend::Sqlite) {
            location_ = dir.file("favourites" + std::to_string(++files) + ".db");
        } else {
            PgCluster &cluster = PgCluster::shared();
            location_ = cluster.newDatabase();
            error_ = cluster.error();
        }
    }

    // Empty when the place is usable; otherwise why not (PostgreSQL did not start).
    const std::string &error() const { return error_; }
    Backend backend() const { return backend_; }
    // The data file, or the PostgreSQL address.
    const std::string &location() const { return location_; }

    std::unique_ptr<lzservice::FavouritesStore> open(const std::optional<std::string> &secret = std::nullopt) const
    {
        if (backend_ == Backend::Sqlite)
            return std::make_unique<lzservice::SqliteFavouritesStore>(location_, secret);
        return std::make_unique<lzservice::PostgresFavouritesStore>(location_, 4, secret);
    }

private:
    Backend backend_ = Backend::Sqlite;
    std::string location_;
    std::string error_;
};

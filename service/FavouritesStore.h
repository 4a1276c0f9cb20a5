// The favourites of the service, filed under a keyed hash of the user's password; the
// password itself is never written. One interface, two databases: an SQLite file beside
// the program (one instance) and PostgreSQL (any number of instances on one database).
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lzservice {

struct Favourite {
    std::string title;
    std::string address;
    std::string category;
    std::string date; // "yyyy-MM-dd"
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The layout of the database this program reads and writes. A database of a newer
// layout is refused: an older program must not write into it.
constexpr int kSchemaVersion = 1;

// Bytes of the secret that keys the password hashes.
constexpr std::size_t kSecretBytes = 32;

class FavouritesStore {
public:
    enum class FileResult { Added, AlreadyFiled };

    virtual ~FavouritesStore() = default;

    // Files one favourite under a password. The same title and address under the same
    // password are kept once: filing them again takes the newer class and date and puts
    // the favourite on top of its day.
    virtual FileResult file(const Favourite &favourite, const std::string &password) = 0;

    // The favourites filed under a password, newest first (by date, then by filing order),
    // at most `limit` of them.
    virtual std::vector<Favourite> find(const std::string &password, std::size_t limit) = 0;

    // True when the database answers a query now.
    virtual bool answers() = 0;

    // The keyed hash (HMAC-SHA-256, lower-case hex) under which a password's favourites are filed.
    std::string passwordKey(const std::string &password) const;

protected:
    FavouritesStore() = default;
    std::string secret_;
};

// 32 random bytes for a new secret.
std::string newSecret();

// Reads a secret file: 64 hexadecimal digits (as `openssl rand -hex 32` writes them),
// blanks around them ignored. Throws StoreError naming the file when it holds anything else.
std::string readSecretFile(const std::string &path);

// Writes one line about a problem for the operator to standard error:
// "lzservice: what".
void logProblem(const std::string &what);

// Which secret a starting instance keys its hashes with, from what the database holds
// (`stored`, and whether any favourites are filed) and the secret file (`fromFile`).
struct SecretChoice {
    std::string secret;   // empty: refused, see `error`
    bool storeNew = false; // `secret` is new and is to be stored in the database
    // The database's stored secret is another one and goes: from now on the favourites
    // are filed under the file's, and an instance started without the file is refused
    // rather than filing under the old one.
    bool dropStored = false;
    std::string error;
};
SecretChoice chooseSecret(const std::optional<std::string> &stored, bool hasFavourites,
                          const std::optional<std::string> &fromFile);

// What a migration does with the secret of the database it moves favourites into.
enum class MigrationSecret { Store, Keep, Replace, Refuse };
MigrationSecret migrationSecret(const std::optional<std::string> &stored, bool hasFavourites,
                                const std::string &migrated);

} // namespace lzservice

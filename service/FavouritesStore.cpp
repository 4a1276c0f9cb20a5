/*
 * Holds the pieces of the store that do not depend on the database: the keyed password hash, the
 * making and reading of the secret that keys it, and the choice of the secret that a starting
 * instance or a migration uses. chooseSecret and migrationSecret decide only from their arguments;
 * they read and write nothing, and the database work is left to the caller.
 */
#include "FavouritesStore.h"

#include "QueryText.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace lzservice {

std::string FavouritesStore::passwordKey(const std::string &password) const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The secret is the HMAC key, so one password gives the same key only under the same secret;
    // under another secret the favourites filed before are not found.
    if (!HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
              reinterpret_cast<const unsigned char *>(password.data()), password.size(), digest, &length))
        throw StoreError("HMAC failed");
    return toHex(std::string_view(reinterpret_cast<const char *>(digest), length));
}

void logProblem(const std::string &what)
{
    // One write, so that lines of several threads do not mix.
    const std::string line = "lzservice: " + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string newSecret()
{
    unsigned char fresh[kSecretBytes];
    if (RAND_bytes(fresh, static_cast<int>(kSecretBytes)) != 1)
        throw StoreError("no random bytes for the secret");
    return std::string(reinterpret_cast<const char *>(fresh), kSecretBytes);
}

std::string readSecretFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw StoreError("cannot read the secret file " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    // Blanks and line ends around the digits are cut; a file that holds only blanks becomes empty
    // and fails the length check.
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    std::string secret;
    // Exactly 64 characters, twice kSecretBytes, which fromHex must decode; anything else throws.
    if (text.size() != kSecretBytes * 2 || !fromHex(text, secret))
        throw StoreError("the secret file " + path + " must hold 64 hexadecimal digits (openssl rand -hex 32)");
    return secret;
}

SecretChoice chooseSecret(const std::optional<std::string> &stored, bool hasFavourites,
                          const std::optional<std::string> &fromFile)
{
    SecretChoice choice;
    if (fromFile) {
        // The file's secret is kept out of the database; every instance must be given it.
        if (stored && *stored != *fromFile && hasFavourites) {
            choice.error = "the database keeps favourites under its own secret, not the one of the secret file; "
                           "start without --secret-file, or with the file that holds the database's secret";
        } else {
            choice.secret = *fromFile;
            choice.dropStored = stored && *stored != *fromFile;
        }
        return choice;
    }
    if (stored) {
        choice.secret = *stored;
    } else if (hasFavourites) {
        // Made under a secret file's secret: a new secret would hide every one of them.
        choice.error = "the database holds favourites but no secret; start with the --secret-file they were filed under";
    } else {
        choice.secret = newSecret();
        choice.storeNew = true;
    }
    return choice;
}

MigrationSecret migrationSecret(const std::optional<std::string> &stored, bool hasFavourites,
                                const std::string &migrated)
{
    // Keep when the database already holds the migrated secret. Any other stored secret, or none,
    // is Refuse while favourites exist; otherwise it is Replace when a secret is stored and Store
    // when none is.
    if (stored && *stored == migrated)
        return MigrationSecret::Keep;
    if (hasFavourites)
        return MigrationSecret::Refuse;
    return stored ? MigrationSecret::Replace : MigrationSecret::Store;
}

} // namespace lzservice

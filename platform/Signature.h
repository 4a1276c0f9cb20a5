#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Detached signatures in minisign's format, checked as minisign checks them:
// the prehashed algorithm only (an Ed25519 signature over the file's
// BLAKE2b-512 hash), the key id of the trusted key, and the global signature
// over the signature and its trusted comment. The trusted comment must also
// name the file it signs ("file:NAME"), so a signature cannot be moved to
// another file.
namespace Signature {

// Why a signature does not hold, for callers that tell it in their own words;
// the error texts below are plain English for logs.
enum class Error {
    None,
    LibraryFailed,      // the signature library could not start
    SignatureTooLarge,  // the signature file is larger than any signature
    SignatureMissing,   // the signature file could not be read
    Malformed,          // not a minisign signature file
    LegacyKind,         // a signature of the older, unhashed kind
    OtherKey,           // made with a key other than the trusted one
    FileUnreadable,     // the signed file could not be read
    FileMismatch,       // the file is not the one that was signed
    CommentMismatch,    // the trusted comment was changed after signing
    OtherFile,          // the signature names another file
};

struct PublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// Reads a public key: the base64 line alone or a whole minisign .pub file.
std::optional<PublicKey> parsePublicKey(const QByteArray &text, QString *error = nullptr);

// Whether signatureText (the content of a .minisig file) signs the file at
// path, published under the name signedName. On false, error says why and
// kind which kind of failure it is.
bool verifyFile(const QString &path, const QByteArray &signatureText, const PublicKey &key,
                const QString &signedName, QString *error = nullptr, Error *kind = nullptr);

// The same, with the signature in the file path + ".minisig".
bool verifyFileWithSignatureBeside(const QString &path, const PublicKey &key, const QString &signedName,
                                   QString *error = nullptr, Error *kind = nullptr);

} // namespace Signature

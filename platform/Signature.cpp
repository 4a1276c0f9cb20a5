/*
 * Checks minisign detached signatures with libsodium. parsePublicKey turns key text into a key id
 * and an Ed25519 key. verifyFile tests a signature text against a file in a fixed order, stopping
 * at the first failure: library start, size, the four-line shape, base64 and lengths, the
 * prehashed kind, the key id, the file's hash, the global signature, and finally the "file:"
 * field. verifyFileWithSignatureBeside reads path + ".minisig" and hands it to verifyFile. Every
 * failure goes through setError, which fills the caller's optional error and kind.
 */
#include "platform/Signature.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace Signature {

namespace {

// The largest signature text accepted. verifyFileWithSignatureBeside reads one byte more, so
// verifyFile sees an oversized file as too large instead of silently cut short.
constexpr qint64 kMaxSignatureFile = 4096;

// Writes error only when the caller passed one. It always returns false, so a failing check can
// return its result directly.
bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool setError(QString *error, Error *kind, Error which, const QString &text)
{
    if (kind)
        *kind = which;
    return setError(error, text);
}

// sodium_init runs once per process, even when several threads call this; later calls reuse its
// result.
bool initSodium()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    return ok;
}

// Strict base64: the whole text must decode, nothing ignored.
std::optional<QByteArray> decodeBase64(const QByteArray &text)
{
    const auto result = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// Drops one trailing '\r' per line and removes trailing empty lines. So "a\nb\n" gives two lines,
// not three; empty lines in between are kept and count.
QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> result;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        result.append(line);
    }
    while (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

std::optional<PublicKey> parsePublicKey(const QByteArray &text, QString *error)
{
    QByteArray line = text.trimmed();
    const QList<QByteArray> all = lines(text);
    // A whole .pub file has a comment line followed by the key line, so the second line is taken;
    // otherwise the trimmed text itself is the key.
    if (all.size() >= 2 && all.first().startsWith("untrusted comment:"))
        line = all.at(1).trimmed();
    const auto raw = decodeBase64(line);
    // A key is "Ed", 8 bytes of key id, then 32 bytes of key: 42 bytes in all.
    if (!raw || raw->size() != 2 + 8 + 32 || !raw->startsWith("Ed")) {
        setError(error, QStringLiteral("not a minisign public key"));
        return std::nullopt;
    }
    PublicKey key;
    std::memcpy(key.keyId.data(), raw->constData() + 2, 8);
    std::memcpy(key.key.data(), raw->constData() + 10, 32);
    return key;
}

bool verifyFile(const QString &path, const QByteArray &signatureText, const PublicKey &key,
                const QString &signedName, QString *error, Error *kind)
{
    if (kind)
        *kind = Error::None;
    if (!initSodium())
        return setError(error, kind, Error::LibraryFailed, QStringLiteral("the signature library could not start"));
    if (signatureText.size() > kMaxSignatureFile)
        return setError(error, kind, Error::SignatureTooLarge, QStringLiteral("the signature file is too large"));

    // Four lines: untrusted comment, signature, trusted comment, global signature.
    const QList<QByteArray> l = lines(signatureText);
    static const QByteArray trustedPrefix = "trusted comment: ";
    if (l.size() != 4 || !l.at(0).startsWith("untrusted comment:") || !l.at(2).startsWith(trustedPrefix))
        return setError(error, kind, Error::Malformed, QStringLiteral("not a minisign signature file"));
    const auto sig = decodeBase64(l.at(1));
    const auto globalSig = decodeBase64(l.at(3));
    // The signature line is 2 algorithm bytes, 8 of key id and crypto_sign_BYTES (64) of
    // signature, which makes 74.
    if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !globalSig || globalSig->size() != crypto_sign_BYTES)
        return setError(error, kind, Error::Malformed, QStringLiteral("not a minisign signature file"));
    // "Ed" signs the whole file unhashed (legacy); only the prehashed "ED" is accepted.
    if (!sig->startsWith("ED"))
        return setError(error, kind, Error::LegacyKind, QStringLiteral("the signature is not of the prehashed kind"));
    if (std::memcmp(sig->constData() + 2, key.keyId.data(), 8) != 0)
        return setError(error, kind, Error::OtherKey, QStringLiteral("the signature was made with another key"));
    // Points into sig's buffer and stays valid only while sig lives.
    const auto *signature = reinterpret_cast<const unsigned char *>(sig->constData() + 10);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return setError(error, kind, Error::FileUnreadable, path + QStringLiteral(": ") + file.errorString());
    crypto_generichash_state state;
    // An unkeyed hash (null key, length 0) of crypto_generichash_BYTES_MAX bytes, matching what
    // the signature was made over.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    // The file is hashed in 64 KiB chunks, so a large file never sits whole in memory.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return setError(error, kind, Error::FileUnreadable, path + QStringLiteral(": ") + file.errorString());
        if (n == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()), quint64(n));
    }
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, hash, sizeof hash);

    // The Ed25519 signature is checked against the hash, not the file's bytes.
    if (crypto_sign_verify_detached(signature, hash, sizeof hash, key.key.data()) != 0)
        return setError(error, kind, Error::FileMismatch, QStringLiteral("the signature does not match the file"));

    const QByteArray trustedComment = l.at(2).mid(trustedPrefix.size());
    // The global signature covers the 64 signature bytes followed by the trusted comment without
    // its "trusted comment: " prefix.
    const QByteArray signedText = QByteArray(sig->constData() + 10, crypto_sign_BYTES) + trustedComment;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(globalSig->constData()),
                                    reinterpret_cast<const unsigned char *>(signedText.constData()),
                                    quint64(signedText.size()), key.key.data()) != 0)
        return setError(error, kind, Error::CommentMismatch, QStringLiteral("the trusted comment does not match its signature"));

    // The trusted comment is split on tabs, and one field must equal "file:" + signedName exactly.
    // For example, "x:1\tfile:app.tar" matches signedName "app.tar" but not "App.tar".
    const QByteArray wanted = "file:" + signedName.toUtf8();
    for (const QByteArray &field : trustedComment.split('\t'))
        if (field == wanted)
            return true;
    return setError(error, kind, Error::OtherFile, QStringLiteral("the signature is for another file"));
}

bool verifyFileWithSignatureBeside(const QString &path, const PublicKey &key, const QString &signedName,
                                   QString *error, Error *kind)
{
    // If this file cannot be opened, the result is SignatureMissing, before any check of the
    // signed file.
    QFile sig(path + QStringLiteral(".minisig"));
    if (!sig.open(QIODevice::ReadOnly))
        return setError(error, kind, Error::SignatureMissing, sig.fileName() + QStringLiteral(": ") + sig.errorString());
    const QByteArray text = sig.read(kMaxSignatureFile + 1);
    return verifyFile(path, text, key, signedName, error, kind);
}

} // namespace Signature

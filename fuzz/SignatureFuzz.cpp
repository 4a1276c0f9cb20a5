// The platform's signature file parser on arbitrary signature files (and the same bytes
// as a public key), against a file signed with a key made for this target only (its seed
// corpus holds the real signature). Besides not crashing: the answer and the kind of
// failure agree.
#include "fuzz/FuzzCheck.h"
#include "platform/Signature.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace {

const char *const kPublicKey = "RWRu9nl7OsfgC7tcHQa8OETAaHcVmvugskVW5domQ6sU/xvAYS6cHuCO";
const char *const kSignedText = "lzfuzz signed file\n";

QString signedPath;
Signature::PublicKey key;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static QTemporaryDir dir;
    signedPath = dir.filePath(QStringLiteral("signed.txt"));
    QFile file(signedPath);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(kSignedText) < 0)
        __builtin_trap();
    file.close();
    const auto parsed = Signature::parsePublicKey(kPublicKey);
    if (!parsed)
        __builtin_trap();
    key = *parsed;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QString error;
    Signature::Error kind = Signature::Error::LibraryFailed;
    const bool holds = Signature::verifyFile(signedPath, text, key, QStringLiteral("signed.txt"), &error, &kind);
    check(holds == (kind == Signature::Error::None));
    check(holds || !error.isEmpty());
    if (holds)
        check(text.contains("file:signed.txt"));
    Signature::parsePublicKey(text, &error);
    return 0;
}

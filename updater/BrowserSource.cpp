#include "updater/BrowserSource.h"

#include <QFile>

namespace {

// A signature file is a few lines; anything bigger is not one.
constexpr qint64 maxSignatureBytes = 4096;

} // namespace

FetchResult TFtpSource::fetchBrowser(const UpdateServer &server, const QString &localFile)
{
    FtpClient ftp(m_timeouts);
    ftp.setHost(server.host);
    ftp.setUser(server.user, server.password);
    if (!ftp.connectToServer())
        return {FetchResult::Failure::Network, ftp.errorString()};

    QByteArray signature;
    if (!ftp.fetch(remoteBrowser() + QStringLiteral(".minisig"), &signature, maxSignatureBytes)) {
        // No signature on the server: nothing to trust, whatever the file.
        const bool missing = ftp.error() == FtpClient::Error::RemoteMissing;
        return {missing ? FetchResult::Failure::Check : FetchResult::Failure::Network, ftp.errorString()};
    }
    const auto key = m_key;
    const FtpClient::Check check = [&signature, key](const QString &file, QString *reason) {
        if (!key) {
            *reason = QStringLiteral("no update key in this build");
            return false;
        }
        return Signature::verifyFile(file, signature, *key, signedName(), reason);
    };
    if (!ftp.download(remoteBrowser(), localFile, check)) {
        switch (ftp.error()) {
        case FtpClient::Error::Rejected:
            return {FetchResult::Failure::Check, ftp.errorString()};
        case FtpClient::Error::LocalFile:
            return {FetchResult::Failure::Disk, ftp.errorString()};
        default:
            return {FetchResult::Failure::Network, ftp.errorString()};
        }
    }
    ftp.disconnect();
    return {};
}

FetchResult TFolderSource::fetchBrowser(const UpdateServer &, const QString &localFile)
{
    const QString remote = m_root + '/' + remoteBrowser();
    QFile sig(remote + QStringLiteral(".minisig"));
    if (!sig.open(QIODevice::ReadOnly))
        return {FetchResult::Failure::Check, sig.errorString()};
    const QByteArray signature = sig.read(maxSignatureBytes);
    QFile in(remote);
    if (!in.open(QIODevice::ReadOnly))
        return {FetchResult::Failure::Network, in.errorString()};
    const QString part = localFile + QStringLiteral(".part");
    QFile out(part);
    auto fail = [&](FetchResult::Failure failure, const QString &why) {
        out.close();
        QFile::remove(part);
        return FetchResult{failure, why};
    };
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(FetchResult::Failure::Disk, out.errorString());
    QByteArray buffer;
    while (!(buffer = in.read(1 << 16)).isEmpty()) {
        if (out.write(buffer) != buffer.size() || !out.flush())
            return fail(FetchResult::Failure::Disk, out.errorString());
    }
    if (in.error() != QFileDevice::NoError)
        return fail(FetchResult::Failure::Network, in.errorString());
    out.close();
    if (!m_check || !m_check(part, signature))
        return fail(FetchResult::Failure::Check, QStringLiteral("signature"));
    QFile::remove(localFile);
    if (!QFile::rename(part, localFile))
        return fail(FetchResult::Failure::Disk, QStringLiteral("rename"));
    return {};
}

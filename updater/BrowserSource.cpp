/*
 * Fetches the browser and its signature from an FTP server or from a local folder laid out like
 * one. Both sources read the signature first, at most maxSignatureBytes, then write the browser to
 * localFile and judge it against that signature, sorting failures into Network, Check and Disk.
 */
#include "updater/BrowserSource.h"

#include "platform/DurableFile.h"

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
    if (!ftp.fetch(remoteBrowser() + ProgramFiles::signatureSuffix, &signature, maxSignatureBytes)) {
        // No signature on the server: nothing to trust, whatever the file.
        const bool missing = ftp.error() == FtpClient::Error::RemoteMissing;
        // A missing signature file counts as a failed check, not a network fault; any other
        // failure to fetch it is Network.
        return {missing ? FetchResult::Failure::Check : FetchResult::Failure::Network, ftp.errorString()};
    }
    // The key is copied into the check, and a build without one fails every check with that
    // reason.
    const auto key = m_key;
    const FtpClient::Check check = [&signature, key](const QString &file, QString *reason) {
        if (!key) {
            *reason = QStringLiteral("no update key in this build");
            return false;
        }
        return Signature::verifyFile(file, signature, *key, signedName(), reason);
    };
    // Executable, and on the disk, before it takes its name.
    if (!ftp.download(remoteBrowser(), localFile, check, 0755)) {
        // Rejected maps to Check, LocalFile to Disk and every other error to Network.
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
    QFile sig(remote + ProgramFiles::signatureSuffix);
    if (!sig.open(QIODevice::ReadOnly))
        return {FetchResult::Failure::Check, sig.errorString()};
    const QByteArray signature = sig.read(maxSignatureBytes);
    QFile in(remote);
    if (!in.open(QIODevice::ReadOnly))
        return {FetchResult::Failure::Network, in.errorString()};
    DurableFile::Writer out(localFile, 0755);
    DurableFile::Outcome written = out.open();
    QByteArray buffer;
    // Copies in 64 KiB blocks until a read returns nothing or a write fails; a read error also
    // ends the loop with an empty read, so the next test tells it apart from the end of the file.
    while (written && !(buffer = in.read(1 << 16)).isEmpty())
        written = out.write(buffer.constData(), buffer.size());
    if (written && in.error() != QFileDevice::NoError)
        return {FetchResult::Failure::Network, in.errorString()};
    if (written)
        written = out.finish();
    if (!written)
        return {FetchResult::Failure::Disk, written.errorString()};
    // The check sees the finished temporary file, so only a file whose signature holds is
    // committed under localFile; with no m_check every fetch fails as Check.
    if (!m_check || !m_check(out.temporaryPath(), signature))
        return {FetchResult::Failure::Check, QStringLiteral("signature")};
    if (!(written = out.commit()))
        return {FetchResult::Failure::Disk, written.errorString()};
    return {};
}

#include "browser/update/UpdateCheck.h"

#include "browser/update/UpdateTexts.h"
#include "platform/DurableFile.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using Outcome = UpdateCheckResult::Outcome;

// The version file is a few lines and a signature a few hundred bytes; a
// server that sends more is not an update server.
constexpr qint64 kMaxVersionFile = 64 * 1024;
constexpr qint64 kMaxSignature = 4096;
constexpr qint64 kMaxUpdater = qint64(512) * 1024 * 1024;

UpdateCheckResult result(Outcome outcome, const QString &text = QString())
{
    UpdateCheckResult r;
    r.outcome = outcome;
    r.errorText = text;
    return r;
}

// A transfer's failure as the user reads it: what went wrong with which
// file, then what the client ran into, naming the server and the file.
QString describe(const FtpClient &ftp, const UpdateTexts::Transfer &transfer, const QString &name)
{
    QString what;
    switch (ftp.error()) {
    case FtpClient::Error::RemoteMissing:
        what = QStringLiteral("升级服务器上没有文件“%1”。").arg(name);
        break;
    case FtpClient::Error::TooLarge:
        what = QStringLiteral("升级服务器上的“%1”大得不像升级文件。").arg(name);
        break;
    case FtpClient::Error::LocalFile:
        what = QStringLiteral("无法在程序目录中写入“%1”。").arg(name);
        break;
    default:
        what = QStringLiteral("下载“%1”时与升级服务器的连接中断。").arg(name);
        break;
    }
    return what + QLatin1Char('\n') + UpdateTexts::ftpError(ftp.error(), transfer);
}

// Writes content to path through a temporary name, so a reader finds the
// old file or the whole new one.
bool writeWhole(const QString &path, const QByteArray &content, QString *error)
{
    const DurableFile::Outcome o = DurableFile::write(path, content);
    if (o)
        return true;
    const QString file = QDir::toNativeSeparators(o.path);
    *error = (o.failedStep == DurableFile::Step::Rename ? QStringLiteral("无法把文件改名为 %1：")
              : o.failedStep == DurableFile::Step::SyncFolder ? QStringLiteral("无法把文件夹 %1 写入磁盘：")
              : o.failedStep == DurableFile::Step::SyncFile ? QStringLiteral("无法把本地文件 %1 写入磁盘：")
                                                            : QStringLiteral("无法写入本地文件 %1："))
                 .arg(file)
        + UpdateTexts::systemError(o.systemError);
    return false;
}

// Fetches remote + ".minisig" and a signed file beside it into local (and
// local + ".minisig"), renaming the file into place only when its signature
// holds for the name it is published under. executable: the file gets its
// execute permission before it takes its name.
UpdateCheckResult fetchSigned(FtpClient &ftp, const UpdateCheckRequest &request, const QString &name,
                              qint64 maxSize, bool executable)
{
    const QString remote = ProgramFiles::remoteFolder + name;
    const QString local = request.appPath + name;
    const UpdateTexts::Transfer transfer{request.ip, remote, local, maxSize};
    const UpdateTexts::Transfer signatureTransfer{request.ip, remote + ProgramFiles::signatureSuffix,
                                                   local + ProgramFiles::signatureSuffix, kMaxSignature};
    QByteArray signature;
    QString signatureBad;  // why the signature does not hold, for the user
    QString failure;       // what else went wrong inside the check, for the user
    ftp.setMaxFileSize(maxSize);
    const bool ok = ftp.download(remote, local, [&](const QString &temporary, QString *reason) {
        // Fetched only once the file is complete, so a missing file on the
        // server is reported as such, not as a missing signature.
        if (!ftp.fetch(remote + ProgramFiles::signatureSuffix, &signature, kMaxSignature)) {
            if (ftp.error() == FtpClient::Error::RemoteMissing || ftp.error() == FtpClient::Error::TooLarge)
                signatureBad = UpdateTexts::ftpError(ftp.error(), signatureTransfer);
            else
                failure = describe(ftp, signatureTransfer, name + ProgramFiles::signatureSuffix);
            *reason = ftp.errorString();
            return false;
        }
        Signature::Error kind = Signature::Error::None;
        if (!Signature::verifyFile(temporary, signature, request.key, name, reason, &kind)) {
            signatureBad = UpdateTexts::signatureError(kind, name);
            return false;
        }
        return true;
    }, executable ? 0755 : 0644);
    if (ok) {
        QString error;
        if (!writeWhole(local + ProgramFiles::signatureSuffix, signature, &error))
            return result(Outcome::Failed, QStringLiteral("无法在程序目录中写入“%1”。\n").arg(name + ProgramFiles::signatureSuffix) + error);
        return result(Outcome::UpdaterReady);
    }
    if (ftp.aborted())
        return result(Outcome::Stopped);
    if (!signatureBad.isEmpty())
        return result(Outcome::BadSignature, signatureBad);
    return result(Outcome::Failed, failure.isEmpty() ? describe(ftp, transfer, name) : failure);
}

UpdateCheckResult check(const UpdateCheckRequest &request, FtpClient &ftp)
{
    // Connecting and logging in; any failure of either ends here.
    ftp.setHost(request.ip);
    ftp.setUser(request.yhm, request.mm);
    if (!ftp.connectToServer()) {
        if (ftp.aborted())
            return result(Outcome::Stopped);
        return result(Outcome::NetworkProblem, UpdateTexts::ftpError(ftp.error(), {request.ip, {}, {}, -1}));
    }

    // UpdaterReady here only means the signed file is in place.
    UpdateCheckResult version = fetchSigned(ftp, request, ProgramFiles::versionFile, kMaxVersionFile, false);
    if (version.outcome != Outcome::UpdaterReady)
        return version;

    IniFile ini;
    if (!ini.load(request.appPath + ProgramFiles::versionFile))
        return result(Outcome::Failed, QStringLiteral("无法读取“%1”。").arg(request.appPath + ProgramFiles::versionFile));
    const QString serverVersion = ini.value(QStringLiteral("bt"), QStringLiteral("ser"));
    const QString serverAddress = ini.value(QStringLiteral("ip"), QStringLiteral("dz"));

    // Both comparisons are exact text comparisons: no ordering of versions,
    // letter case counts.
    if (serverAddress != request.ip) {
        UpdateCheckResult moved = result(Outcome::ServerMoved);
        moved.newAddress = serverAddress;
        return moved;
    }
    if (request.ser == serverVersion)
        return result(Outcome::UpToDate);

    // An updater left from an earlier update is reused only while its
    // signature beside it still holds; otherwise both are fetched again.
    const QString updater = request.appPath + ProgramFiles::updaterKept;
    if (QFileInfo::exists(updater)) {
        QString reason;
        if (Signature::verifyFileWithSignatureBeside(updater, request.key, ProgramFiles::updaterKept, &reason))
            return result(Outcome::UpdaterReady);
        QFile::remove(updater);
        QFile::remove(updater + ProgramFiles::signatureSuffix);
    }
    return fetchSigned(ftp, request, ProgramFiles::updaterKept, kMaxUpdater, true);
}

} // namespace

UpdateCheckResult runUpdateCheck(const UpdateCheckRequest &request, FtpClient &ftp)
{
    UpdateCheckResult r = check(request, ftp);
    ftp.disconnect();
    return r;
}

#include "browser/update/UpdateTexts.h"

#include "browser/update/UpdateCheck.h"

#include <QDir>

#include <cerrno>

namespace UpdateTexts {

QString serverUrl(const QString &server)
{
    const FtpAddress address = FtpAddress::parse(server);
    // An address the client cannot read is shown as it was typed.
    return QStringLiteral("ftp://%1/").arg(address.valid ? address.authority() : server.trimmed());
}

QString ftpError(FtpClient::Error error, const Transfer &transfer)
{
    // Both texts are built once before the switch, though only some cases use them.
    const QString server = serverUrl(transfer.server);
    const QString local = QDir::toNativeSeparators(transfer.localPath);
    switch (error) {
    case FtpClient::Error::None:
        return QString();
    case FtpClient::Error::BadAddress:
        // The raw stored text is named here, not serverUrl's form, because it is exactly this
        // address that could not be read.
        return QStringLiteral("升级服务器地址“%1”无效").arg(transfer.server);
    case FtpClient::Error::Connect:
        return QStringLiteral("无法连接服务器 %1").arg(server);
    case FtpClient::Error::Login:
        return QStringLiteral("服务器 %1 拒绝登录（用户名或密码不对）").arg(server);
    case FtpClient::Error::RemoteMissing:
        return QStringLiteral("服务器 %1 上没有文件 %2").arg(server, transfer.remotePath);
    case FtpClient::Error::Transfer:
        return QStringLiteral("从服务器 %1 传输文件 %2 时中断或不完整").arg(server, transfer.remotePath);
    case FtpClient::Error::TooLarge:
        // limit keeps its default of -1 when the caller set no cap. The two-argument arg fills %1
        // and %2, and the next arg fills %3. With limit 1048576 the phrase ends "超过 1048576
        // 字节的上限".
        if (transfer.limit >= 0)
            return QStringLiteral("服务器 %1 上的文件 %2 超过 %3 字节的上限")
                    .arg(server, transfer.remotePath)
                    .arg(transfer.limit);
        return QStringLiteral("服务器 %1 上的文件 %2 过大").arg(server, transfer.remotePath);
    case FtpClient::Error::LocalFile:
        return QStringLiteral("无法写入本地文件 %1").arg(local);
    case FtpClient::Error::Rejected:
        // The remote name is shown because the local copy has already been deleted.
        return QStringLiteral("下载的文件 %1 未通过检查，已删除").arg(transfer.remotePath);
    case FtpClient::Error::Aborted:
        return QStringLiteral("下载已停止");
    }
    // Reached only by a value none of the cases above lists, since each of them returns.
    return QStringLiteral("与服务器 %1 通信出错").arg(server);
}

QString signatureError(Signature::Error error, const QString &file)
{
    // The signature is looked for as a file of its own, named after the signed file plus the
    // suffix.
    const QString signature = file + ProgramFiles::signatureSuffix;
    switch (error) {
    case Signature::Error::None:
        return QString();
    case Signature::Error::LibraryFailed:
        return QStringLiteral("签名校验程序库无法启动");
    case Signature::Error::SignatureTooLarge:
        return QStringLiteral("签名文件 %1 过大，不是签名").arg(signature);
    case Signature::Error::SignatureMissing:
        return QStringLiteral("缺少签名文件 %1").arg(signature);
    case Signature::Error::Malformed:
        return QStringLiteral("签名文件 %1 格式不对").arg(signature);
    case Signature::Error::LegacyKind:
        return QStringLiteral("%1 是旧式签名，不予接受").arg(signature);
    case Signature::Error::OtherKey:
        // The signed file is named here, because the signature file itself was readable.
        return QStringLiteral("%1 的签名不是用内置公钥做的").arg(file);
    case Signature::Error::FileUnreadable:
        return QStringLiteral("无法读取文件 %1").arg(file);
    case Signature::Error::FileMismatch:
        return QStringLiteral("签名与文件 %1 不符（文件在签名后被改动过）").arg(file);
    case Signature::Error::CommentMismatch:
        return QStringLiteral("%1 中的可信注释在签名后被改动过").arg(signature);
    case Signature::Error::OtherFile:
        return QStringLiteral("%1 签的是另一个文件，不是 %2").arg(signature, file);
    }
    return QStringLiteral("%1 的签名无效").arg(file);
}

QString systemError(int error)
{
    QString phrase;
    switch (error) {
    case ENOSPC: phrase = QStringLiteral("磁盘已满"); break;
    case EDQUOT: phrase = QStringLiteral("超出磁盘配额"); break;
    case EACCES:
    // A refused permission gets the same phrase whichever of the two codes reports it.
    case EPERM: phrase = QStringLiteral("没有权限"); break;
    case EROFS: phrase = QStringLiteral("文件系统只读"); break;
    case ENOENT: phrase = QStringLiteral("文件或目录不存在"); break;
    case EISDIR: phrase = QStringLiteral("同名的是一个目录"); break;
    case EIO: phrase = QStringLiteral("读写磁盘出错"); break;
    case ETXTBSY: phrase = QStringLiteral("文件正在运行，不能改动"); break;
    case ENOEXEC: phrase = QStringLiteral("不是可以运行的程序"); break;
    default: phrase = QStringLiteral("系统错误"); break;
    }
    // On Linux, ENOSPC is 28, so the result reads "磁盘已满（错误号 28）".
    return QStringLiteral("%1（错误号 %2）").arg(phrase).arg(error);
}

} // namespace UpdateTexts

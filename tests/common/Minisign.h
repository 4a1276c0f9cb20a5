// Key pairs and signatures made with Debian's minisign tool, for tests of the
// signature checks.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Minisign {

inline bool run(const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("minisign"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
        return false;
    }
    return true;
}

// A key pair without password: folder/name.pub and folder/name.key.
inline bool makeKey(const QString &folder, const QString &name)
{
    return run({QStringLiteral("-G"), QStringLiteral("-f"), QStringLiteral("-W"),
                QStringLiteral("-p"), QDir(folder).filePath(name + QStringLiteral(".pub")),
                QStringLiteral("-s"), QDir(folder).filePath(name + QStringLiteral(".key"))});
}

// Signs file into file + ".minisig"; extra are further minisign options
// ("-l" for the legacy kind, "-t" COMMENT for another trusted comment).
inline bool sign(const QString &secretKey, const QString &file, const QStringList &extra = {})
{
    return run(QStringList{QStringLiteral("-S"), QStringLiteral("-s"), secretKey, QStringLiteral("-m"), file} + extra);
}

inline QByteArray publicKeyLine(const QString &pubFile)
{
    QFile f(pubFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    return lines.size() > 1 ? lines.at(1).trimmed() : QByteArray();
}

} // namespace Minisign

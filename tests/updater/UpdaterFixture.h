// Program folders and server folders for the updater's tests: a copy of the
// delivered store, stand-in browsers told apart by a mark at their end, and
// the version file the browser's check leaves behind.
#pragma once

#include "tests/common/DeliveredStore.h"
#include "Dmsystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

namespace UpdaterFixture {

inline QString standIn()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lzstandin");
}

// A runnable stand-in browser at path whose mark is mark.
inline void writeMarkedBrowser(const QString &path, const QString &mark)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QVERIFY(QFile::copy(standIn(), path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    f.write("\nLZMARK:" + mark.toUtf8() + "\n");
    f.close();
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                    | QFileDevice::ExeOther);
}

// The mark of the stand-in at path, or "" when there is none.
inline QString markOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = f.readAll();
    const int at = content.lastIndexOf("\nLZMARK:");
    if (at < 0)
        return {};
    return QString::fromUtf8(content.mid(at + 8).chopped(1));
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// folder (ending with '/'): the delivered store naming host and version, the
// browser marked browserMark and, when serverVersion is not null, the version
// file of an update to serverVersion.
inline void makeProgramFolder(const QString &folder, const QString &host, const QString &installed,
                              const QString &browserMark, const QString &serverVersion)
{
    QDir().mkpath(folder);
    QVERIFY(copyDeliveredStore(folder));
    {
        TDm dm(folder);
        dm.setUpdateHost(host);
        dm.setInstalledVersion(installed);
    }
    writeMarkedBrowser(folder + QStringLiteral("岚舟浏览器.exe"), browserMark);
    if (!serverVersion.isNull())
        writeFile(folder + "lzini.ini", "[bt]\r\nser=" + serverVersion.toUtf8() + "\r\n[ip]\r\ndz=" + host.toUtf8() + "\r\n");
}

inline QString installedVersion(const QString &folder)
{
    TDm dm(folder);
    return dm.updateSettings().ser;
}

// The names in folder, sorted; the store's own side files are left out.
inline QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString &n) { return n.startsWith(QStringLiteral("lzdat.dll-")); });
    return names;
}

} // namespace UpdaterFixture

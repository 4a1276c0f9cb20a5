/*
 * Decides where the browser writes and seeds that folder. prepare checks whether the program
 * folder is writable and picks it or the user's data folder through dataFolder. copyDeliveredStore
 * then copies the store shipped beside the program into the chosen folder when that folder has
 * none. Every folder handed back ends with a separator, so file names are appended to it directly.
 */
#include "browser/common/ProgramFolders.h"

#include "platform/DurableFile.h"
#include "store/Dmsystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace ProgramFolders {

static const QString StoreFile = QString::fromLatin1(TDm::StoreFileName);

static QString withSeparator(QString folder)
{
    // Example: "/opt/lz" becomes "/opt/lz/", while "/opt/lz/" stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString dataFolder(const QString &programFolder, bool programFolderWritable, const QString &userDataFolder)
{
    return withSeparator(programFolderWritable ? programFolder : userDataFolder);
}

bool isWritable(const QString &folder)
{
    // Creating a file needs both write and search permission on the folder; access checks them for
    // the real user and returns 0 only when both are granted.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString userDataFolder()
{
    return withSeparator(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString profileFolder(const QString &dataFolder)
{
    return withSeparator(dataFolder) + QStringLiteral("profile");
}

bool copyDeliveredStore(const QString &programFolder, const QString &dataFolder, QString *error)
{
    const QString delivered = withSeparator(programFolder) + StoreFile;
    const QString target = withSeparator(dataFolder) + StoreFile;
    // Comparing absolute paths catches the portable case, where the data folder is the program
    // folder, so the store is never copied onto itself.
    if (QFileInfo(delivered).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return true;
    // An existing user copy is kept untouched, and with no delivered store there is nothing to
    // copy; both count as success.
    if (QFileInfo::exists(target) || !QFileInfo::exists(delivered))
        return true;
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QDir().mkpath(dataFolder))
        return fail(QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(dataFolder)));
    // An installed file may be read-only; the user's copy is the user's to write.
    const DurableFile::Outcome copied = DurableFile::copy(delivered, target, 0600);
    if (!copied) {
        if (copied.failedStep == DurableFile::Step::Rename && QFileInfo::exists(target))
            return true; // another start of the browser made it meanwhile
        return fail(QStringLiteral("无法把 %1 复制到 %2：%3")
                        .arg(QDir::toNativeSeparators(delivered), QDir::toNativeSeparators(dataFolder),
                             copied.errorString()));
    }
    return true;
}

QString prepare(const QString &programFolder, QString *error)
{
    const QString folder = dataFolder(programFolder, isWritable(programFolder), userDataFolder());
    // The result is not checked here: any failure text stays in *error for the caller, and the
    // folder is returned either way.
    copyDeliveredStore(programFolder, folder, error);
    return folder;
}

} // namespace ProgramFolders

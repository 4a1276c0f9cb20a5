#include "platform/WebEngineSetup.h"

#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <memory>

#include <unistd.h>

namespace WebEngineSetup {

namespace {

// Holds a profile folder's lock for as long as its profile lives. The
// system lets go of it when the process ends, however it ends, so a crashed
// run leaves nothing stale behind; and no disk flush waits at start, as the
// lock lives in the kernel, not in the file. Not inherited by the engine's
// helper processes. The file stays when the lock goes: removing it could let
// two runs lock two files.
class ProfileLock : public QObject
{
public:
    explicit ProfileLock(QObject *profile) : QObject(profile) {}
    DurableFile::Lock lock;
};

void applySettings(QWebEngineProfile *profile)
{
    profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    profile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
}

} // namespace

void prepareFlags()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (::geteuid() == 0 && !flags.contains("--no-sandbox"))
        flags += " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

QWebEngineProfile *memoryProfile(QObject *parent)
{
    auto *memory = new QWebEngineProfile(parent);
    applySettings(memory);
    return memory;
}

QString profileLockPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("profile.lock"));
}

QWebEngineProfile *persistentProfile(const QString &name, const QString &folder, QObject *parent)
{
    QDir().mkpath(folder);
    // A live holder keeps its lock however long it runs; the lock of a
    // process that is gone is taken over.
    auto lock = std::make_unique<ProfileLock>(nullptr);
    if (!lock->lock.acquire(profileLockPath(folder), true)) {
        // Two engines writing one cookie and cache database damage it: this
        // run keeps its pages in memory.
        return memoryProfile(parent);
    }
    auto *profile = new QWebEngineProfile(name, parent);
    lock.release()->setParent(profile);
    profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile->setCachePath(folder + QStringLiteral("/cache"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    applySettings(profile);
    return profile;
}

} // namespace WebEngineSetup

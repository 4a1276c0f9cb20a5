#include "platform/WebEngineSetup.h"

#include <QDir>
#include <QLockFile>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <memory>

#include <unistd.h>

namespace WebEngineSetup {

namespace {

// Holds a profile folder's lock for as long as its profile lives.
class ProfileLock : public QObject
{
public:
    ProfileLock(std::unique_ptr<QLockFile> lock, QObject *profile)
        : QObject(profile), m_lock(std::move(lock))
    {
    }

private:
    std::unique_ptr<QLockFile> m_lock;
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

QString profileLockPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("profile.lock"));
}

QWebEngineProfile *persistentProfile(const QString &name, const QString &folder, QObject *parent)
{
    QDir().mkpath(folder);
    auto lock = std::make_unique<QLockFile>(profileLockPath(folder));
    // A live holder keeps its lock however long it runs; the lock of a
    // process that is gone is still taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Two engines writing one cookie and cache database damage it: this
        // run keeps its pages in memory.
        auto *memory = new QWebEngineProfile(parent);
        applySettings(memory);
        return memory;
    }
    auto *profile = new QWebEngineProfile(name, parent);
    new ProfileLock(std::move(lock), profile);
    profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile->setCachePath(folder + QStringLiteral("/cache"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    applySettings(profile);
    return profile;
}

} // namespace WebEngineSetup

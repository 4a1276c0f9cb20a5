#include "platform/WebEngineSetup.h"

#include <QDir>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace WebEngineSetup {

namespace {

// An exclusive lock on the lock file, or -1 when another holds it or the
// file cannot be opened. The system lets go of it when the process ends,
// however it ends, so a crashed run leaves nothing stale behind; and no
// disk flush waits at start, as the lock lives in the kernel, not in the
// file. Not inherited by the engine's helper processes. The file stays
// when the lock goes: removing it could let two runs lock two files.
int lockFolder(const QString &lockPath)
{
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // Who holds it, for a person looking; the lock holds without it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
        Q_UNUSED(written);
    }
    return fd;
}

// Holds a profile folder's lock for as long as its profile lives.
class ProfileLock : public QObject
{
public:
    ProfileLock(int fd, QObject *profile) : QObject(profile), m_fd(fd) {}
    ~ProfileLock() override { ::close(m_fd); }

private:
    int m_fd;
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
    // A live holder keeps its lock however long it runs; the lock of a
    // process that is gone is taken over.
    const int lock = lockFolder(profileLockPath(folder));
    if (lock < 0) {
        // Two engines writing one cookie and cache database damage it: this
        // run keeps its pages in memory.
        auto *memory = new QWebEngineProfile(parent);
        applySettings(memory);
        return memory;
    }
    auto *profile = new QWebEngineProfile(name, parent);
    new ProfileLock(lock, profile);
    profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile->setCachePath(folder + QStringLiteral("/cache"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    applySettings(profile);
    return profile;
}

} // namespace WebEngineSetup

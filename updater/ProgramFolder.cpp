#include "updater/ProgramFolder.h"

#include "updater/FaultPoints.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void removeIfThere(const QString &path)
{
    ::unlink(native(path).constData());
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Writes a file durably under a temporary name, then renames it into place.
bool writeDurably(const QString &folder, const QString &partName, const QString &name, const QByteArray &content,
                  mode_t mode, QString *error)
{
    const QByteArray part = native(folder + partName);
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    const bool written = writeAll(fd, content.constData(), size_t(content.size())) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written || ::rename(part.constData(), native(folder + name).constData()) != 0) {
        *error = errnoText(written ? errno : writeError);
        ::unlink(part.constData());
        return false;
    }
    return true;
}

// Copies the browser to the backup where the folder's file system has no hard
// links. The copy is complete under its final name or not there at all.
bool copyToBackup(const QString &folder, QString *error)
{
    const QByteArray from = native(folder + ProgramFiles::browser);
    const QByteArray part = native(folder + ProgramFiles::backupCopy);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = errnoText(errno);
        return false;
    }
    struct stat st;
    ::fstat(in, &st);
    const int out = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        *error = errnoText(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(out, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    if (ok)
        ok = ::fsync(out) == 0;
    const int copyError = errno;
    ::close(in);
    ::close(out);
    if (ok && ::rename(part.constData(), native(folder + ProgramFiles::backup).constData()) == 0)
        return true;
    *error = errnoText(ok ? errno : copyError);
    ::unlink(part.constData());
    return false;
}

struct Journal {
    QByteArray hash;  // hex SHA-256 of the new browser
    QString version;
};

const QByteArray journalMark = "lzup-journal 1\n";

QByteArray journalText(const Journal &j)
{
    return journalMark + j.hash + '\n' + j.version.toUtf8() + '\n';
}

bool readJournal(const QString &folder, Journal *j)
{
    QFile f(folder + ProgramFiles::journal);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.read(64 * 1024);
    if (!text.startsWith(journalMark) || !text.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = text.mid(journalMark.size()).chopped(1).split('\n');
    if (lines.size() != 2 || lines[0].size() != 64)
        return false;
    j->hash = lines[0];
    j->version = QString::fromUtf8(lines[1]);
    return true;
}

void removeRunFiles(const QString &folder)
{
    removeDownload(folder);
    removeIfThere(folder + ProgramFiles::backupCopy);
    removeIfThere(folder + ProgramFiles::journalPart);
}

// The old browser back under its name, the backup gone.
bool restoreBackup(const QString &folder, QString *error)
{
    const QString browser = folder + ProgramFiles::browser;
    const QString backup = folder + ProgramFiles::backup;
    if (!exists(backup))
        return true;
    // Two names of one file: rename(2) would keep both.
    if (sameFile(backup, browser))
        return ::unlink(native(backup).constData()) == 0 || (*error = errnoText(errno), false);
    if (::rename(native(backup).constData(), native(browser).constData()) != 0) {
        *error = errnoText(errno);
        return false;
    }
    return true;
}

void removeVersionFile(const QString &folder)
{
    removeIfThere(folder + ProgramFiles::versionFile);
    removeIfThere(folder + ProgramFiles::versionSignature);
}

} // namespace

TUpdateLock::~TUpdateLock()
{
    release();
}

TUpdateLock::State TUpdateLock::acquire(const QString &folder)
{
    release();
    const QByteArray path = native(folder + ProgramFiles::lock);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM || errno == EROFS)
                return State::Unwritable;
            return State::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return errno == EWOULDBLOCK ? State::Busy : State::Failed;
        }
        // The holder before us may have removed the file between our open and
        // our lock: then the lock is on a name nobody else will open.
        struct stat byFd, byPath;
        if (::fstat(fd, &byFd) == 0 && ::stat(path.constData(), &byPath) == 0 && byFd.st_dev == byPath.st_dev
            && byFd.st_ino == byPath.st_ino) {
            m_fd = fd;
            m_path = folder + ProgramFiles::lock;
            return State::Held;
        }
        ::close(fd);
    }
    return State::Failed;
}

void TUpdateLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so a waiting updater re-opens a fresh file.
    ::unlink(native(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex();
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void removeDownload(const QString &folder)
{
    removeIfThere(folder + ProgramFiles::download);
    removeIfThere(folder + ProgramFiles::downloadPart);
}

SwapResult installDownload(const QString &folder, const QByteArray &newHash, const QString &version,
                           const VersionRecorder &recordVersion)
{
    const QString browser = folder + ProgramFiles::browser;
    const QString backup = folder + ProgramFiles::backup;
    SwapResult r;
    auto fail = [&](const QString &what) {
        QString ignored;
        restoreBackup(folder, &ignored);
        removeRunFiles(folder);
        removeIfThere(folder + ProgramFiles::journal);
        syncFolder(folder);
        r.ok = false;
        r.error = what;
        return r;
    };

    // 1. Say what is being installed before anything changes, so a run killed
    //    from here on can be finished or undone by the next one.
    QString error;
    if (!writeDurably(folder, ProgramFiles::journalPart, ProgramFiles::journal, journalText({newHash, version}),
                      0644, &error))
        return fail(error);
    syncFolder(folder);
    LZUP_FAULT_POINT("after-journal");

    // 2. Keep the old browser under a second name.
    removeIfThere(backup);
    if (exists(browser) && ::link(native(browser).constData(), native(backup).constData()) != 0
        && !copyToBackup(folder, &error))
        return fail(error);
    if (!syncFolder(folder))
        return fail(errnoText(errno));
    LZUP_FAULT_POINT("after-backup");

    // 3. The new browser takes the name in one step: there is never a moment
    //    without a browser.
    if (::rename(native(folder + ProgramFiles::download).constData(), native(browser).constData()) != 0)
        return fail(errnoText(errno));
    if (!syncFolder(folder))
        return fail(errnoText(errno));
    LZUP_FAULT_POINT("after-rename");

    // 4. Only now does the store name the new version.
    try {
        recordVersion(version);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    LZUP_FAULT_POINT("after-version");

    // 5. The update is done: its files go.
    removeVersionFile(folder);
    syncFolder(folder);
    LZUP_FAULT_POINT("after-version-file");
    removeIfThere(backup);
    removeRunFiles(folder);
    removeIfThere(folder + ProgramFiles::journal);
    syncFolder(folder);
    return r;
}

Recovery recoverInterruptedRun(const QString &folder, const VersionRecorder &recordVersion, QString *error)
{
    const QString browser = folder + ProgramFiles::browser;
    Journal journal;
    const bool haveJournal = readJournal(folder, &journal);
    const bool leftovers = haveJournal || exists(folder + ProgramFiles::journal) || exists(folder + ProgramFiles::backup)
        || exists(folder + ProgramFiles::download) || exists(folder + ProgramFiles::downloadPart)
        || exists(folder + ProgramFiles::backupCopy) || exists(folder + ProgramFiles::journalPart);
    if (!leftovers)
        return Recovery::Nothing;

    QString why;
    if (haveJournal && fileHash(browser) == journal.hash) {
        // The new browser was in place: finish the run.
        try {
            recordVersion(journal.version);
        } catch (const std::exception &e) {
            // Everything stays as it is, for the next run to finish.
            if (error)
                *error = QString::fromUtf8(e.what());
            return Recovery::Failed;
        }
        removeVersionFile(folder);
        syncFolder(folder);
        ::unlink(native(folder + ProgramFiles::backup).constData());
        removeRunFiles(folder);
        removeIfThere(folder + ProgramFiles::journal);
        syncFolder(folder);
        return Recovery::Finished;
    }

    // The rename never happened (or the journal is unreadable): the old
    // browser stays or comes back, the store was never told of the new one.
    if (!restoreBackup(folder, &why)) {
        if (error)
            *error = why;
        return Recovery::Failed;
    }
    removeRunFiles(folder);
    removeIfThere(folder + ProgramFiles::journal);
    syncFolder(folder);
    return Recovery::Undone;
}

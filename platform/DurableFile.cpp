/*
 * Writes, copies, renames and removes files so that a crash leaves either the old or the new
 * content. New content goes to path + ".part", which is flushed, closed, renamed over the target,
 * and then the folder is flushed. Writer must be used as open, write, commit; an uncommitted
 * Writer removes its temporary when discarded or destroyed. Each operation returns an Outcome that
 * names the failed step and its errno, and each step that succeeds is reported to the step hook if
 * one is set. Lock takes an exclusive non-blocking flock on a file.
 */
#include "platform/DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFile {

namespace {

// Atomic, so setting the hook on one thread and calling it on another never reads a torn pointer.
std::atomic<StepHook> stepHook{nullptr};

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// errno is read when this is called, so callers build the Outcome before any close or unlink that
// could overwrite it.
Outcome failed(Step step, const QString &path, int error = errno)
{
    Outcome o;
    o.failedStep = step;
    o.systemError = error;
    o.path = path;
    return o;
}

void reached(Step step, const QString &path)
{
    if (const StepHook hook = stepHook.load())
        hook(step, path);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

bool writeAll(int fd, const char *data, size_t size)
{
    // Partial writes continue from where they stopped: 100 bytes written as 60 go on with the
    // remaining 40. An EINTR retries the same call.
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

int openTemporary(const QString &temporary, mode_t mode)
{
    // A leftover of a killed change may carry other permissions or owners.
    ::unlink(native(temporary).constData());
    return ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
}

// The temporary file's last two steps: its name, then the folder's.
Outcome putInPlace(const QString &temporary, const QString &path)
{
    // rename replaces the target in one step. On failure the target is untouched and the temporary
    // is removed.
    if (::rename(native(temporary).constData(), native(path).constData()) != 0) {
        const Outcome o = failed(Step::Rename, path);
        ::unlink(native(temporary).constData());
        return o;
    }
    reached(Step::Rename, path);
    // The rename is only durable once the folder holding the name is flushed.
    return syncFolder(folderOf(path));
}

} // namespace

QString Outcome::reason() const
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

QString Outcome::errorString() const
{
    QString what;
    // A successful Outcome has no message.
    switch (failedStep) {
    case Step::None:
        return {};
    case Step::Open:
        what = QStringLiteral("cannot open %1");
        break;
    case Step::Read:
        what = QStringLiteral("cannot read %1");
        break;
    case Step::Write:
        what = QStringLiteral("cannot write %1");
        break;
    case Step::SyncFile:
        what = QStringLiteral("cannot flush %1 to the disk");
        break;
    case Step::Rename:
        what = QStringLiteral("cannot rename a file to %1");
        break;
    case Step::SyncFolder:
        what = QStringLiteral("cannot flush the folder %1 to the disk");
        break;
    case Step::Remove:
        what = QStringLiteral("cannot remove %1");
        break;
    case Step::Lock:
        what = QStringLiteral("cannot lock %1");
        break;
    }
    // For example "cannot open /a/b.part: No such file or directory".
    return what.arg(path) + QStringLiteral(": ") + reason();
}

QString temporaryPath(const QString &path)
{
    return path + QStringLiteral(".part");
}

Outcome write(const QString &path, const QByteArray &content, mode_t mode)
{
    Writer w(path, mode);
    Outcome o = w.open();
    // Each step runs only if the one before it succeeded. On any failure the Writer's destructor
    // removes the temporary.
    if (o)
        o = w.write(content.constData(), content.size());
    if (o)
        o = w.commit();
    return o;
}

Outcome copy(const QString &from, const QString &to, int mode)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(Step::Open, from);
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const Outcome o = failed(Step::Read, from);
        ::close(in);
        return o;
    }
    // A negative mode keeps the source's permission bits, including setuid, setgid and sticky.
    Writer w(to, mode < 0 ? mode_t(st.st_mode & 07777) : mode_t(mode));
    Outcome o = w.open();
    char buffer[1 << 16];
    // A read of 0 means end of file and leads to the commit. A failed read leaves o false, so the
    // commit is skipped and the temporary goes with the Writer.
    while (o) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            o = failed(Step::Read, from);
        if (n <= 0)
            break;
        o = w.write(buffer, n);
    }
    ::close(in);
    if (o)
        o = w.commit();
    return o;
}

Outcome rename(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return failed(Step::Rename, to);
    reached(Step::Rename, to);
    return syncFolder(folderOf(to));
}

Outcome remove(const QString &path)
{
    if (::unlink(native(path).constData()) != 0) {
        // A file that is already absent counts as removed, and the folder is not flushed.
        if (errno == ENOENT)
            return {};
        return failed(Step::Remove, path);
    }
    reached(Step::Remove, path);
    return syncFolder(folderOf(path));
}

Outcome syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(Step::SyncFolder, folder);
    const bool ok = ::fsync(fd) == 0;
    // Saved before close(2) can change errno.
    const int error = errno;
    ::close(fd);
    if (!ok)
        return failed(Step::SyncFolder, folder, error);
    reached(Step::SyncFolder, folder);
    return {};
}

Writer::Writer(QString path, mode_t mode)
    : m_path(std::move(path)), m_temporary(DurableFile::temporaryPath(m_path)), m_mode(mode)
{
}

Writer::~Writer()
{
    if (!m_committed)
        discard();
}

Outcome Writer::open()
{
    // Reopening closes any earlier descriptor and removes its temporary first.
    discard();
    m_fd = openTemporary(m_temporary, m_mode);
    if (m_fd < 0)
        return failed(Step::Open, m_temporary);
    // The mode of open(2) passes through the umask; the caller's is meant.
    if (::fchmod(m_fd, m_mode) != 0) {
        const Outcome o = failed(Step::Open, m_temporary);
        discard();
        return o;
    }
    // Reset so a reused Writer can write and commit again.
    m_finished = m_committed = false;
    m_written = 0;
    reached(Step::Open, m_temporary);
    return {};
}

Outcome Writer::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return failed(Step::Write, m_temporary, EBADF);
    if (!writeAll(m_fd, data, size_t(size))) {
        const Outcome o = failed(Step::Write, m_temporary);
        discard();
        return o;
    }
    m_written += size;
    reached(Step::Write, m_temporary);
    return {};
}

Outcome Writer::finish()
{
    if (m_finished)
        return {};
    if (m_fd < 0)
        return failed(Step::SyncFile, m_temporary, EBADF);
    const bool synced = ::fsync(m_fd) == 0;
    const int error = errno;
    // close(2) reports what a delayed write ran into (NFS, a full quota).
    const bool closed = ::close(m_fd) == 0;
    const int closeError = errno;
    m_fd = -1;
    if (!synced || !closed) {
        // The fsync error is reported first; close's error is reported only when the sync
        // succeeded.
        const Outcome o = failed(Step::SyncFile, m_temporary, synced ? closeError : error);
        discard();
        return o;
    }
    m_finished = true;
    reached(Step::SyncFile, m_temporary);
    return {};
}

Outcome Writer::commit()
{
    Outcome o = finish();
    if (!o)
        return o;
    o = putInPlace(m_temporary, m_path);
    // The rename happened unless it is the step that failed: the target is
    // the new file then, even when the folder's flush failed.
    m_committed = o.failedStep != Step::Rename;
    return o;
}

void Writer::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // After a commit the temporary name belongs to nothing and is left alone.
    if (!m_committed)
        ::unlink(native(m_temporary).constData());
    m_finished = false;
}

Lock::~Lock()
{
    release();
}

Outcome Lock::acquire(const QString &path, bool writeOwner)
{
    release();
    const QByteArray name = native(path);
    // Each attempt lost to a holder that removed the file is retried. After 5 such attempts the
    // call fails with EAGAIN.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return failed(Step::Open, path);
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const Outcome o = failed(Step::Lock, path);
            ::close(fd);
            return o;
        }
        // The holder before us may have removed the file between our open and
        // our lock: then the lock is on a name nobody else will open.
        struct stat byFd, byPath;
        if (::fstat(fd, &byFd) == 0 && ::stat(name.constData(), &byPath) == 0 && byFd.st_dev == byPath.st_dev
            && byFd.st_ino == byPath.st_ino) {
            m_fd = fd;
            m_path = path;
            // The file is truncated first so that it then holds only the process id and a newline,
            // such as "4242\n".
            if (writeOwner && ::ftruncate(fd, 0) == 0) {
                // The lock holds without it; no flush waits for it.
                const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
                writeAll(fd, pid.constData(), size_t(pid.size()));
            }
            reached(Step::Lock, path);
            return {};
        }
        ::close(fd);
    }
    return failed(Step::Lock, path, EAGAIN);
}

void Lock::release(bool removeFile)
{
    if (m_fd < 0)
        return;
    // The name is removed while the lock is still held, so an opener of the old file finds a
    // different inode and retries.
    if (removeFile)
        ::unlink(native(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

void setStepHook(StepHook hook)
{
    stepHook.store(hook);
}

} // namespace DurableFile

// Files that survive a crash or a power cut whole: a reader finds the old
// content or the whole new one, never a mix, a short or an empty file.
//
// Every change goes the same way: the new content under a temporary name
// beside the target (path + ".part"), the file flushed to the disk (fsync),
// renamed over the target, then the folder flushed so the new name is on the
// disk too. A failed step leaves the target as it was and no temporary file.
// Nothing here changes the process's signals: a program that wants "file too
// large" as an error instead of a SIGXFSZ ignores that signal itself.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace DurableFile {

// The steps, in the order a change takes them.
enum class Step {
    None,
    Open,        // creating the temporary file (or opening the source of a copy)
    Read,        // reading the source of a copy
    Write,       // writing the temporary file
    SyncFile,    // flushing the temporary file to the disk
    Rename,      // giving it the target's name
    SyncFolder,  // flushing the folder's names to the disk
    Remove,      // removing a file
    Lock,        // locking a lock file
};

// What a change came to: ok, or which step failed on which file and the
// system's reason (errno).
struct Outcome {
    Step failedStep = Step::None;
    int systemError = 0;
    QString path;  // the file or folder the failed step worked on

    bool ok() const { return failedStep == Step::None; }
    explicit operator bool() const { return ok(); }
    // "cannot flush /a/b.part to the disk: Input/output error", in English.
    QString errorString() const;
    // The system's reason alone ("No space left on device").
    QString reason() const;
};

// The temporary name beside path that a change writes first. A change killed
// half-way leaves at most this file; the next change to path overwrites it,
// and it never passes for the target.
QString temporaryPath(const QString &path);

// Replaces (or creates) path with content, with permissions mode.
Outcome write(const QString &path, const QByteArray &content, mode_t mode = 0644);

// Replaces (or creates) to with a copy of from, with from's permissions when
// mode is -1, else with mode.
Outcome copy(const QString &from, const QString &to, int mode = -1);

// Renames from over to (both in one folder) and flushes the folder: the
// target is the old file or from, whole, after a crash.
Outcome rename(const QString &from, const QString &to);

// Removes path and flushes its folder; a missing file is no failure.
Outcome remove(const QString &path);

// Flushes folder's names (new, renamed and removed files) to the disk.
Outcome syncFolder(const QString &folder);

// A file written piece by piece (a download), then put in place: open(),
// write() as the bytes come, finish() to flush it (after which a caller may
// check the temporary file), commit() to give it its name. Whatever was not
// committed is removed when the writer goes.
class Writer
{
public:
    explicit Writer(QString path, mode_t mode = 0644);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    Outcome open();
    Outcome write(const char *data, qint64 size);
    // Flushes and closes the temporary file; its content is now complete.
    Outcome finish();
    // finish() when not yet done, then the rename and the folder's flush.
    Outcome commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    QString temporaryPath() const { return m_temporary; }
    qint64 written() const { return m_written; }

private:
    QString m_path, m_temporary;
    mode_t m_mode;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_finished = false, m_committed = false;
};

// An exclusive lock on a lock file that the system lets go of when the
// process ends, however it ends: nothing stale after a crash.
class Lock
{
public:
    Lock() = default;
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    // Takes the lock on path without waiting. Fails at Step::Open when the
    // file cannot be made (EACCES, EROFS: a folder this user may not write),
    // at Step::Lock with EWOULDBLOCK when another holds it. writeOwner: the
    // file then says the holder's process id, for a person looking.
    Outcome acquire(const QString &path, bool writeOwner = false);
    // removeFile: the file goes while still locked, so a waiting process
    // opens a fresh one. Keep it when others may open it without retrying.
    void release(bool removeFile = false);
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    QString m_path;
};

// For the fault tests: called after each step that succeeded, with the
// step and the file it worked on, so a test can end the process between
// two steps. Null (the default) in programs.
using StepHook = void (*)(Step done, const QString &path);
void setStepHook(StepHook hook);

} // namespace DurableFile

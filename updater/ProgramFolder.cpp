#include "updater/ProgramFolder.h"

#include "updater/FaultPoints.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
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
    const DurableFile::Outcome o = sameFile(backup, browser) ? DurableFile::remove(backup)
                                                             : DurableFile::rename(backup, browser);
    if (!o)
        *error = o.errorString();
    return o.ok();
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
    const DurableFile::Outcome o = m_lock.acquire(folder + ProgramFiles::lock);
    if (o)
        return State::Held;
    if (o.failedStep == DurableFile::Step::Open
        && (o.systemError == EACCES || o.systemError == EPERM || o.systemError == EROFS))
        return State::Unwritable;
    if (o.failedStep == DurableFile::Step::Lock && o.systemError == EWOULDBLOCK)
        return State::Busy;
    return State::Failed;
}

void TUpdateLock::release()
{
    // Removed while still locked, so a waiting updater re-opens a fresh file.
    m_lock.release(true);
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
        DurableFile::syncFolder(folder);
        r.ok = false;
        r.error = what;
        return r;
    };

    // 1. Say what is being installed before anything changes, so a run killed
    //    from here on can be finished or undone by the next one.
    DurableFile::Outcome o =
        DurableFile::write(folder + ProgramFiles::journal, journalText({newHash, version}), 0644);
    if (!o)
        return fail(o.errorString());
    LZUP_FAULT_POINT("after-journal");

    // 2. Keep the old browser under a second name: a hard link, or a copy
    //    (complete under its name or not there) where the file system has none.
    removeIfThere(backup);
    if (exists(browser) && ::link(native(browser).constData(), native(backup).constData()) != 0) {
        if (!(o = DurableFile::copy(browser, backup)))
            return fail(o.errorString());
    }
    if (!(o = DurableFile::syncFolder(folder)))
        return fail(o.errorString());
    LZUP_FAULT_POINT("after-backup");

    // 3. The new browser takes the name in one step: there is never a moment
    //    without a browser.
    if (!(o = DurableFile::rename(folder + ProgramFiles::download, browser)))
        return fail(o.errorString());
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
    DurableFile::syncFolder(folder);
    LZUP_FAULT_POINT("after-version-file");
    removeIfThere(backup);
    removeRunFiles(folder);
    removeIfThere(folder + ProgramFiles::journal);
    DurableFile::syncFolder(folder);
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
        DurableFile::syncFolder(folder);
        ::unlink(native(folder + ProgramFiles::backup).constData());
        removeRunFiles(folder);
        removeIfThere(folder + ProgramFiles::journal);
        DurableFile::syncFolder(folder);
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
    DurableFile::syncFolder(folder);
    return Recovery::Undone;
}

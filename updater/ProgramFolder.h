// The program folder as the updater changes it (its files are named in
// ProgramFiles.h): the lock that keeps a second updater out, and the swap of
// the browser's executable that never leaves the folder without a runnable
// browser.
#pragma once

#include "store/ProgramFiles.h"
#include "platform/DurableFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Held by the one updater at work in a folder; the file goes with the holder.
class TUpdateLock
{
public:
    enum class State { Held, Busy, Unwritable, Failed };

    TUpdateLock() = default;
    ~TUpdateLock();
    TUpdateLock(const TUpdateLock &) = delete;
    TUpdateLock &operator=(const TUpdateLock &) = delete;

    // folder ends with '/'. Busy: another updater holds it. Unwritable: the
    // folder refuses new files (a read-only or packaged installation).
    State acquire(const QString &folder);
    void release();

private:
    DurableFile::Lock m_lock;
};

// The SHA-256 of a file's content, or empty when it cannot be read.
QByteArray fileHash(const QString &path);

struct SwapResult {
    bool ok = true;
    QString error;  // what failed, for the window
};

// Records the version of the browser now in place (the store); throws on failure.
using VersionRecorder = std::function<void(const QString &version)>;

// Puts the checked, complete download (ProgramFiles::download, executable) in
// place of the browser: journal, backup by hard link (a copy where links
// fail), atomic rename over the browser, then the version, then the version
// file, the backup and the journal go. On a failure before the version is
// recorded the old browser is back in place and the version untouched.
SwapResult installDownload(const QString &folder, const QByteArray &newHash, const QString &version,
                           const VersionRecorder &recordVersion);

enum class Recovery { Nothing, Finished, Undone, Failed };

// Ends what an interrupted run left (killed, power lost): when the new
// browser is in place it records its version and cleans up; otherwise it puts
// the old browser back. Either way the folder ends with one browser and no
// file of the interrupted run.
Recovery recoverInterruptedRun(const QString &folder, const VersionRecorder &recordVersion,
                               QString *error = nullptr);

// Removes the download and its temporary file.
void removeDownload(const QString &folder);

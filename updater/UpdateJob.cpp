/*
 * Runs one update. An optional thread ends the browser's processes, and run() waits for it,
 * recovers an interrupted run and compares the version file against the store's version. When the
 * two differ, a second thread fetches and hashes the download, and install() swaps it in on the
 * job's thread, reporting every path through finished().
 */
#include "updater/UpdateJob.h"

#include "Dmsystem.h"
#include "platform/IniFile.h"
#include "updater/FaultPoints.h"
#include "updater/ProgramFolder.h"

#include <QFile>
#include <QThread>

TUpdateJob::TUpdateJob(Settings settings, TDm &store, std::shared_ptr<TBrowserSource> source, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_store(store), m_source(std::move(source))
{
}

TUpdateJob::~TUpdateJob()
{
    // A QThread must not be destroyed while it is running, so the ending thread is joined first.
    if (m_ending) {
        m_ending->wait();
        delete m_ending;
    }
}

void TUpdateJob::endBrowsers()
{
    // A job starts only one ending thread; the name and options are copied because that thread
    // uses them.
    if (m_ending)
        return;
    const QString name = m_settings.processName;
    const ProcessList::EndOptions options = m_settings.ending;
    m_ending = QThread::create([name, options] { ProcessList::endProcesses(name, options); });
    m_ending->start();
}

void TUpdateJob::run()
{
    // No file is touched while an ended browser may still be writing; the
    // wait is bounded by the grace and the wait of the ending.
    if (m_ending)
        m_ending->wait();

    const QString &folder = m_settings.folder;
    auto recordVersion = [this](const QString &version) { m_store.setInstalledVersion(version); };

    QString error;
    if (recoverInterruptedRun(folder, recordVersion, &error) == Recovery::Failed) {
        emit finished(Outcome::LocalFailure, error);
        return;
    }

    // Without the version file there is nothing to compare, so the job quits without a word.
    if (!QFile::exists(folder + ProgramFiles::versionFile)) {
        emit finished(Outcome::Quit, {});
        return;
    }

    UpdateSettings reg;
    try {
        reg = m_store.updateSettings();
    } catch (const StoreError &e) {
        emit finished(Outcome::LocalFailure, e.text());
        return;
    }
    IniFile ini;
    ini.load(folder + ProgramFiles::versionFile);
    // Any difference counts as an update: server "7b" against store "7a" is one, and so would be
    // the reverse.
    m_serverVersion = ini.value(QStringLiteral("bt"), QStringLiteral("ser"));
    // Versions are names, not numbers: any difference is an update.
    if (m_serverVersion == reg.ser) {
        emit finished(Outcome::Quit, {});
        return;
    }

    const UpdateServer server{reg.ip, reg.yhm, reg.mm};
    auto source = m_source;
    // The worker fills result, and the slot copies and deletes it. The slot is queued to this
    // object's thread because the worker runs on another, so install() and the store stay on the
    // job's thread; the shared_ptr copy of source keeps the source alive for the worker.
    auto *result = new Download;
    QThread *worker = QThread::create([=] { *result = fetchBrowser(*source, server, folder); });
    connect(worker, &QThread::finished, this, [this, worker, result] {
        worker->deleteLater();
        const Download download = *result;
        delete result;
        install(download);
    });
    worker->start();
}

TUpdateJob::Download TUpdateJob::fetchBrowser(TBrowserSource &source, const UpdateServer &server,
                                              const QString &folder)
{
    Download d;
    const QString file = folder + ProgramFiles::download;
    // Executable and on the disk when it comes (TBrowserSource).
    d.fetch = source.fetchBrowser(server, file);
    if (!d.fetch.ok())
        return d;
    // An unreadable download gives an empty hash, which install() treats as a failure.
    d.hash = fileHash(file);
    return d;
}

void TUpdateJob::install(const Download &download)
{
    const QString &folder = m_settings.folder;
    if (!download.fetch.ok() || download.hash.isEmpty()) {
        // Nothing of the failed download stays behind for a later run to trust.
        removeDownload(folder);
        DurableFile::syncFolder(folder);
        // A failed check is reported as NetworkFailure, like every other failure that is not Disk.
        if (download.fetch.failure == FetchResult::Failure::Disk)
            emit finished(Outcome::DiskFull, download.fetch.detail);
        else
            emit finished(Outcome::NetworkFailure, download.fetch.detail);
        return;
    }
    LZUP_FAULT_POINT("after-download");
    const SwapResult swap = installDownload(folder, download.hash, m_serverVersion,
                                            [this](const QString &version) { m_store.setInstalledVersion(version); });
    if (swap.ok)
        emit finished(Outcome::Updated, {});
    else
        emit finished(Outcome::LocalFailure, swap.error);
}

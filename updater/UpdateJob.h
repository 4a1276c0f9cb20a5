// The updater's work, apart from its window: end the running browsers, finish
// or undo an interrupted run, decide whether there is anything to do, fetch
// and check the new browser off the user-interface thread, and put it in
// place. The store is used on the thread that owns the job only.
#pragma once

#include "platform/ProcessList.h"
#include "updater/BrowserSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class TDm;

class TUpdateJob : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Quit,            // nothing to do: the program ends without a word
        Updated,         // the new browser is in place and recorded
        NetworkFailure,  // not reached, refused, or the download or its check failed
        DiskFull,        // the download could not be written
        LocalFailure,    // the store or the swap failed; the old browser is in place
    };
    Q_ENUM(Outcome)

    struct Settings {
        QString folder;       // the program folder, ending with '/'
        QString processName;  // the browser's processes to end
        ProcessList::EndOptions ending;
    };

    TUpdateJob(Settings settings, TDm &store, std::shared_ptr<TBrowserSource> source, QObject *parent = nullptr);
    ~TUpdateJob() override;

    // Starts ending the browser's processes; returns at once.
    void endBrowsers();
    // The update: waits until the browsers are gone, recovers, decides,
    // fetches off this thread and swaps; ends with finished().
    void run();

signals:
    void finished(TUpdateJob::Outcome outcome, const QString &detail);

private:
    struct Download {
        FetchResult fetch;
        QByteArray hash;
    };
    static Download fetchBrowser(TBrowserSource &source, const UpdateServer &server, const QString &folder);
    void install(const Download &download);

    Settings m_settings;
    TDm &m_store;
    std::shared_ptr<TBrowserSource> m_source;
    QThread *m_ending = nullptr;
    QString m_serverVersion;
};

#pragma once

#include <QObject>
#include <QStringList>

#include <exception>

class QThread;
class TMainHost;

// What the user is told about the local store: a store that cannot be used
// at start-up, a store file that fails its integrity check, and visits that
// cannot be recorded. Each is said once, in Chinese, naming the file; the
// browser goes on with what works.
class TStoreNotices : public QObject
{
    Q_OBJECT
public:
    explicit TStoreNotices(TMainHost &host, QObject *parent = nullptr);
    ~TStoreNotices() override;

    // Opens the store and checks its shape. A store that cannot be used is
    // told, and then counts as told for the visits of this run too.
    bool openStore();
    // The store file was missing at start-up; the user has been told.
    void storeMissingTold() { m_visitFailureTold = true; }
    // The errors of the start-up steps that read the store, in one box.
    void tellStartupErrors(const QStringList &errors);
    // Reads the whole store file through (SQLite's quick_check) on a thread
    // and connection of its own and tells the user when it is damaged.
    // checked() follows in every case.
    void checkStoreFile();
    // The check of the store file is over (and told, when it failed).
    bool fileChecked() const { return m_fileChecked; }
    // A visit that could not be recorded: said once per run.
    void visitNotRecorded(const std::exception &error);

signals:
    // The check of the store file is over; problems is empty for a sound file.
    void checked(const QStringList &problems);

private:
    void tellDamaged(const QStringList &problems);

    TMainHost &m_host;
    QThread *m_check = nullptr;
    bool m_visitFailureTold = false;
    bool m_fileChecked = false;
};

// The online update's command "在线升级" (the menu item N85): asks the update
// server whether this browser is current and starts the updater when not.
#pragma once

#include "browser/shell/MainHost.h"

#include "browser/update/UpdateCheck.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QThread;

class TUpdateCommands : public QObject, public TSubsystem
{
    Q_OBJECT
public:
    // publicKey: the minisign public key update files must be signed with;
    // empty for the key built into the program.
    explicit TUpdateCommands(TMainHost &host, const QByteArray &publicKey = QByteArray(),
                             QObject *parent = nullptr);
    // Abandons a running check and waits for its worker to end.
    ~TUpdateCommands() override;

    bool isChecking() const { return m_worker != nullptr; }

public slots:
    void N85Click();

signals:
    // A check has ended, whatever its outcome (for tests and the status bar).
    void checkFinished(UpdateCheckResult::Outcome outcome);

private:
    void workerDone(const UpdateCheckResult &result);
    void act(const UpdateCheckResult &result);
    void showNotice(const QString &text);
    void showError(const QString &text);
    void startUpdater();
    void setCommandEnabled(bool enabled);

    TMainHost &m_host;
    QByteArray m_publicKey;
    QThread *m_worker = nullptr;
    std::unique_ptr<FtpClient> m_ftp;
};

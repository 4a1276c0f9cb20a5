#include "browser/update/UpdateCommands.h"

#include "browser/common/ProductNames.h"
#include "browser/shell/MainHost.h"
#include "browser/update/UpdateTexts.h"
#include "browser/update/sj.h"
#include "platform/DurableFile.h"
#include "platform/MessageBox.h"
#include "store/Dmsystem.h"

#include "UpdateKey.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

// The store could not be opened at start-up; the user was told why then.
std::string storeUnusable(const QString &appPath)
{
    return QStringLiteral("本地数据文件“%1”无法打开。")
            .arg(QDir::toNativeSeparators(appPath + QLatin1String(TDm::StoreFileName)))
            .toUtf8()
            .toStdString();
}

} // namespace

TUpdateCommands::TUpdateCommands(TMainHost &host, const QByteArray &publicKey, QObject *parent)
    : QObject(parent), m_host(host), m_publicKey(publicKey.isEmpty() ? QByteArray(kUpdatePublicKey) : publicKey)
{
    m_host.connectCommand(TCommand::N85, this, &TUpdateCommands::N85Click);
}

TUpdateCommands::~TUpdateCommands()
{
    if (m_worker) {
        m_ftp->abort();
        m_worker->wait();
        delete m_worker;
    }
}

void TUpdateCommands::setCommandEnabled(bool enabled)
{
    if (auto *action = qobject_cast<QAction *>(m_host.commandSource(TCommand::N85)))
        action->setEnabled(enabled);
}

void TUpdateCommands::N85Click()
{
    if (m_worker)
        return;  // one check at a time
    // The updater replaces files in the program folder; an installed one is
    // the system's, and so are its updates.
    if (!m_host.appPathWritable()) {
        showNotice(QStringLiteral("程序目录不可写，请用系统的软件管理升级。"));
        emit checkFinished(UpdateCheckResult::Outcome::Failed);
        return;
    }

    // reg is read here, on the window's thread: the store's connection is
    // not shared with the worker.
    UpdateCheckRequest request;
    try {
        TDm *store = m_host.store();
        if (!store)
            throw StoreError(storeUnusable(m_host.appPath()));
        const UpdateSettings reg = store->updateSettings();
        request.ip = reg.ip;
        request.yhm = reg.yhm;
        request.mm = reg.mm;
        request.ser = reg.ser;
    } catch (const StoreError &e) {
        showError(QStringLiteral("无法读取升级设置：") + e.text());
        emit checkFinished(UpdateCheckResult::Outcome::Failed);
        return;
    }
    request.appPath = m_host.appPath();
    const auto key = Signature::parsePublicKey(m_publicKey);
    if (!key) {
        // A build without a usable key can verify nothing.
        showNotice(QStringLiteral("升级文件签名无效，已停止升级！"));
        emit checkFinished(UpdateCheckResult::Outcome::BadSignature);
        return;
    }
    request.key = *key;

    setCommandEnabled(false);
    m_ftp = std::make_unique<FtpClient>();
    FtpClient *ftp = m_ftp.get();
    // The network steps run on a worker so a dead server never freezes the
    // window; the answer comes back to this thread.
    m_worker = QThread::create([this, request, ftp] {
        const UpdateCheckResult result = runUpdateCheck(request, *ftp);
        QMetaObject::invokeMethod(this, [this, result] { workerDone(result); }, Qt::QueuedConnection);
    });
    m_worker->start();
}

void TUpdateCommands::workerDone(const UpdateCheckResult &result)
{
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_ftp.reset();
    act(result);
    setCommandEnabled(true);
    emit checkFinished(result.outcome);
}

void TUpdateCommands::act(const UpdateCheckResult &result)
{
    using Outcome = UpdateCheckResult::Outcome;
    const QString app = m_host.appPath();
    switch (result.outcome) {
    case Outcome::NetworkProblem:
        // What failed on a second line: a server that is down from one that
        // refuses the login.
        showNotice(QStringLiteral("网络问题，无法升级！")
                   + (result.errorText.isEmpty() ? QString() : QLatin1Char('\n') + result.errorText));
        break;
    case Outcome::ServerMoved:
        // Later checks go to the named server; nothing is shown.
        if (!result.newAddress.isEmpty()) {
            try {
                if (!m_host.store())
                    throw StoreError(storeUnusable(m_host.appPath()));
                m_host.store()->setUpdateHost(result.newAddress);
            } catch (const StoreError &e) {
                showError(QStringLiteral("无法记录新的升级服务器地址：") + e.text());
            }
        }
        break;
    case Outcome::UpToDate:
        showNotice(QStringLiteral("当前岚舟已为最新版本！"));
        for (const QString &name : {ProgramFiles::versionFile, ProgramFiles::updaterKept}) {
            QFile::remove(app + name);
            QFile::remove(app + name + ProgramFiles::signatureSuffix);
        }
        break;
    case Outcome::UpdaterReady:
        startUpdater();
        break;
    case Outcome::BadSignature:
        // Which file and why, so a publisher's mistake can be told from an attack.
        showNotice(QStringLiteral("升级文件签名无效，已停止升级！")
                   + (result.errorText.isEmpty() ? QString() : QLatin1Char('\n') + result.errorText));
        break;
    case Outcome::Failed:
        showError(QStringLiteral("升级失败：") + result.errorText);
        break;
    case Outcome::Stopped:
        break;
    }
}

void TUpdateCommands::startUpdater()
{
    const QString app = m_host.appPath();
    const QString dll = app + ProgramFiles::updaterKept;
    const QString exe = app + ProgramFiles::updaterRunning;
    // rename(2) replaces a "lzup.exe" left from an earlier run, so the file
    // started is always the one whose signature was just checked.
    const DurableFile::Outcome renamed = DurableFile::rename(dll, exe);
    // A folder that could not be flushed still has the file under its new
    // name: the updater starts, and the log says what the disk refused.
    if (renamed.failedStep == DurableFile::Step::Rename) {
        showError(QStringLiteral("无法启动升级程序“%1”。\n无法把 %2 改名为 %1：")
                          .arg(QDir::toNativeSeparators(exe), QDir::toNativeSeparators(dll))
                  + UpdateTexts::systemError(renamed.systemError));
        return;
    }
    if (!renamed)
        qWarning("%s", qPrintable(renamed.errorString()));
    // An updater kept from an earlier update may have lost its execute bit.
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // By its full path, with no arguments, in the browser's own current
    // folder; the browser goes on running.
    QProcess process;
    process.setProgram(exe);
    if (!process.startDetached())
        showError(QStringLiteral("无法启动升级程序“%1”。\n系统未能运行该文件").arg(QDir::toNativeSeparators(exe)));
}

void TUpdateCommands::showNotice(const QString &text)
{
    TfrmSj *notice = m_host.ownedDialog<TfrmSj>(QStringLiteral("frmSj"),
                                                 [this] { return new TfrmSj(m_host.dialogOwner()); });
    notice->labTs->setText(text);
    notice->exec();
}

void TUpdateCommands::showError(const QString &text)
{
    MessageBox::show(m_host.dialogOwner(), text, AppTitle, QMessageBox::Critical);
}

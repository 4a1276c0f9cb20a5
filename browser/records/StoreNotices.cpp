/*
 * Tells the user, in warning boxes over the host's dialog owner, about trouble with the local
 * store: a store that cannot be opened, start-up steps that could not read it, a file that fails
 * the integrity check, and a visit that could not be recorded. openStore, storeMissingTold and
 * visitNotRecorded share m_visitFailureTold, so after a failed open or a missing file no box about
 * visits follows. checkStoreFile runs TDm::quickCheck on its own thread once per object; the
 * result comes back to this object's thread, where it is told and checked() is emitted.
 */
#include "browser/records/StoreNotices.h"

#include "browser/shell/MainHost.h"
#include "platform/MessageBox.h"
#include "store/Dmsystem.h"

#include <QDir>
#include <QThread>

#include <memory>

namespace {

// The caption of every box shown here.
const QString Caption = QStringLiteral("提示");

// An empty name when the host has no store.
QString shownName(TDm *store)
{
    return store ? QDir::toNativeSeparators(store->fileName()) : QString();
}

} // namespace

TStoreNotices::TStoreNotices(TMainHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
}

TStoreNotices::~TStoreNotices()
{
    // The check holds nothing of ours but its own connection; the program
    // does not end before it does.
    if (m_check) {
        // Deleting a QThread that still runs is not allowed by Qt, so this blocks until quickCheck
        // returns.
        m_check->wait();
        delete m_check;
    }
}

bool TStoreNotices::openStore()
{
    TDm *store = m_host.store();
    if (!store)
        return false;
    try {
        store->open();
        return true;
    } catch (const std::exception &e) {
        // The box already says no records are kept this run, so visitNotRecorded stays silent
        // afterwards.
        m_visitFailureTold = true;
        MessageBox::show(m_host.dialogOwner(),
                         QStringLiteral("本地数据文件“%1”无法使用，本次运行不保存地址记录，背景等设置也不能读取和保存。"
                                        "请重新安装本软件以恢复该文件。\n\n%2")
                                 .arg(shownName(store), QString::fromUtf8(e.what())),
                         Caption, QMessageBox::Warning);
        return false;
    }
}

void TStoreNotices::tellStartupErrors(const QStringList &errors)
{
    if (errors.isEmpty())
        return;
    MessageBox::show(m_host.dialogOwner(),
                     QStringLiteral("启动时读取本地数据文件“%1”出错，相关内容未能载入：\n\n%2")
                             .arg(shownName(m_host.store()), errors.join(QLatin1Char('\n'))),
                     Caption, QMessageBox::Warning);
}

void TStoreNotices::checkStoreFile()
{
    TDm *store = m_host.store();
    // m_check is kept until destruction, so a second call, during or after the check, does
    // nothing.
    if (!store || m_check)
        return;
    // quick_check reads every page of the file, which at 100,000 records
    // takes longer than a window may stand still.
    const QString file = store->fileName();
    // Shared by the thread's function, which fills it, and the finished handler, which reads it;
    // finished follows the function's return, so the read comes after the write.
    auto problems = std::make_shared<QStringList>();
    m_check = QThread::create([file, problems] { *problems = TDm::quickCheck(file); });
    // With this as context the handler runs on this object's thread rather than the check thread,
    // so the box is shown from there.
    connect(m_check, &QThread::finished, this, [this, problems] {
        m_fileChecked = true;
        if (!problems->isEmpty())
            tellDamaged(*problems);
        emit checked(*problems);
    });
    m_check->start(QThread::LowPriority);
}

void TStoreNotices::tellDamaged(const QStringList &problems)
{
    // At most five problems are listed: of 12, only the first 5.
    const QStringList shown = problems.mid(0, 5);
    MessageBox::show(m_host.dialogOwner(),
                     QStringLiteral("本地数据文件“%1”已损坏（完整性检查未通过），地址记录和设置可能读错或丢失。"
                                    "请关闭浏览器，备份该文件后重新安装本软件。\n\n%2")
                             .arg(shownName(m_host.store()), shown.join(QLatin1Char('\n'))),
                     Caption, QMessageBox::Warning);
}

void TStoreNotices::visitNotRecorded(const std::exception &error)
{
    // Set before the box is shown, so each run tells this once.
    if (m_visitFailureTold)
        return;
    m_visitFailureTold = true;
    MessageBox::show(m_host.dialogOwner(),
                     QStringLiteral("无法保存浏览记录：本地数据文件“%1”不能读写（文件只读、已损坏、正被占用或磁盘已满）。"
                                    "本次运行不再提示。\n\n%2")
                             .arg(shownName(m_host.store()), QString::fromUtf8(error.what())),
                     Caption, QMessageBox::Warning);
}

#include "browser/records/RecordsCommands.h"
#include "browser/common/ProductNames.h"

#include "browser/records/BackgroundRule.h"
#include "browser/records/UnitSet.h"
#include "browser/records/qc.h"
#include "browser/records/qu.h"
#include "browser/shell/MainHost.h"
#include "platform/MessageBox.h"
#include "store/Dmsystem.h"

TRecordsCommands::TRecordsCommands(TMainHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    m_host.connectCommand(TCommand::N81, this, &TRecordsCommands::N81Click);
    m_host.connectCommand(TCommand::btnqc, this, &TRecordsCommands::btnqcClick);
    m_host.connectCommand(TCommand::LZ2, this, &TRecordsCommands::LZ2Click);
    m_host.connectCommand(TCommand::SpeedButton2, this, &TRecordsCommands::SpeedButton2Click);
}

void TRecordsCommands::windowShown(QStringList &errors)
{
    try {
        applyStoredBackground();
    } catch (const std::exception &e) {
        errors << QStringLiteral("背景图片：") + QString::fromUtf8(e.what());
    }
}

void TRecordsCommands::applyStoredBackground()
{
    if (const auto picture = BackgroundRule::startupPicture(m_host.store()->background(), &CustomPicturePath))
        m_host.setBackgroundPicture(*picture);
}

// "清除地址栏记录": the record manager, modal; the address list is rebuilt
// when it closes.
void TRecordsCommands::N81Click()
{
    TMainHost &host = m_host;
    host.ownedDialog<TfrmQc>(QStringLiteral("frmQc"), [&host] { return new TfrmQc(host); })->exec();
    try {
        host.refreshAddressList();
    } catch (const std::exception &e) {
        MessageBox::show(host.dialogOwner(), QStringLiteral("无法读取地址记录。\n") + QString::fromUtf8(e.what()),
                         AppTitle, QMessageBox::Warning);
    }
}

void TRecordsCommands::btnqcClick()
{
    N81Click();
}

// "LZ 选项": the options, beside the main window (not modal).
void TRecordsCommands::LZ2Click()
{
    TMainHost &host = m_host;
    try {
        host.showOwnedDialog<TfrmSet>(QStringLiteral("frmSet"), [&host] { return new TfrmSet(host); });
    } catch (const std::exception &e) {
        // An options dialog that cannot be made simply does not open.
        qWarning("the options dialog could not be made: %s", e.what());
    }
}

void TRecordsCommands::SpeedButton2Click()
{
    LZ2Click();
}

// Asks when the prompt is switched on. A setting that cannot be read ends the
// program without asking, rather than leaving "退出" and the close button
// without effect.
bool TRecordsCommands::exitRoutine()
{
    int tc = 0;
    try {
        tc = m_host.store()->exitSettings().tc;
    } catch (const std::exception &) {
        return true;
    }
    if (tc != 1)
        return true;
    QWidget *owner = m_host.dialogOwner();
    auto *frmQu = m_host.ownedDialog<TfrmQu>(QStringLiteral("frmQu"), [owner] { return new TfrmQu(owner); });
    frmQu->exec();
    return frmQu->Answer == QLatin1String("yes");
}

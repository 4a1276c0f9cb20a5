#include "browser/capture/CaptureCommands.h"

#include "browser/capture/CapturePicture.h"
#include "browser/capture/qy.h"
#include "browser/capture/tbSave.h"
#include "browser/shell/MainHost.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QTimer>

TCaptureCommands::TCaptureCommands(TMainHost &host, QObject *parent)
    : QObject(parent), m_host(host)
{
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TCaptureCommands::Timer1Timer);
    m_host.connectCommand(TCommand::MenuItem7, this, &TCaptureCommands::MenuItem7Click);
    m_host.connectCommand(TCommand::MenuItem8, this, &TCaptureCommands::MenuItem8Click);
}

// "全屏": the browser gets out of the way before the screen is taken.
void TCaptureCommands::MenuItem7Click()
{
    QWidget *main = m_host.dialogOwner();
    main->showMinimized();
    main->hide();
    Timer1->start();
}

void TCaptureCommands::Timer1Timer()
{
    Timer1->stop();
    // The last whole-screen picture goes before the new one comes.
    auto *frmtbSave = m_host.dialogOwner()->findChild<TfrmtbSave *>(QStringLiteral("frmtbSave"),
                                                                     Qt::FindDirectChildrenOnly);
    if (frmtbSave && !frmtbSave->isVisible())
        frmtbSave->imgTbSave->releasePicture();
    m_grabber(this, [this](QImage picture) { wholeScreenGrabbed(std::move(picture)); });
}

void TCaptureCommands::wholeScreenGrabbed(QImage picture)
{
    QWidget *main = m_host.dialogOwner();
    if (picture.isNull()) {
        main->showMaximized();
        CaptureSupport::reportGrabFailure(main);
        return;
    }
    auto *frmtbSave = m_host.ownedDialog<TfrmtbSave>(QStringLiteral("frmtbSave"),
                                                     [main] { return new TfrmtbSave(main); });
    // The browser comes back maximised first and the preview then goes over
    // it: a compositor that stacks by ownership and activation would
    // otherwise put the browser, mapped last, on top of the preview.
    main->showMaximized();
    WindowHelpers::whenExposed(main, frmtbSave, [main, frmtbSave, picture = std::move(picture)]() mutable {
        frmtbSave->showWholeScreen(std::move(picture), main);
        QApplication::beep();
    });
}

// "区域": the browser stays; the screen is taken once the menu has gone.
void TCaptureCommands::MenuItem8Click()
{
    QWidget *main = m_host.dialogOwner();
    auto *frmQy = m_host.ownedDialog<TfrmQy>(QStringLiteral("frmQy"), [main] { return new TfrmQy(main); });
    frmQy->setGrabber(m_grabber);
    frmQy->Timer1->start();
}

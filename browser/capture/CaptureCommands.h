// The capture menu's commands: "全屏" (MenuItem7) and "区域" (MenuItem8).
#pragma once

#include "browser/shell/MainHost.h"

#include "browser/capture/CaptureSupport.h"

#include <QImage>
#include <QObject>

class QTimer;

class TCaptureCommands : public QObject, public TSubsystem
{
    Q_OBJECT
public:
    // Serves the host's menu items "MenuItem7" and "MenuItem8".
    explicit TCaptureCommands(TMainHost &host, QObject *parent = nullptr);

    // Grabs the whole screen on its first tick, 1000 ms after "全屏".
    QTimer *Timer1 = nullptr;

    // The grab both ways use; the screen's by default.
    void setGrabber(CaptureSupport::Grabber grabber) { m_grabber = std::move(grabber); }

public slots:
    void MenuItem7Click();
    void Timer1Timer();
    void MenuItem8Click();

private:
    void wholeScreenGrabbed(QImage picture);

    TMainHost &m_host;
    CaptureSupport::Grabber m_grabber = CaptureSupport::screenGrabber();
};

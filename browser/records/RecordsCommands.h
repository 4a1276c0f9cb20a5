#pragma once

#include "browser/shell/MainHost.h"

#include <QObject>


// The main window's record and options commands: the record manager
// ("清除地址栏记录" and its toolbar button), the options ("LZ 选项" and the
// palette button), the exit prompt and the stored background at start-up.
class TRecordsCommands : public QObject, public TSubsystem
{
    Q_OBJECT
public:
    // Connects itself to the menu items and buttons it serves.
    TRecordsCommands(TMainHost &host, QObject *parent = nullptr);

    // The exit routine's decision: true when the program is to end.
    bool exitRoutine();

    // TSubsystem: the stored background when the window shows; the exit
    // prompt when the program is asked to end.
    void windowShown(QStringList &errors) override;
    bool mayExit() override { return exitRoutine(); }
    // The start-up background rule: the stored choice becomes the main
    // window's background. Failures reach the caller.
    void applyStoredBackground();

public slots:
    void N81Click();
    void btnqcClick();
    void LZ2Click();
    void SpeedButton2Click();

private:
    TMainHost &m_host;
};

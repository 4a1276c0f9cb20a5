#pragma once

#include <QObject>

class TMainHost;

// The main window's record and options commands: the record manager
// ("清除地址栏记录" and its toolbar button), the options ("LZ 选项" and the
// palette button), the exit prompt and the stored background at start-up.
class TRecordsCommands : public QObject
{
    Q_OBJECT
public:
    // Connects itself to the menu items and buttons it serves.
    TRecordsCommands(TMainHost &host, QObject *parent = nullptr);

    // The exit routine's decision: true when the program is to end.
    bool exitRoutine();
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

// The utilities' commands of the main window: the network check of the
// toolbar, the launchers of the "工具" menu and the about box of "帮助".
#pragma once

#include "browser/shell/MainHost.h"

#include <QObject>
#include <QString>

class TfrmP;
class Tfrmabout;

class TUtilityCommands : public QObject, public TSubsystem
{
    Q_OBJECT
public:
    // Serves the host's toolbar button "suiImageButton10" and menu items
    // "N7", "N82", "N83", "N2", "Internet2" and "N11".
    explicit TUtilityCommands(TMainHost &host, QObject *parent = nullptr);

    // "网络诊断": the network check "frmP", modal.
    TfrmP *suiImageButton10Click();
    // "关于": the about box "frmabout", modal.
    Tfrmabout *N11Click();
    // The launchers: "添加或删除程序", "记事本", "计算器", "画图", "Internet 选项".
    void N7Click();
    void N82Click();
    void N83Click();
    void N2Click();
    void Internet2Click();

private:
    TMainHost &m_host;
};

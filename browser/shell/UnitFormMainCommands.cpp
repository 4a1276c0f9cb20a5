// The page commands of the main window: they act on the active added tab.
#include "browser/shell/UnitFormMain.h"

#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/MainMenu.h"
#include "browser/shell/PageDialogs.h"
#include "browser/shell/TabStrip.h"
#include "platform/SkinWidgets.h"
#include "platform/WebBrowser.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>

void TFormMain::setUpPageCommands()
{
    PageDialogs::installTranslations();
    Dialogs = new PageDialogs(m_context, this);
}

// The eight commands of the File and Edit menus: nothing on the first tab; a
// command the page refuses tells the user nothing and goes to the log.
static void execOnActiveTab(WebBrowser *browser, int command)
{
    if (browser && !browser->ExecWB(command, WebBrowser::PromptUser))
        qWarning("the page did not take command %d", command);
}

void TFormMain::N58Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdSaveAs);
}

void TFormMain::N62Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdPrint);
}

void TFormMain::N63Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdPrintPreview);
}

void TFormMain::N64Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdProperties);
}

void TFormMain::N65Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdCut);
}

void TFormMain::N66Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdCopy);
}

void TFormMain::N67Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdPaste);
}

void TFormMain::N69Click()
{
    execOnActiveTab(activeAddedBrowser(), WebBrowser::CmdSelectAll);
}

// Find: the find bar of the current page, whatever holds the focus (the
// address bar too).
void TFormMain::N70Click()
{
    findInActivePage();
}

void TFormMain::markTextSize(int level)
{
    QAction *const items[5] = {m_menu->N76, m_menu->N75, m_menu->N74, m_menu->N73, m_menu->N72};
    for (int i = 0; i < 5; ++i)
        items[i]->setChecked(i == level);
    m_textSizeLevel = level;
}

// The menu has toggled its mark already; the marks move only when the size is
// really applied.
void TFormMain::textSizeItemClick(unsigned level)
{
    markTextSize(m_textSizeLevel);
    if (!TDownloadIEInterface::takesPageCommands(TabManager->currentTab()))
        return;
    P_WebFont(level);
}

void TFormMain::N72Click()
{
    textSizeItemClick(4);
}

void TFormMain::N73Click()
{
    textSizeItemClick(3);
}

void TFormMain::N74Click()
{
    textSizeItemClick(2);
}

void TFormMain::N75Click()
{
    textSizeItemClick(1);
}

void TFormMain::N76Click()
{
    textSizeItemClick(0);
}

// Text size of the active tab's page (ActiveFrameIndex as last refreshed).
void TFormMain::P_WebFont(unsigned level)
{
    if (level > 4)
        return;
    WebBrowser *browser = TabManager->pageCommandBrowser();
    if (!browser)
        return;
    // A refused size tells the user nothing; the marks stay as they were.
    if (browser->ExecWB(WebBrowser::CmdZoom, WebBrowser::DontPromptUser, int(level)))
        markTextSize(int(level));
    else
        qWarning("the page did not take text size %u", level);
}

const TFormMain::ZoomItem TFormMain::ZoomItems[4] = {
    {"e50", 0.5, "   50%"}, {"e100", 1.0, "   100%"}, {"e150", 1.5, "   150%"}, {"e200", 2.0, "   200%"}};

void TFormMain::zoomItemClick(int i)
{
    const ZoomItem &zoom = ZoomItems[i];
    m_menu->item(QLatin1String(zoom.name))->setChecked(true);
    WebBrowser *browser = activeAddedBrowser();
    if (!browser)
        return;
    browser->setPageZoom(zoom.factor);
    suiImageButton4->setText(QLatin1String(zoom.caption));
    layoutChrome();
}

void TFormMain::e200Click()
{
    zoomItemClick(3);
}

void TFormMain::e150Click()
{
    zoomItemClick(2);
}

void TFormMain::e100Click()
{
    zoomItemClick(1);
}

void TFormMain::e50Click()
{
    zoomItemClick(0);
}

void TFormMain::suiImageButton4Click()
{
    m_menu->pup->popup(QCursor::pos());
}

// "网络诊断" of the Tools menu opens the zoom menu, like the zoom button.
void TFormMain::Ping1Click()
{
    suiImageButton4Click();
}

#include "browser/shell/UnitFrameWebBrowser.h"

#include "browser/shell/DownloadIEInterface.h"
#include "platform/WebBrowser.h"
#include "platform/WebContext.h"

#include <QTabWidget>
#include <QVBoxLayout>

const QString TFrameWebBrowser::NewWindowBlockedText = QStringLiteral("已阻止此网页打开新窗口");

TFrameWebBrowser::TFrameWebBrowser(TFrameHost *host, QWidget *parent)
    : QFrame(parent), m_host(host)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebAction = new WebBrowser(host->webContext(), this);
    layout->addWidget(WebAction);
    m_clock.start();

    // Direct: the new browser must be known before the page's request returns.
    connect(WebAction, &WebBrowser::NewWindow2, this, &TFrameWebBrowser::WebActionNewWindow2,
            Qt::DirectConnection);
    connect(WebAction, &WebBrowser::TitleChange, this, &TFrameWebBrowser::WebActionTitleChange);
    connect(WebAction, &WebBrowser::StatusTextChange, this, &TFrameWebBrowser::WebActionStatusTextChange);
    connect(WebAction, &WebBrowser::ProgressChange, this, &TFrameWebBrowser::WebActionProgressChange);
    connect(WebAction, &WebBrowser::BeforeNavigate2, this, &TFrameWebBrowser::WebActionBeforeNavigate2);
    connect(WebAction, &WebBrowser::WindowClosing, this, &TFrameWebBrowser::WebActionWindowClosing);
}

bool TFrameWebBrowser::isOnCurrentTab() const
{
    TDownloadIEInterface *tabs = m_host->tabManager();
    QWidget *current = tabs && tabs->PageControl ? tabs->PageControl->currentWidget() : nullptr;
    return current && current->isAncestorOf(this);
}

// Only the user's click or key opens a tab, and not too many at once: a page
// that opens windows on its own would bury the user's tab under its own.
bool TFrameWebBrowser::newTabAllowed(bool userInitiated)
{
    if (!userInitiated)
        return false;
    const qint64 now = m_clock.elapsed();
    while (!m_newTabTimes.isEmpty() && now - m_newTabTimes.first() >= NewTabBurstMs)
        m_newTabTimes.removeFirst();
    if (m_newTabTimes.size() >= NewTabBurstLimit)
        return false;
    m_newTabTimes.append(now);
    return true;
}

// A page asks for a new window: it opens in a new tab, which shows that page
// and nothing before it. A refused one says so in the status bar while this
// tab is current.
void TFrameWebBrowser::WebActionNewWindow2(WebBrowser **newBrowser, bool *cancel, bool userInitiated)
{
    *cancel = false;
    TDownloadIEInterface *tabs = m_host->tabManager();
    if (!tabs)
        return;
    // A tab on its way out opens nothing.
    if (tabs->tabOf(this).isNull()) {
        *cancel = true;
        return;
    }
    if (!newTabAllowed(userInitiated)) {
        *cancel = true;
        m_newWindowBlocked = true;
        ++m_blockedNewWindows;
        m_statusText = NewWindowBlockedText;
        m_host->frameStatusChanged(this);
        return;
    }
    tabs->AddTab(TDownloadIEInterface::LeaveBlank);
    if (WebBrowser *browser = tabs->GetNewTabDispatch())
        *newBrowser = browser;
}

// Titles come at most every 100 ms however fast the page changes them; the
// caption rule strips what could turn the address after them around.
void TFrameWebBrowser::WebActionTitleChange(const QString &title)
{
    if (TDownloadIEInterface *tabs = m_host->tabManager())
        tabs->SetTabCaption(title, WebAction->Tag());
}

// Each tab keeps its own status: a tab behind never overwrites the current
// tab's, and switching tabs shows the new one's at once. A page refused a new
// window keeps saying so, in place of "done".
void TFrameWebBrowser::WebActionStatusTextChange(const QString &text)
{
    if (m_newWindowBlocked && WebAction->context() && text == WebAction->context()->statusTexts().done)
        m_statusText = NewWindowBlockedText;
    else
        m_statusText = text;
    m_host->frameStatusChanged(this);
}

// -1 or more than the maximum keeps the value shown before.
void TFrameWebBrowser::WebActionProgressChange(int progress, int maximum)
{
    m_progressMaximum = qMax(0, maximum);
    if (progress >= 0 && progress <= maximum)
        m_progress = progress;
    else if (m_progress > m_progressMaximum)
        m_progress = 0;
    m_host->frameStatusChanged(this);
}

void TFrameWebBrowser::WebActionBeforeNavigate2(const QUrl &)
{
    // Navigation is never cancelled. The next page starts with no refusal.
    m_newWindowBlocked = false;
}

// The page closed its own window: its own tab closes. The first tab never
// closes; it opens the address-bar address again.
void TFrameWebBrowser::WebActionWindowClosing()
{
    if (WebAction->Tag() == 0) {
        WebAction->Navigate(m_host->addressBarAddress());
        return;
    }
    if (TDownloadIEInterface *tabs = m_host->tabManager())
        tabs->CloseFrameTab(this);
}

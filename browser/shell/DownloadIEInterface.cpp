#include "browser/shell/DownloadIEInterface.h"

#include "browser/common/AddressRules.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFrameWebBrowser.h"
#include "platform/HeapRelief.h"
#include "platform/PaintPacer.h"
#include "platform/WebBrowser.h"

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

WebBrowser *TTab::browser() const
{
    return frame ? frame->WebAction : nullptr;
}

TDownloadIEInterface::TDownloadIEInterface(TFrameHost *host)
    : m_host(host)
{
}

TDownloadIEInterface::~TDownloadIEInterface()
{
    QObject::disconnect(m_moved);
    *m_listener = nullptr;
}

void TDownloadIEInterface::setChangeListener(std::function<void()> listener)
{
    *m_listener = std::move(listener);
}

void TDownloadIEInterface::changed() const
{
    if (*m_listener)
        (*m_listener)();
}

void TDownloadIEInterface::SetPageControl(QTabWidget *pageControl)
{
    QObject::disconnect(m_moved);
    PageControl = pageControl;
    m_tabs.clear();
    if (PageControl && PageControl->count() > 0) {
        QWidget *sheet = PageControl->widget(0);
        m_tabs.append({sheet, sheet->findChild<TFrameWebBrowser *>(), true});
        m_moved = QObject::connect(PageControl->tabBar(), &QTabBar::tabMoved, PageControl,
                                   [this](int from, int to) { tabMoved(from, to); });
    }
    refreshViews();
}

WebBrowser *TDownloadIEInterface::AddTab(NewTabStart start)
{
    if (!PageControl)
        return nullptr;
    return insertTab(PageControl->count(), start, PendingUrl);
}

WebBrowser *TDownloadIEInterface::AddTabFor(const QString &address)
{
    if (!PageControl)
        return nullptr;
    return insertTab(PageControl->count(), OpenPendingUrl, address);
}

WebBrowser *TDownloadIEInterface::insertTab(int page, NewTabStart start, const QString &address)
{
    if (!PageControl || m_tabs.isEmpty())
        return nullptr;
    page = qBound(1, page, int(m_tabs.size()));
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet"));
    sheet->setAutoFillBackground(true);
    sheet->setStyleSheet(QStringLiteral("background: white;"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TFrameWebBrowser(m_host, sheet);
    layout->addWidget(frame);
    // Identifiers are never 0 (the first tab's) and never reused in a run.
    frame->WebAction->setTag(++m_lastTabId);

    // The list takes the tab before anything else can fail, so it stays in
    // step with the strip.
    PageControl->insertTab(page, sheet, QString());
    m_tabs.insert(page, {sheet, frame, false});
    refreshViews();
    PageControl->setCurrentWidget(sheet);
    // From the first added tab on, every tab is 150 pixels wide.
    if (auto *strip = qobject_cast<TabStrip *>(PageControl->tabBar()))
        strip->setFixedTabWidth(150);

    QObject::connect(frame->WebAction->view(), &QWebEngineView::urlChanged, sheet, [listener = m_listener] {
        if (*listener)
            (*listener)();
    });
    if (start == OpenPendingUrl)
        frame->WebAction->Navigate(AddressRules::afterDoubleBar(address));
    changed();
    return frame->WebAction;
}

void TDownloadIEInterface::CloseTab(int p)
{
    if (p < 1 || p >= m_tabs.size())
        return;
    const TTab tab = m_tabs.takeAt(p);
    refreshViews();
    WebBrowser *browser = tab.frame->WebAction;
    if (browser) {
        const QString address = browser->LocationURL();
        if (!address.isEmpty()) {
            m_closed.append({address, p});
            while (m_closed.size() > ClosedTabsKept)
                m_closed.removeFirst();
        }
    }
    if (PageControl)
        PageControl->removeTab(PageControl->indexOf(tab.sheet));
    if (browser && browser->inScriptDialog()) {
        // The page is inside its script dialog's call, which runs a nested
        // event loop; deleting it there would pull the page out from under
        // the engine. The tab is gone for the user now; its box answers "no"
        // and the sheet goes once the call has returned.
        QWidget *sheet = tab.sheet;
        sheet->hide();
        QPointer<WebBrowser> page(browser);
        QObject::connect(browser, &WebBrowser::ScriptDialogReturned, sheet, [sheet, page] {
            if (page && !page->inScriptDialog())
                sheet->deleteLater();
        });
        browser->rejectScriptDialogs();
        changed();
        return;
    }
    delete browser;
    tab.frame->WebAction = nullptr;
    delete tab.sheet;
    changed();
    // The closed page's memory is free but still the process's; it goes back
    // to the system once no tab has closed for a moment.
    HeapRelief::trimSoon(2000);
}

WebBrowser *TDownloadIEInterface::GetNewTabDispatch() const
{
    if (m_tabs.size() < 2)
        return nullptr;
    return m_tabs.last().browser();
}

void TDownloadIEInterface::SetTabCaption(const QString &title, int id)
{
    if (!PageControl)
        return;
    const QString caption = AddressRules::tabCaption(title);
    for (int p = 0; p < m_tabs.size(); ++p) {
        const TTab &tab = m_tabs.at(p);
        const WebBrowser *browser = tab.browser();
        if ((id == 0 && tab.first) || (id != 0 && browser && browser->Tag() == id)) {
            if (!tab.first)
                changed();
            // The caption goes on the strip: the tab widget's own setTabText
            // lays the whole control out again and repaints it, the page's
            // area with it, while the strip asks for a new layout only when
            // its size changes.
            if (!m_captionPacer) {
                PageControl->tabBar()->setTabText(p, caption);
                return;
            }
            // A caption that changes the strip's size relays the control out:
            // it is shown with the status bar's next change, in one frame.
            QWidget *sheet = tab.sheet;
            const QPointer<QTabWidget> control = PageControl;
            m_captionPacer->hold();
            m_captionPacer->defer(sheet, [control, sheet, caption] {
                const int page = control ? control->indexOf(sheet) : -1;
                if (page >= 0)
                    control->tabBar()->setTabText(page, caption);
            });
            return;
        }
    }
}

void TDownloadIEInterface::CloseCurrentTab()
{
    const TTab tab = currentTab();
    if (!takesPageCommands(tab))
        return;
    const int p = pageOf(tab.sheet);
    CloseTab(p);
    PageControl->setCurrentWidget(m_tabs.at(p - 1).sheet);
}

void TDownloadIEInterface::CloseAllTabs()
{
    if (!PageControl)
        return;
    for (int p = int(m_tabs.size()) - 1; p >= 1; --p)
        CloseTab(p);
    if (!m_tabs.isEmpty())
        PageControl->setCurrentWidget(m_tabs.first().sheet);
}

void TDownloadIEInterface::CloseFrameTab(TFrameWebBrowser *frame)
{
    const TTab tab = tabOf(frame);
    if (!takesPageCommands(tab) || !PageControl)
        return;
    const int p = pageOf(tab.sheet);
    const bool wasCurrent = PageControl->currentWidget() == tab.sheet;
    QWidget *activeSheet = PageControl->currentWidget();
    CloseTab(p);
    PageControl->setCurrentWidget(wasCurrent ? m_tabs.at(p - 1).sheet : activeSheet);
}

WebBrowser *TDownloadIEInterface::ReopenClosedTab()
{
    if (!PageControl || m_closed.isEmpty())
        return nullptr;
    const ClosedTab closed = m_closed.takeLast();
    return insertTab(qMin(closed.page, int(m_tabs.size())), OpenPendingUrl, closed.address);
}

TTab TDownloadIEInterface::currentTab() const
{
    return PageControl ? tabOfSheet(PageControl->currentWidget()) : TTab();
}

TTab TDownloadIEInterface::tabOf(const TFrameWebBrowser *frame) const
{
    if (frame) {
        for (const TTab &tab : m_tabs) {
            if (tab.frame == frame)
                return tab;
        }
    }
    return TTab();
}

TTab TDownloadIEInterface::tabOfSheet(const QWidget *sheet) const
{
    const int p = pageOf(sheet);
    return p < 0 ? TTab() : m_tabs.at(p);
}

int TDownloadIEInterface::pageOf(const QWidget *sheet) const
{
    if (sheet) {
        for (int p = 0; p < m_tabs.size(); ++p) {
            if (m_tabs.at(p).sheet == sheet)
                return p;
        }
    }
    return -1;
}

WebBrowser *TDownloadIEInterface::pageCommandBrowser() const
{
    const TTab tab = currentTab();
    return takesPageCommands(tab) ? tab.browser() : nullptr;
}

int TDownloadIEInterface::activeFrameIndex() const
{
    const TTab tab = currentTab();
    return tab.isNull() ? -1 : pageOf(tab.sheet) - 1;
}

QList<TTabAddress> TDownloadIEInterface::AddedTabs() const
{
    QList<TTabAddress> added;
    for (int p = 1; p < m_tabs.size(); ++p) {
        const WebBrowser *browser = m_tabs.at(p).browser();
        added.append({browser ? browser->LocationURL() : QString(), PageControl ? PageControl->tabText(p) : QString()});
    }
    return added;
}

void TDownloadIEInterface::tabMoved(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_tabs.size() || to >= m_tabs.size())
        return;
    m_tabs.move(from, to);
    refreshViews();
    changed();
    // Nothing goes before the first tab: it moves back to the front (the
    // strip tells of that move too, and the list follows it).
    if (!m_tabs.first().first) {
        for (int p = 1; p < m_tabs.size(); ++p) {
            if (m_tabs.at(p).first) {
                PageControl->tabBar()->moveTab(p, 0);
                break;
            }
        }
    }
}

void TDownloadIEInterface::refreshViews()
{
    m_sheets.clear();
    m_frames.clear();
    for (const TTab &tab : m_tabs) {
        if (tab.first)
            continue;
        m_sheets.append(tab.sheet);
        m_frames.append(tab.frame);
    }
}

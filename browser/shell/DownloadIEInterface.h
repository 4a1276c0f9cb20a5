#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PaintPacer;
class QTabWidget;
class QWidget;
class TFrameHost;
class TFrameWebBrowser;
class WebBrowser;

// One tab of the strip: its sheet, the browser frame on it, and whether it is
// the designed-in first tab.
struct TTab
{
    QWidget *sheet = nullptr;
    TFrameWebBrowser *frame = nullptr;
    bool first = false;

    bool isNull() const { return sheet == nullptr; }
    // Its browser control; null for no tab.
    WebBrowser *browser() const;
};

// An added tab as the user sees it: the address of its page and its caption.
struct TTabAddress
{
    QString address;
    QString caption;
};

// The tab manager. It keeps one ordered list of the tabs, the first tab
// included, in the order of the strip: entry 0 is the designed-in first tab,
// which never closes and always stays first. The current tab is the tab
// control's current widget. SheetList and FrameList are read-only views of the
// added tabs in that order (page n is SheetList[n - 1] with FrameList[n - 1]),
// kept from the one list after every change.
class TDownloadIEInterface
{
public:
    enum NewTabStart { OpenPendingUrl, LeaveBlank };
    // How many closed tabs Ctrl+Shift+T can bring back.
    static constexpr int ClosedTabsKept = 10;

    explicit TDownloadIEInterface(TFrameHost *host);
    virtual ~TDownloadIEInterface();
    TDownloadIEInterface(const TDownloadIEInterface &) = delete;
    TDownloadIEInterface &operator=(const TDownloadIEInterface &) = delete;

    // The tab control; its page 0 (with the frame on it) is the first tab.
    // Tabs dragged on its strip keep their place in the list.
    void SetPageControl(QTabWidget *pageControl);

    // Adds a tab with a new frame at the end and makes it active. It opens
    // PendingUrl (the text after its double bar, when there is one), unless
    // it is made for a page's new window, which the page itself then fills.
    // Returns the new tab's browser (null without a tab control).
    WebBrowser *AddTab(NewTabStart start = OpenPendingUrl);
    // The same for address: a new active tab at the end of the strip that
    // opens it (the text after its double bar, when there is one).
    WebBrowser *AddTabFor(const QString &address);
    // Destroys the browser, frame and sheet of page p (1 and up); an index out
    // of range changes nothing. Choosing the next active tab is the caller's.
    // The tab's address and place are remembered for ReopenClosedTab.
    void CloseTab(int p);
    // The browser of the last page's tab; null when only the first tab is open.
    WebBrowser *GetNewTabDispatch() const;
    // Sets the caption of the tab whose browser carries id (0: the first tab).
    void SetTabCaption(const QString &title, int id);
    // Captions wait for pacer's next frame (the window's status bar's).
    void setCaptionPacer(PaintPacer *pacer) { m_captionPacer = pacer; }

    // The commands that close tabs.
    // The active tab closes and the one left of it becomes active.
    void CloseCurrentTab();
    // Every added tab closes, the last one first; the first tab becomes active.
    void CloseAllTabs();
    // The tab of frame closes; when it was active, the tab left of it becomes
    // active, otherwise the active tab stays.
    void CloseFrameTab(TFrameWebBrowser *frame);
    // The added tab closed last opens its address again, at its old place
    // when the strip still reaches it (else at the end), and becomes active.
    // Null when no closed tab is remembered.
    WebBrowser *ReopenClosedTab();
    int closedTabCount() const { return int(m_closed.size()); }

    // The one list, in strip order, the first tab at 0.
    const QList<TTab> &tabs() const { return m_tabs; }
    // The current tab (null without a tab control or page).
    TTab currentTab() const;
    // The tab of frame, or of sheet; null when it is none of ours.
    TTab tabOf(const TFrameWebBrowser *frame) const;
    TTab tabOfSheet(const QWidget *sheet) const;
    // Page commands (save, print, find, text size, zoom ...) act on added
    // tabs only; the first tab takes none of them.
    static bool takesPageCommands(const TTab &tab) { return !tab.isNull() && !tab.first; }
    // The browser page commands act on: the current tab's, null on the first tab.
    WebBrowser *pageCommandBrowser() const;
    // The FrameList index of the current tab: its page index minus 1 (-1 on
    // the first tab).
    int activeFrameIndex() const;
    // The added tabs in strip order, as addresses and captions.
    QList<TTabAddress> AddedTabs() const;
    // listener runs after a tab was added, closed or moved, and after an
    // added tab's address or caption changed.
    void setChangeListener(std::function<void()> listener);

    QTabWidget *PageControl = nullptr;
    const QList<QWidget *> &SheetList = m_sheets;
    const QList<TFrameWebBrowser *> &FrameList = m_frames;
    QString PendingUrl;

private:
    // Makes a tab at page (1 up to the page count) and makes it active.
    WebBrowser *insertTab(int page, NewTabStart start, const QString &address);
    int pageOf(const QWidget *sheet) const;
    // The strip moved a tab: the list follows, and the first tab goes back
    // to the front if anything came before it.
    void tabMoved(int from, int to);
    void refreshViews();
    void changed() const;

    struct ClosedTab
    {
        QString address;
        int page = 0;
    };

    TFrameHost *m_host;
    int m_lastTabId = 0;
    QList<TTab> m_tabs;
    QList<QWidget *> m_sheets;
    QList<TFrameWebBrowser *> m_frames;
    QList<ClosedTab> m_closed;
    QMetaObject::Connection m_moved;
    // Shared with the pages' connections, which may outlive the manager:
    // the manager's end empties it.
    std::shared_ptr<std::function<void()>> m_listener = std::make_shared<std::function<void()>>();
    PaintPacer *m_captionPacer = nullptr;
};

#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QPointer>

class QUrl;
class WebContext;
class TDownloadIEInterface;
class TFrameWebBrowser;
class WebBrowser;

// What a browser frame needs of the main window.
class TFrameHost
{
public:
    virtual ~TFrameHost() = default;
    // What the frames' browser controls share: profile, dialogs, texts.
    virtual WebContext *webContext() const = 0;
    virtual TDownloadIEInterface *tabManager() const = 0;
    // A frame's status text or load progress changed: the status bar shows
    // the current tab's alone.
    virtual void frameStatusChanged(TFrameWebBrowser *frame) = 0;
    // The address-bar address by the go command's rule.
    virtual QString addressBarAddress() const = 0;
};

// The frame on each tab: one browser control whose events become the shell's
// behaviour (new windows as tabs, titles as captions, status and progress in
// the status bar, a page that closes itself closes its tab).
class TFrameWebBrowser : public QFrame
{
    Q_OBJECT
public:
    TFrameWebBrowser(TFrameHost *host, QWidget *parent = nullptr);

    // What the status bar says while the tab of a page that was refused a
    // new window is current.
    static const QString NewWindowBlockedText;
    // A page opens a new tab only from the user's click or key, and at most
    // this many within NewTabBurstMs.
    static constexpr int NewTabBurstLimit = 5;
    static constexpr int NewTabBurstMs = 10000;

    WebBrowser *WebAction = nullptr;

    // What the status bar shows while this frame's tab is the current one:
    // the page's latest status text, and its load progress of maximum (a
    // maximum of 0: no load, the bar is hidden).
    QString statusText() const { return m_statusText; }
    int progress() const { return m_progress; }
    int progressMaximum() const { return m_progressMaximum; }
    // The page was refused a new window since it last navigated, and how
    // many it was refused in all.
    bool newWindowBlocked() const { return m_newWindowBlocked; }
    int blockedNewWindows() const { return m_blockedNewWindows; }
    // This frame's tab is the current one.
    bool isOnCurrentTab() const;

private slots:
    void WebActionNewWindow2(WebBrowser **newBrowser, bool *cancel, bool userInitiated);
    void WebActionTitleChange(const QString &title);
    void WebActionStatusTextChange(const QString &text);
    void WebActionProgressChange(int progress, int maximum);
    void WebActionBeforeNavigate2(const QUrl &url);
    void WebActionWindowClosing();

private:
    bool newTabAllowed(bool userInitiated);

    TFrameHost *m_host;
    QString m_statusText;
    int m_progress = 0;
    int m_progressMaximum = 0;
    bool m_newWindowBlocked = false;
    int m_blockedNewWindows = 0;
    QElapsedTimer m_clock;
    QList<qint64> m_newTabTimes;
};

#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QPrinter;
class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;
class QAuthenticator;
class QWebEngineCertificateError;
class PendingEngineDialog;
class WebContext;
class WebDialogs;
struct ScriptDialogState;
struct WebScriptDialog;
struct WebScriptDialogAnswer;

// The embedded web-browser control: one page in one view, with the operations,
// properties and events a browser shell expects of it. New windows a page asks
// for are handed to whoever answers NewWindow2; they never become top-level
// windows of their own.
class WebBrowser : public QWidget
{
    Q_OBJECT
public:
    // Command ids of ExecWB (the standard OLE command numbers).
    enum Command {
        CmdSaveAs = 4,
        CmdPrint = 6,
        CmdPrintPreview = 7,
        CmdProperties = 10,
        CmdCut = 11,
        CmdCopy = 12,
        CmdPaste = 13,
        CmdSelectAll = 17,
        CmdZoom = 19,
        CmdRefresh = 22,
        CmdStop = 23,
    };
    enum ExecOption { PromptUser = 1, DontPromptUser = 2 };

    // The dialogs this control asks through: its context's, or, without
    // one, dialogs that answer every question "no".
    WebDialogs *dialogs() const;
    WebContext *context() const;

    // Text sizes of command 19: the default font size in pixels for the
    // levels 0 (smallest) to 4 (largest); level 2 is the engine's default.
    static int textSizePixels(int level);
    static constexpr double MinZoom = 0.25;
    static constexpr double MaxZoom = 5.0;
    // A page's title reaches TitleChange at most this often (the last one
    // wins), however fast the page changes it.
    static constexpr int TitleIntervalMs = 100;

    // context: the profile, dialogs and texts this control shares with the
    // others of its profile (not owned).
    explicit WebBrowser(WebContext *context, QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Opens address (as a user types it: a missing scheme is completed).
    // An empty address opens a blank page.
    void Navigate(const QString &address);
    // Go back or forward in this page's history; nothing happens (false) when
    // there is no page to go to.
    bool GoBack();
    bool GoForward();
    // Runs one command on the page; false when it is not known or fails.
    // Save as, print, print preview and properties ask through dialogs();
    // CmdZoom takes the text-size level (0 to 4) as in.
    bool ExecWB(int command, int option = PromptUser, const QVariant &in = QVariant());

    // Zoom of the document on display (clamped to MinZoom..MaxZoom); every
    // new document starts at 1.
    void setPageZoom(double factor);
    double pageZoom() const;

    // Prints the page on printer and returns when it is done (a preview
    // paints through this); false when the page could not be printed or a
    // print of this control is already running.
    bool printAndWait(QPrinter *printer);
    bool isPrinting() const { return m_printing; }
    // The address of the page shown.
    QString LocationURL() const;
    QString LocationName() const;

    // An integer the owner keeps on the control.
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QWebEngineView *view() const { return m_view; }
    QWebEnginePage *page() const;

    // Script dialogs (alert, confirm, prompt), a site's login and a
    // certificate error ask through dialogs() with a box over this control's
    // page; the page waits for the answer while every other page goes on
    // (script dialogs and logins only where EngineDialogs can answer later;
    // elsewhere each runs in a nested event loop until answered, and no
    // other page loads meanwhile). From a page's second dialog on the box
    // offers to silence the page, whose further dialogs then return at once
    // until it navigates.
    // Inside such a nested loop: the control must not go before
    // ScriptDialogReturned.
    bool inScriptDialog() const { return m_scriptDialogDepth > 0; }
    bool scriptDialogsSilenced() const { return m_scriptDialogsSilenced; }
    // Every open box (script dialog, login, certificate) answers "no" now,
    // and no further script dialog of this control is shown: it is about to
    // go. A dialog call inside a nested loop returns as soon as the loops
    // allow; ScriptDialogReturned follows.
    void rejectScriptDialogs();

signals:
    void StatusTextChange(const QString &text);
    // (progress, 100) while a page loads; maximum 0 when the load is over.
    void ProgressChange(int progress, int maximum);
    void TitleChange(const QString &title);
    void BeforeNavigate2(const QUrl &url);
    // The page asks for a new window; userInitiated: it asks in answer to
    // the user's click or key. A receiver (connected directly) puts the
    // browser that is to show it into *newBrowser; cancel refuses the window.
    void NewWindow2(WebBrowser **newBrowser, bool *cancel, bool userInitiated);
    void DocumentComplete(const QUrl &url);
    // The page closed its own window (window.close()). Delivered after the
    // page's own handling is over, so the receiver may destroy this control.
    void WindowClosing();
    // A print started by CmdPrint is over.
    void PrintFinished(bool success);
    // The renderer of the page died; the control shows a page that says so.
    void RendererTerminated();
    // A script dialog's call has returned (queued: the page is no longer
    // inside it, so the receiver may destroy this control).
    void ScriptDialogReturned();

private:
    void leaveFullScreen();
    friend class WebBrowserPage;
    QWebEnginePage *requestNewWindow(bool userInitiated);
    using ScriptDone = std::function<void(const WebScriptDialogAnswer &)>;
    std::shared_ptr<ScriptDialogState> openScriptDialog(WebScriptDialog dialog, ScriptDone done);
    WebScriptDialogAnswer runScriptDialog(WebScriptDialog dialog);
    void askLater(PendingEngineDialog *pending);
    void askLogin(const QUrl &url, QAuthenticator *auth, bool proxy);
    void askCertificate(const QWebEngineCertificateError &error);
    // A box waiting for its answer; refuse answers "no".
    void keepQuestion(QWidget *box, std::function<void()> refuse);
    void refuseQuestions();
    void documentLeaving();
    void emitTitle();
    void connectPage(QWebEnginePage *page);
    bool saveAs();
    bool print();
    bool showProperties();
    void showCrashPage();

    QPointer<WebContext> m_context;
    QWebEngineView *m_view = nullptr;
    int m_tag = 0;
    bool m_loading = false;
    bool m_printing = false;
    QPrinter *m_printer = nullptr;
    int m_propertiesRequest = 0;
    QUrl m_lostUrl;
    Qt::WindowStates m_stateBeforeFullScreen;
    bool m_inFullScreen = false;
    QTimer m_titleTimer;
    QElapsedTimer m_titleClock;
    QString m_title;
    bool m_titlePending = false;
    int m_scriptDialogDepth = 0;
    int m_scriptDialogsShown = 0;
    bool m_scriptDialogsSilenced = false;
    bool m_scriptDialogsRejected = false;
    std::shared_ptr<ScriptDialogState> m_openDialog;
    struct Question {
        QPointer<QWidget> box;
        std::function<void()> refuse;
    };
    QList<std::shared_ptr<Question>> m_questions;
};

#include "platform/WebBrowser.h"

#include "platform/EngineDialogs.h"
#include "platform/WebContext.h"
#include "platform/WebDialogs.h"

#include <QAction>
#include <QAuthenticator>
#include <QDir>
#include <QEventLoop>
#include <QPrinter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

WebContext *WebBrowser::context() const
{
    return m_context;
}

WebDialogs *WebBrowser::dialogs() const
{
    // Without dialogs every question is answered "no".
    static WebDialogs refuseAll;
    return m_context ? m_context->dialogs() : &refuseAll;
}

// The texts of the control's context, or the plain ones without a context.
static const WebContext::StatusTexts &statusTextsOf(const WebContext *context)
{
    static const WebContext::StatusTexts plain;
    return context ? context->statusTexts() : plain;
}

int WebBrowser::textSizePixels(int level)
{
    static const int sizes[5] = {12, 14, 16, 20, 24};
    return sizes[qBound(0, level, 4)];
}

// The page of one control: asks the control's owner where a new window goes,
// and the installed dialogs whatever the page asks of its user.
class WebBrowserPage : public QWebEnginePage
{
public:
    WebBrowserPage(QWebEngineProfile *profile, WebBrowser *browser)
        : QWebEnginePage(profile, browser), m_browser(browser)
    {
        // Script dialogs and logins are answered when the user answers,
        // where the engine allows it; else the calls below ask.
        EngineDialogs::attach(this, [this](PendingEngineDialog *pending) {
            if (m_browser)
                m_browser->askLater(pending);
            else
                delete pending;
        });
    }

    // (The control has answered its open questions "no" before: its
    // destructor runs before its children's.)
    ~WebBrowserPage() override { EngineDialogs::detach(this); }

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override
    {
        if (m_browser)
            m_browser->runScriptDialog({WebScriptDialog::Alert, origin, msg, QString(), false});
    }

    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override
    {
        return m_browser && m_browser->runScriptDialog({WebScriptDialog::Confirm, origin, msg, QString(), false}).accepted;
    }

    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                          QString *result) override
    {
        if (!m_browser)
            return false;
        const WebScriptDialogAnswer answer =
            m_browser->runScriptDialog({WebScriptDialog::Prompt, origin, msg, defaultValue, false});
        if (answer.accepted && result)
            *result = answer.text;
        return answer.accepted;
    }

    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override
    {
        if (!m_browser)
            return {};
        return m_browser->dialogs()->chooseFiles(m_browser, mode, oldFiles, acceptedMimeTypes);
    }

    // No window here: the engine then asks through newWindowRequested,
    // which says whether the user asked for it.
    QWebEnginePage *createWindow(WebWindowType) override
    {
        return nullptr;
    }

    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && m_browser) {
            m_browser->documentLeaving();
            emit m_browser->BeforeNavigate2(url);
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    QPointer<WebBrowser> m_browser;
};

WebBrowser::WebBrowser(WebContext *context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    QWebEngineProfile *profile = context ? context->profile() : nullptr;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    auto *page = new WebBrowserPage(profile ? profile : QWebEngineProfile::defaultProfile(), this);
    m_view->setPage(page);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    connectPage(page);

    // A print of CmdPrint is over: its printer goes.
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool ok) {
        if (!m_printer)
            return;
        delete m_printer;
        m_printer = nullptr;
        m_printing = false;
        emit PrintFinished(ok);
    });
}

// One open script dialog: its answer, once given, whoever waits for it (the
// engine's pending request, or a nested loop), and its box.
struct ScriptDialogState {
    bool answered = false;
    WebScriptDialogAnswer answer;
    QEventLoop *loop = nullptr;
    std::function<void(const WebScriptDialogAnswer &)> done;
    QPointer<QWidget> box;

    void finish(const WebScriptDialogAnswer &a)
    {
        if (answered)
            return;
        answered = true;
        answer = a;
        if (box) {
            box->hide();
            box->deleteLater();
        }
        // (Let go of whoever waits: it may hold this state.)
        const auto waiting = std::move(done);
        done = nullptr;
        if (waiting)
            waiting(a);
        if (loop)
            loop->quit();
    }
};

void WebBrowser::connectPage(QWebEnginePage *page)
{
    // A page may change its title a thousand times a second; its receivers
    // get the first at once and then the latest at most every interval. The
    // storm's own titles carry it on as well as the timer: a busy engine can
    // hold timers back for seconds.
    m_titleTimer.setSingleShot(true);
    m_titleTimer.setInterval(TitleIntervalMs);
    connect(&m_titleTimer, &QTimer::timeout, this, [this] {
        if (m_titlePending)
            emitTitle();
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString &title) {
        m_title = title;
        m_titlePending = true;
        if (!m_titleTimer.isActive() || m_titleClock.hasExpired(TitleIntervalMs))
            emitTitle();
    });

    // Direct: the request is answered before the engine goes on.
    connect(page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        if (QWebEnginePage *target = requestNewWindow(request.isUserInitiated()))
            request.openIn(target);
    }, Qt::DirectConnection);
    connect(page, &QWebEnginePage::linkHovered, this, [this](const QString &url) {
        if (!url.isEmpty())
            emit StatusTextChange(url);
        else if (!m_loading)
            emit StatusTextChange(statusTextsOf(m_context).done);
    });
    connect(page, &QWebEnginePage::loadStarted, this, [this, page] {
        m_loading = true;
        // Zoom belongs to the document on display: a new one starts at 100 %.
        if (page->zoomFactor() != 1.0)
            page->setZoomFactor(1.0);
        emit StatusTextChange(statusTextsOf(m_context).loading.arg(page->requestedUrl().toDisplayString()));
        emit ProgressChange(0, 100);
    });
    connect(page, &QWebEnginePage::loadProgress, this, [this](int p) {
        if (m_loading)
            emit ProgressChange(p, 100);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool) {
        m_loading = false;
        emit ProgressChange(0, 0);
        emit StatusTextChange(statusTextsOf(m_context).done);
        emit DocumentComplete(page->url());
    });
    // Queued: the receiver may destroy this control, which must not happen
    // while the page is still inside its own signal.
    connect(page, &QWebEnginePage::windowCloseRequested, this, &WebBrowser::WindowClosing,
            Qt::QueuedConnection);

    connect(page, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *auth) { askLogin(url, auth, false); });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *auth, const QString &) { askLogin(url, auth, true); });

    // A certificate error waits for the user's answer; no answer is "no".
    connect(page, &QWebEnginePage::certificateError, this, &WebBrowser::askCertificate);

    // Camera, microphone, location, notifications ...: refused unless the user allows.
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this, page](const QUrl &origin, QWebEnginePage::Feature feature) {
                QPointer<QWebEnginePage> p(page);
                QTimer::singleShot(0, this, [this, p, origin, feature] {
                    if (!p)
                        return;
                    const bool allow = dialogs()->allowFeature(this, origin, feature);
                    if (p)
                        p->setFeaturePermission(origin, feature,
                                                allow ? QWebEnginePage::PermissionGrantedByUser
                                                      : QWebEnginePage::PermissionDeniedByUser);
                });
            });

    // Full screen only when the user allows; leaving it is always allowed.
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        QWidget *top = window();
        if (!request.toggleOn()) {
            request.accept();
            leaveFullScreen();
            return;
        }
        if (!dialogs()->allowFullScreen(this, request.origin())) {
            request.reject();
            return;
        }
        request.accept();
        if (!m_inFullScreen)
            m_stateBeforeFullScreen = top->windowState();
        m_inFullScreen = true;
        top->setWindowState(top->windowState() | Qt::WindowFullScreen);
    });

    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                m_lostUrl = page->url().isEmpty() ? page->requestedUrl() : page->url();
                // Not from inside the engine's own notification.
                QTimer::singleShot(0, this, &WebBrowser::showCrashPage);
            });
}

WebBrowser::~WebBrowser()
{
    // Open questions answer "no" while the page is still whole.
    refuseQuestions();
    // A page that goes while it holds the window in full screen gives it back.
    leaveFullScreen();
    delete m_printer;
}

// Only the control that put the window in full screen takes it out again,
// back to the state it found.
void WebBrowser::leaveFullScreen()
{
    if (!m_inFullScreen)
        return;
    m_inFullScreen = false;
    window()->setWindowState(m_stateBeforeFullScreen);
}

void WebBrowser::showCrashPage()
{
    static const WebContext::CrashTexts plain;
    const WebContext::CrashTexts &t = m_context ? m_context->crashTexts() : plain;
    const QString address = m_lostUrl.toString(QUrl::FullyEncoded);
    const QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
        "<body style=\"font-family: sans-serif; margin: 40px\"><h2>%1</h2><p>%2</p>"
        "<p><a id=\"reload\" href=\"%3\">%4</a></p></body></html>")
        .arg(t.title.toHtmlEscaped(), t.message.toHtmlEscaped(), address.toHtmlEscaped(),
             t.reload.arg(m_lostUrl.toDisplayString()).toHtmlEscaped());
    page()->setHtml(html, QUrl(QStringLiteral("about:blank")));
    emit RendererTerminated();
}

QWebEnginePage *WebBrowser::page() const
{
    return m_view->page();
}

void WebBrowser::emitTitle()
{
    m_titlePending = false;
    m_titleTimer.start();
    m_titleClock.start();
    emit TitleChange(m_title);
}

QWebEnginePage *WebBrowser::requestNewWindow(bool userInitiated)
{
    WebBrowser *target = nullptr;
    bool cancel = false;
    emit NewWindow2(&target, &cancel, userInitiated);
    if (cancel || !target)
        return nullptr;
    return target->page();
}

// A silenced page may show dialogs again once it navigates. Counted here, as
// the engine asks for the navigation: the engine's own "load started" comes
// from a timer, on a busy machine after the new page's first dialogs.
void WebBrowser::documentLeaving()
{
    m_scriptDialogsShown = 0;
    m_scriptDialogsSilenced = false;
}

// Shows dialog's box; done gets the answer once. Null (and done is not
// called) when the page may show no dialog now: silenced, going, or inside
// another one.
std::shared_ptr<ScriptDialogState> WebBrowser::openScriptDialog(WebScriptDialog dialog, ScriptDone done)
{
    if (m_scriptDialogsSilenced || m_scriptDialogsRejected || m_openDialog)
        return nullptr;
    dialog.offerSilence = m_scriptDialogsShown > 0;
    ++m_scriptDialogsShown;

    auto state = std::make_shared<ScriptDialogState>();
    m_openDialog = state;
    QPointer<WebBrowser> self(this);
    state->done = [self, state, done = std::move(done)](const WebScriptDialogAnswer &a) {
        if (self && self->m_openDialog == state) {
            self->m_openDialog.reset();
            if (a.silence)
                self->m_scriptDialogsSilenced = true;
        }
        if (done)
            done(a);
    };
    QWidget *box = dialogs()->showScriptDialog(this, dialog, [state](const WebScriptDialogAnswer &a) { state->finish(a); });
    if (!state->answered)
        state->box = box;
    else if (box)
        box->deleteLater();
    return state;
}

// Where the engine's question cannot wait: the page's call waits for the
// answer in a nested event loop, in which everything of this program (other
// tabs, the address bar, closing this tab) goes on, but none of the engine's
// own work.
WebScriptDialogAnswer WebBrowser::runScriptDialog(WebScriptDialog dialog)
{
    auto state = openScriptDialog(std::move(dialog), nullptr);
    if (!state)
        return {};
    QPointer<WebBrowser> self(this);
    ++m_scriptDialogDepth;
    if (!state->answered) {
        QEventLoop loop;
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
    }
    // A loop ended by the application's end is no answer.
    state->finish({});
    if (!self)
        return {};
    --m_scriptDialogDepth;
    // Queued: whoever waits to destroy this control does it once the engine
    // is out of this call.
    QMetaObject::invokeMethod(this, &WebBrowser::ScriptDialogReturned, Qt::QueuedConnection);
    return state->answer;
}

// The engine's question waits for the answer, and this control owns it
// until then (deleting it answers "no").
void WebBrowser::askLater(PendingEngineDialog *pending)
{
    QPointer<PendingEngineDialog> p(pending);
    pending->setParent(this);
    if (pending->kind() == PendingEngineDialog::Login) {
        QWidget *box = dialogs()->showLogin(this, pending->url(), pending->realm(), pending->proxy(),
                                            [p](bool accepted, const QString &user, const QString &password) {
                                                if (!p)
                                                    return;
                                                p->answer(accepted, user, password);
                                                p->deleteLater();
                                            });
        if (p && !p->answered())
            keepQuestion(box, [p] { delete p; });
        return;
    }
    static const WebScriptDialog::Kind kinds[] = {WebScriptDialog::Alert, WebScriptDialog::Confirm,
                                                  WebScriptDialog::Prompt};
    WebScriptDialog dialog{kinds[pending->kind()], pending->url(), pending->message(), pending->defaultText(), false};
    auto state = openScriptDialog(dialog, [p](const WebScriptDialogAnswer &a) {
        if (!p)
            return;
        p->answer(a.accepted, a.text);
        p->deleteLater();
    });
    if (!state) {
        delete pending;
        return;
    }
    // The engine gave the question up (the page went elsewhere): its box goes.
    connect(pending, &PendingEngineDialog::cancelled, this, [state] { state->finish({}); });
}

void WebBrowser::keepQuestion(QWidget *box, std::function<void()> refuse)
{
    auto q = std::make_shared<Question>();
    q->box = box;
    q->refuse = std::move(refuse);
    m_questions.append(q);
    // Answered: forgotten.
    if (box)
        connect(box, &QObject::destroyed, this, [this, q] { m_questions.removeOne(q); });
}

void WebBrowser::refuseQuestions()
{
    if (m_openDialog)
        m_openDialog->finish({});
    const auto questions = m_questions;
    m_questions.clear();
    for (const auto &q : questions) {
        if (q->box) {
            q->box->hide();
            q->box->deleteLater();
        }
        if (q->refuse)
            q->refuse();
    }
}

// A login the page's own call asks (where the engine's question cannot
// wait): answered inside that call, in a nested loop.
void WebBrowser::askLogin(const QUrl &url, QAuthenticator *auth, bool proxy)
{
    struct Answer {
        bool given = false;
        bool accepted = false;
        QString user, password;
        QEventLoop *loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    auto give = [answer](bool accepted, const QString &user, const QString &password) {
        if (answer->given)
            return;
        *answer = {true, accepted, user, password, answer->loop};
        if (answer->loop)
            answer->loop->quit();
    };
    QPointer<QWidget> box = dialogs()->showLogin(this, url, auth->realm(), proxy, give);
    QPointer<WebBrowser> self(this);
    if (!answer->given) {
        keepQuestion(box, [give] { give(false, QString(), QString()); });
        ++m_scriptDialogDepth;
        QEventLoop loop;
        answer->loop = &loop;
        loop.exec();
        answer->loop = nullptr;
        if (self) {
            --m_scriptDialogDepth;
            QMetaObject::invokeMethod(this, &WebBrowser::ScriptDialogReturned, Qt::QueuedConnection);
        }
    }
    if (box) {
        box->hide();
        box->deleteLater();
    }
    if (self && answer->given && answer->accepted) {
        auth->setUser(answer->user);
        auth->setPassword(answer->password);
    } else {
        *auth = QAuthenticator(); // a null authenticator cancels the request
    }
}

// The engine lets a certificate error wait for the answer.
void WebBrowser::askCertificate(const QWebEngineCertificateError &e)
{
    QWebEngineCertificateError error = e;
    if (!error.isOverridable()) {
        error.rejectCertificate();
        return;
    }
    error.defer();
    auto open = std::make_shared<bool>(true);
    auto answer = [error, open](bool yes) mutable {
        if (!*open)
            return;
        *open = false;
        if (yes)
            error.acceptCertificate();
        else
            error.rejectCertificate();
    };
    QWidget *box = dialogs()->showCertificateError(this, error.url(), int(error.type()), answer);
    if (*open)
        keepQuestion(box, [answer]() mutable { answer(false); });
}

void WebBrowser::rejectScriptDialogs()
{
    m_scriptDialogsRejected = true;
    refuseQuestions();
}

void WebBrowser::Navigate(const QString &address)
{
    const QString text = address.trimmed();
    const QUrl url = text.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromUserInput(text);
    m_view->setUrl(url);
}

bool WebBrowser::GoBack()
{
    if (!page()->history()->canGoBack())
        return false;
    page()->triggerAction(QWebEnginePage::Back);
    return true;
}

bool WebBrowser::GoForward()
{
    if (!page()->history()->canGoForward())
        return false;
    page()->triggerAction(QWebEnginePage::Forward);
    return true;
}

bool WebBrowser::ExecWB(int command, int option, const QVariant &in)
{
    Q_UNUSED(option);
    switch (command) {
    case CmdSaveAs:
        return saveAs();
    case CmdPrint:
        return print();
    case CmdPrintPreview:
        dialogs()->showPrintPreview(this);
        return true;
    case CmdProperties:
        return showProperties();
    case CmdCut:
        page()->triggerAction(QWebEnginePage::Cut);
        return true;
    case CmdCopy:
        page()->triggerAction(QWebEnginePage::Copy);
        return true;
    case CmdPaste:
        page()->triggerAction(QWebEnginePage::Paste);
        return true;
    case CmdSelectAll:
        page()->triggerAction(QWebEnginePage::SelectAll);
        return true;
    case CmdZoom: {
        bool ok = false;
        const int level = in.toInt(&ok);
        if (!ok || level < 0 || level > 4)
            return false;
        page()->settings()->setFontSize(QWebEngineSettings::DefaultFontSize, textSizePixels(level));
        return true;
    }
    case CmdStop:
        page()->triggerAction(QWebEnginePage::Stop);
        return true;
    case CmdRefresh:
        page()->triggerAction(QWebEnginePage::Reload);
        return true;
    default:
        return false;
    }
}

QString WebBrowser::LocationURL() const
{
    return page()->url().toString();
}

QString WebBrowser::LocationName() const
{
    return page()->title();
}

void WebBrowser::setPageZoom(double factor)
{
    page()->setZoomFactor(qBound(MinZoom, factor, MaxZoom));
}

double WebBrowser::pageZoom() const
{
    return page()->zoomFactor();
}

// A file name made of the page's title (or host), without characters a file
// system refuses.
static QString suggestedFileName(const QWebEnginePage *page)
{
    QString name = page->title().trimmed();
    if (name.isEmpty())
        name = page->url().host();
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name) {
        if (bad.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    }
    name = name.left(100).trimmed();
    return name.isEmpty() ? QStringLiteral("page") : name;
}

bool WebBrowser::saveAs()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QString path = QDir(dir).filePath(suggestedFileName(page()) + QStringLiteral(".mhtml"));
    auto format = QWebEngineDownloadRequest::MimeHtmlSaveFormat;
    if (!dialogs()->chooseSaveAs(this, &path, &format) || path.isEmpty())
        return false;
    page()->save(path, format);
    return true;
}

bool WebBrowser::print()
{
    if (m_printing)
        return false;
    auto *printer = new QPrinter(QPrinter::HighResolution);
    if (!dialogs()->choosePrinter(this, printer)) {
        delete printer;
        return false;
    }
    m_printer = printer;
    m_printing = true;
    m_view->print(printer);
    return true;
}

bool WebBrowser::printAndWait(QPrinter *printer)
{
    if (m_printing || !printer)
        return false;
    m_printing = true;
    QPointer<WebBrowser> self(this);
    QEventLoop loop;
    connect(m_view, &QWebEngineView::printFinished, &loop, [&loop](bool ok) { loop.exit(ok ? 0 : 1); });
    connect(m_view, &QObject::destroyed, &loop, [&loop] { loop.exit(1); });
    m_view->print(printer);
    const bool ok = loop.exec() == 0;
    if (self)
        m_printing = false;
    return ok;
}

bool WebBrowser::showProperties()
{
    WebPageProperties props;
    props.title = page()->title();
    props.address = page()->url().toDisplayString();
    props.protocol = page()->url().scheme();
    // The document's own answers arrive later; a newer request or a closed
    // control makes them stale.
    const int request = ++m_propertiesRequest;
    QPointer<WebBrowser> self(this);
    page()->runJavaScript(QStringLiteral(
        "(function(){var n=(performance.getEntriesByType&&performance.getEntriesByType('navigation')[0])||null;"
        "return {type:document.contentType||'',encoding:document.characterSet||'',"
        "modified:document.lastModified||'',size:n?(n.decodedBodySize||n.encodedBodySize||0):0};})()"),
        // Asked in a world of its own, so the page's scripts cannot answer in its place.
        QWebEngineScript::ApplicationWorld,
        [self, request, props](const QVariant &result) mutable {
            if (!self || request != self->m_propertiesRequest)
                return;
            const QVariantMap m = result.toMap();
            props.type = m.value(QStringLiteral("type")).toString();
            props.encoding = m.value(QStringLiteral("encoding")).toString();
            props.lastModified = m.value(QStringLiteral("modified")).toString();
            const qint64 size = m.value(QStringLiteral("size")).toLongLong();
            props.size = size > 0 ? size : -1;
            self->dialogs()->showProperties(self, props);
        });
    return true;
}

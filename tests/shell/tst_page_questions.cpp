// A page waiting for its user's answer (alert, confirm, prompt, a site's
// login, a certificate error) holds up no other tab: against the real main
// window and the real Qt WebEngine, with sites on 127.0.0.1 served by the test
// itself (one of them over TLS with a self-signed certificate made here).
#include "PageInput.h"

#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "browser/shell/UnitFrameWebBrowser.h"
#include "platform/EngineDialogs.h"
#include "platform/MessageBox.h"
#include "platform/WebBrowser.h"
#include "platform/WebEngineSetup.h"
#include "tests/common/Named.h"
#include "tests/common/Screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Upper bound for every wait that does not measure how fast another tab responds; it is sized for
// loading pages in a real engine rather than for speed.
constexpr int Timeout = 60000;
// A typed address in another tab is requested, and its script runs, within
// this while a question waits (the goal is 2 s; the margin is for a loaded
// machine).
constexpr int OtherTabBoundMs = 5000;

// Builds a minimal UTF-8 HTML document whose title is what the test later reads back from the tab
// text or from the page's title.
QByteArray page(const QByteArray &title, const QByteArray &body = "")
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
         + "</body></html>";
}

// A small site on 127.0.0.1, plain or over TLS, that sees each request's
// headers and remembers every request's target.
class Site : public QObject
{
public:
    // One parsed request: the target from the request line, and the raw header block up to but not
    // including the blank line.
    struct Request {
        QString target;
        QByteArray head;
    };
    using Handler = std::function<QByteArray(const Request &)>; // the whole reply

    // The handler builds the complete HTTP response bytes, status line included, and Site writes
    // them as they are.
    explicit Site(Handler handler) : m_handler(std::move(handler)) {}

    bool startPlain() { return listen(new QTcpServer(this)); }
    bool startTls(const QSslConfiguration &tls)
    {
        auto *server = new QSslServer(this);
        server->setSslConfiguration(tls);
        return listen(server);
    }
    // The path is appended unchanged, so url(QString()) gives just the scheme, host and port; the
    // window uses that as its start address.
    QString url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(m_server->serverPort()).arg(path);
    }
    // Counts the remembered targets that start with prefix; the bool from startsWith adds 0 or 1,
    // so "/tick?" counts every numbered tick request.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &t : m_targets)
            n += t.startsWith(prefix);
        return n;
    }

private:
    // Port 0 lets the system pick a free port, which url() then reads back through serverPort().
    bool listen(QTcpServer *server)
    {
        m_server = server;
        m_tls = qobject_cast<QSslServer *>(server) != nullptr;
        connect(server, &QTcpServer::pendingConnectionAvailable, this, &Site::accept);
        return server->listen(QHostAddress::LocalHost, 0);
    }
    void accept()
    {
        // Drains every pending connection, because one signal can stand for several sockets that
        // arrived together.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // Sockets delete themselves on disconnect; their key in m_buffers has already been
            // removed once a full header block was handled.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    // Accumulates bytes per socket until the header terminator arrives, so a request split across
    // several reads is still parsed once; any body is ignored.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        r.head = buffer.left(end);
        // The buffer is dropped before replying because each connection serves exactly one request
        // and is then closed.
        m_buffers.remove(socket);
        const QList<QByteArray> line = r.head.left(r.head.indexOf("\r\n")).split(' ');
        // The request line "GET /x HTTP/1.1" splits on spaces into three parts, and part 1 is the
        // target; a malformed line gives an empty target, which is still recorded.
        r.target = line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString();
        m_targets.append(r.target);
        socket->write(m_handler(r));
        socket->disconnectFromHost();
    }

    Handler m_handler;
    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_targets;
};

// Content-Length is taken from the body, and Connection: close matches Site closing each socket
// after one reply; no-store keeps the engine from answering a later load from its cache.
QByteArray reply(const QByteArray &body, const QByteArray &status = "200 OK", const QByteArray &headers = "")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" + headers
         + "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
         + "\r\n\r\n" + body;
}

// The open question box over browser's page, if any (of any kind).
QWidget *openBox(WebBrowser *browser)
{
    if (!browser)
        return nullptr;
    // Only direct children of the browser are searched. isVisibleTo still reports a box whose
    // whole tab is hidden, so the box is found even while another tab is current.
    for (QWidget *w : browser->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString name = w->objectName();
        if ((name == QLatin1String("frmScriptDialog") || name == QLatin1String("frmLoginDialog")
             || name == QLatin1String("frmCertificateDialog"))
            && w->isVisibleTo(browser))
            return w;
    }
    return nullptr;
}

} // namespace

class PageQuestionsTest : public QObject
{
    Q_OBJECT
public:
    explicit PageQuestionsTest(const QString &root) : m_root(root) {}

private slots:
    void initTestCase();
    void cleanup();
    void otherTabsGoOn_data();
    void otherTabsGoOn();

private:
    WebBrowser *type(const QString &address);
    TabControl *tabs() const { return named<TabControl>(m_w.get(), "PclParent"); }

    QString m_root;
    std::unique_ptr<Site> m_site;
    std::unique_ptr<Site> m_tlsSite;
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<TFormMain> m_w;
    QList<MessageBox::Request> m_boxes;
};

// Fails the whole run early if the engine cannot defer its answer to a page question or if Qt has
// no TLS backend, since every row depends on both.
void PageQuestionsTest::initTestCase()
{
    QVERIFY2(EngineDialogs::canAnswerLater(), "this Qt WebEngine cannot answer a page's questions later");
    QVERIFY2(QSslSocket::supportsSsl(), "Qt Network has no TLS backend");

    // A self-signed certificate for 127.0.0.1.
    const QString key = m_root + QStringLiteral("/key.pem");
    const QString cert = m_root + QStringLiteral("/cert.pem");
    QProcess openssl;
    // -nodes writes an unencrypted key that QSslKey can load without a passphrase. The certificate
    // is self-signed, so the engine reports a certificate error for the TLS site, and that error
    // is the certificate question.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // On failure the message is openssl's own stderr.
    QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
    QFile keyFile(key), certFile(cert);
    QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    QVERIFY(!tls.privateKey().isNull() && !tls.localCertificate().isNull());

    // The TLS site answers every path with the same page, which is why the certificate row expects
    // the title "secure page" for /secure.html.
    m_tlsSite = std::make_unique<Site>([](const Site::Request &) { return reply(page("secure page")); });
    QVERIFY(m_tlsSite->startTls(tls));

    // Each question page puts the answer it got into its title.
    static const QByteArray answer = "document.title = 'answer:' + JSON.stringify(r);";
    m_site = std::make_unique<Site>([](const Site::Request &r) -> QByteArray {
        const QString path = QUrl(r.target).path();
        if (path == QLatin1String("/alert.html"))
            return reply(page("alert", "<script>var r = alert('警告'); " + answer + "</script>"));
        if (path == QLatin1String("/confirm.html"))
            return reply(page("confirm", "<script>var r = confirm('继续吗？'); " + answer + "</script>"));
        if (path == QLatin1String("/prompt.html"))
            return reply(page("prompt", "<script>var r = prompt('您的名字？', '默认'); " + answer + "</script>"));
        if (path == QLatin1String("/login.html")) {
            // The header block is lowercased only to find the header; header names are ASCII, so
            // offsets found in the lowercased copy are valid in the original.
            const int at = r.head.toLower().indexOf("\r\nauthorization: basic ");
            if (at < 0)
                return reply(page("refused"), "401 Unauthorized", "WWW-Authenticate: Basic realm=\"lz test\"\r\n");
            // 23 is the length of "\r\nauthorization: basic ", so the value starts right after it
            // and runs to the next CRLF; it is cut from the original head so the case of the
            // base64 text is kept.
            const QByteArray value = r.head.mid(at + 23, r.head.indexOf("\r\n", at + 2) - at - 23);
            return reply(page("login " + QByteArray::fromBase64(value.trimmed())));
        }
        if (path == QLatin1String("/b.html"))
            return reply(page("Page B", "<h1>页面 B 已打开</h1><script>fetch('/b-script');</script>"));
        // A background page asking its site every 100 ms.
        if (path == QLatin1String("/ticker.html"))
            return reply(page("ticker", "<script>var n = 0; setInterval(function () { fetch('/tick?' + (++n)); }, 100);"
                                        "</script>"));
        if (path == QLatin1String("/Find.asp"))
            return reply(page("Start page"));
        // Any other target, for example an icon request, gets an empty 404 and is still counted.
        return reply(QByteArray(), "404 Not Found");
    });
    QVERIFY(m_site->startPlain());

    // Any application message box is recorded and answered Ok at once, so none can block the run;
    // each row finally asserts that none was raised.
    MessageBox::setHook([this](const MessageBox::Request &r) {
        m_boxes.append(r);
        return QMessageBox::Ok;
    });
}

void PageQuestionsTest::cleanup()
{
    // The window is destroyed before the folder it was started from is removed.
    m_w.reset();
    m_appDir.reset();
}

// Enters the address as a user would and returns the new tab's browser, or null if the tab count
// did not grow by exactly one.
WebBrowser *PageQuestionsTest::type(const QString &address)
{
    auto *bar = named<QComboBox>(m_w.get(), "cmbAddr");
    const int before = tabs()->count();
    bar->setEditText(address);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Return);
    if (tabs()->count() != before + 1)
        return nullptr;
    return m_w->tabManager()->GetNewTabDispatch();
}

enum Question { Alert, Confirm, Prompt, Login, Certificate };

void PageQuestionsTest::otherTabsGoOn_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("closeTab"); // close the waiting tab instead of answering
    QTest::addColumn<QString>("answered"); // the waiting page's title once answered

    QTest::newRow("alert") << int(Alert) << "/alert.html" << false << "answer:undefined";
    QTest::newRow("confirm") << int(Confirm) << "/confirm.html" << false << "answer:true";
    QTest::newRow("prompt") << int(Prompt) << "/prompt.html" << false << "answer:\"岚舟 <b>\"";
    QTest::newRow("login") << int(Login) << "/login.html" << false << "login 用户:密码";
    QTest::newRow("certificate") << int(Certificate) << "/secure.html" << false << "secure page";
    QTest::newRow("confirm, its tab closed") << int(Confirm) << "/confirm.html" << true << "";
    QTest::newRow("login, its tab closed") << int(Login) << "/login.html" << true << "";
}

void PageQuestionsTest::otherTabsGoOn()
{
    QFETCH(int, question);
    QFETCH(QString, path);
    QFETCH(bool, closeTab);
    QFETCH(QString, answered);

    // Each row gets a fresh application folder holding a copy of the built lzdat.dll, while both
    // sites and their request counts persist across rows.
    m_appDir = std::make_unique<QTemporaryDir>(m_root + QStringLiteral("/app-XXXXXX"));
    const QString delivered = qEnvironmentVariable("LZ_APP_DIR") + QStringLiteral("/lzdat.dll");
    QVERIFY(QFile::copy(delivered, m_appDir->path() + QStringLiteral("/lzdat.dll")));
    m_w = std::make_unique<TFormMain>(m_appDir->path() + QLatin1Char('/'), m_site->url(QString()));
    m_w->resize(1000, 700);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));

    // A background tab whose page asks its site every 100 ms.
    WebBrowser *ticker = type(m_site->url(QStringLiteral("/ticker.html")));
    QVERIFY(ticker);
    // Three ticks show that the background page is running before any question is raised.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->count(QStringLiteral("/tick?")) >= 3, Timeout);

    // Tab A: its page asks.
    const QString address = question == Certificate
        ? m_tlsSite->url(path)
        : m_site->url(path);
    QPointer<WebBrowser> a = type(address);
    QVERIFY(a);
    // Read right after tab A was added, so the last sheet is tab A's; the QPointer later shows
    // whether the sheet was deleted.
    QPointer<QWidget> sheetA = m_w->tabManager()->SheetList.last();
    QTRY_VERIFY_WITH_TIMEOUT(openBox(a), Timeout);
    QPointer<QWidget> box = openBox(a);
    // B is added after this, so the count is tabsWithA + 1 until A goes; the close branch then
    // expects exactly tabsWithA again.
    const int tabsWithA = tabs()->count();

    // Meanwhile a typed address loads in tab B: its site sees it, and its
    // script runs; the background page goes on asking.
    const int ticks = m_site->count(QStringLiteral("/tick?"));
    const int bLoads = m_site->count(QStringLiteral("/b.html"));
    const int bScripts = m_site->count(QStringLiteral("/b-script"));
    QElapsedTimer clock;
    clock.start();
    QPointer<WebBrowser> b = type(m_site->url(QStringLiteral("/b.html")));
    QVERIFY(b);
    QTRY_VERIFY_WITH_TIMEOUT(m_site->count(QStringLiteral("/b.html")) == bLoads + 1, OtherTabBoundMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_site->count(QStringLiteral("/b-script")) == bScripts + 1, OtherTabBoundMs);
    qInfo("tab B requested and its script run %lld ms after the address was typed", clock.elapsed());
    // At one fetch every 100 ms, five new ticks take about half a second, well inside the bound if
    // the background page is not held up.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->count(QStringLiteral("/tick?")) >= ticks + 5, OtherTabBoundMs);
    QVERIFY(PageInput::waitForPage(b, QStringLiteral("/b.html"), Timeout));
    QTRY_COMPARE_WITH_TIMEOUT(tabs()->tabText(tabs()->count() - 1), QStringLiteral("Page B"), Timeout);
    QVERIFY(box && !box->isVisible()); // it hides with its tab
    saveScreenshot(m_w.get(), QStringLiteral("questions-%1-other-tab").arg(QTest::currentDataTag()));

    // Back on tab A, its box is still up, and its page still waits.
    tabs()->setCurrentWidget(sheetA);
    QTRY_VERIFY_WITH_TIMEOUT(box && box->isVisible(), Timeout);
    saveScreenshot(m_w.get(), QStringLiteral("questions-%1-waiting-tab").arg(QTest::currentDataTag()));
    // For rows that close the tab, answered is empty and the title check does not apply.
    QVERIFY(a->page()->title() != answered || closeTab);

    if (closeTab) {
        named<QAction>(m_w.get(), "C1")->trigger();
        // Gone at once, with its page.
        QCOMPARE(tabs()->count(), tabsWithA);
        // The QPointers turning null show that the browser and its sheet were deleted
        // synchronously, not merely hidden.
        QVERIFY(!a);
        QVERIFY(!sheetA);
        // The rest goes on.
        const int more = m_site->count(QStringLiteral("/tick?"));
        // Three more ticks after the close show that the remaining tabs keep running.
        QTRY_VERIFY_WITH_TIMEOUT(m_site->count(QStringLiteral("/tick?")) >= more + 3, Timeout);
        QVERIFY(m_boxes.isEmpty());
        return;
    }

    switch (Question(question)) {
    case Alert:
        named<QPushButton>(box, "btnScriptOk")->click();
        break;
    case Confirm:
        named<QPushButton>(box, "btnScriptOk")->click();
        break;
    case Prompt: {
        auto *edit = named<QLineEdit>(box, "edtScriptPrompt");
        // The field starts with the default value that the page passed as prompt's second
        // argument.
        QCOMPARE(edit->text(), QStringLiteral("默认"));
        // The markup is expected back as literal text inside the JSON string, so it is handed to
        // the page as a string and not parsed.
        edit->setText(QStringLiteral("岚舟 <b>"));
        named<QPushButton>(box, "btnScriptOk")->click();
        break;
    }
    case Login:
        // Basic authentication sends "user:password", which the site decodes into the title "login
        // 用户:密码".
        named<QLineEdit>(box, "edtLoginUser")->setText(QStringLiteral("用户"));
        named<QLineEdit>(box, "edtLoginPassword")->setText(QStringLiteral("密码"));
        named<QPushButton>(box, "btnLoginOk")->click();
        break;
    case Certificate:
        named<QPushButton>(box, "btnCertificateYes")->click();
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(a->page()->title(), answered, Timeout);
    // Once answered, the box is deleted rather than just hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!box, Timeout);
    QVERIFY(!openBox(a));
    QVERIFY(m_boxes.isEmpty());
}

int main(int argc, char *argv[])
{
    // The root folder is created first and outlives the test object that uses it for the key, the
    // certificate and the application folders.
    QTemporaryDir root;
    // Engine flags are prepared so they are in place before the application object is created.
    WebEngineSetup::prepareFlags();
    QApplication app(argc, argv);
    PageQuestionsTest test(root.path());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_page_questions.moc"

// The real main window with the real Qt WebEngine against pages served from
// 127.0.0.1 by the test itself.
#include "PageInput.h"

#include "browser/common/AddressRules.h"
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "browser/shell/UnitFrameWebBrowser.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "platform/WebBrowser.h"
#include "platform/WebContext.h"
#include "platform/WebDialogs.h"
#include "platform/WebEngineSetup.h"
#include "store/Dmsystem.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/FakeWebDialogs.h"
#include "tests/common/LoopbackServer.h"
#include "tests/common/Named.h"
#include "tests/common/PageScript.h"
#include "tests/common/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = 40000;  // generous: the machines running the tests are shared

// Same HTML shell as the other trap pages, taking C strings. Title and body are inserted
// unescaped.
QByteArray page(const char *title, const char *body = "")
{
    return QByteArray("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title
         + "</title></head><body>" + body + "</body></html>";
}

// Counts how often a widget is shown and hidden.
class ShowCounter : public QObject
{
public:
    // Installs itself on w at once, so only Show and Hide events after construction are counted.
    explicit ShowCounter(QWidget *w) { w->installEventFilter(this); }
    int shows = 0, hides = 0;

protected:
    // Never consumes an event: returning false lets the widget handle its own Show and Hide as
    // usual.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        else if (e->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

// Drags the tab at page from to x on the strip with the left button, in small
// steps as a hand would, and lets go there.
void dragTab(TabStrip *strip, int from, int x)
{
    // Presses at the centre of the tab at index from, then moves only along that row, keeping y
    // fixed.
    const QPoint start = strip->tabRect(from).center();
    // Events go straight to the strip through sendEvent, so no real cursor moves and no other
    // window can take them.
    auto send = [strip](QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, strip->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Moves in 10-pixel steps toward x. From 400 to 135, the moves land at 390, 380 and so on down
    // to 140, then there is a final move and a release at exactly 135.
    const int step = x > start.x() ? 10 : -10;
    for (int at = start.x() + step; step > 0 ? at < x : at > x; at += step)
        send(QEvent::MouseMove, QPoint(at, start.y()), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(x, start.y()), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(x, start.y()), Qt::LeftButton, Qt::NoButton);
}

// The stored address of the record titled title; empty when there is none.
QString recordedAddress(TFormMain *w, const QString &title)
{
    // Looks the record up by title in the window's store.
    const std::optional<BtRecord> record = w->store()->findByTitle(title);
    return record ? record->ur : QString();
}

} // namespace

// Test functions open their own window with openWindow, and cleanup drops it. The browserKeys rows
// are the exception: they hand one window on from row to row through m_keptWindow.
class MainWindowTest : public QObject
{
    Q_OBJECT
public:
    // Program folders are made under root, which must outlive the application:
    // the web engine still writes to a profile for a moment after it is gone.
    explicit MainWindowTest(const QString &root) : m_root(root) {}

private slots:
    void initTestCase();
    // Destroys the window kept by the last browserKeys row, after every test has run.
    void cleanupTestCase() { m_keptWindow.reset(); }
    void init();
    void cleanup();

    void goOpensNewTabWithCaption();
    void newWindowsBecomeTabs();
    void pageClosingItselfClosesItsOwnTab_data();
    void pageClosingItselfClosesItsOwnTab();
    void firstTabClosingItselfReloadsAddressBarAddress();
    void progressShowsAndHides();
    void progressRule_data();
    void progressRule();
    void closeCurrentAndCloseAll();
    void backAndForward_data();
    void backAndForward();
    void typingIntoAPageForm();
    void sizeRuleAndMaximiseRestoreButtons();
    void fullScreenAndMinimise();
    void missingStoreIsReportedOnce();
    void browserKeys_data();
    void browserKeys();
    void pageFieldKeepsItsEditingKeys();
    void middleClickClosesTabButNeverTheFirst();
    void statusBarShowsTheCurrentTabOnly();
    void draggedTabTakesItsPageAlong();
    void ctrlShiftTReopensTheLastClosedTab();
    void everyMenuItemAndButtonIsServedOnce();

private:
    // A window on a program folder holding a copy of the delivered store,
    // shown, with its first tab's start page loaded.
    std::unique_ptr<TFormMain> openWindow(bool withStore = true);
    // Go to path through the address bar (an item with a title and the double bar).
    WebBrowser *go(const QString &path);
    // Every wait uses the shared Timeout.
    bool waitForPage(WebBrowser *b, const QString &path);
    // Empty when the tab control, SheetList and FrameList are in step.
    QString tabsOutOfStep() const;

    QString m_root;
    LoopbackServer m_server;
    // Accepts connections and never answers: a page that loads from it never
    // finishes.
    QTcpServer m_silent;
    // Every message box the window raised since init, each already answered Ok by the hook.
    QList<MessageBox::Request> m_boxes;
    // Folder of the window openWindow made last. Auto-removal is off, so its files stay under
    // m_root after a reset.
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<TFormMain> m_w;
    // One window serves every row of a table that asks to keep it.
    std::unique_ptr<TFormMain> m_keptWindow;
    // Set by a row that wants its window kept. cleanup reads it and clears it.
    bool m_keepWindow = false;
};

void MainWindowTest::initTestCase()
{
    // Routes are set once for every test. /slow.html embeds an image from m_silent, so its load
    // never completes, and the progress bar and status stay busy until the load is stopped.
    QVERIFY(m_server.start());
    m_server.setPage(QStringLiteral("/Find.asp"), page("Start page"));
    m_server.setPage(QStringLiteral("/a.html"),
                     page("Page A long title",
                          "<a id=\"blank\" href=\"/b.html\" target=\"_blank\">b</a>"
                          "<a id=\"same\" href=\"/b.html\">b here</a>"
                          "<button id=\"open\" onclick=\"window.open('/c.html')\">c</button>"));
    m_server.setPage(QStringLiteral("/b.html"), page("Page B"));
    m_server.setPage(QStringLiteral("/c.html"), page("Page C"));
    m_server.setPage(QStringLiteral("/stale.html"), page("Stale"));
    m_server.setPage(QStringLiteral("/closer.html"), page("Closer"));
    m_server.setPage(QStringLiteral("/form.html"),
                     page("Form", "<form action=\"/submitted\" method=\"get\">"
                                  "<input id=\"f1\" name=\"f1\" autofocus>"
                                  "<input id=\"f2\" name=\"f2\">"
                                  "<input type=\"submit\" value=\"ok\"></form>"));
    m_server.setPage(QStringLiteral("/submitted"), page("Submitted"));
    m_server.setPage(QStringLiteral("/form2.html"), page("Form two", "<input id=\"f1\" name=\"f1\" autofocus>"));
    // Must listen before the slow page is built, because that page needs the port the listener was
    // given.
    QVERIFY(m_silent.listen(QHostAddress::LocalHost));
    m_server.setPage(QStringLiteral("/slow.html"),
                     page("Slow", QStringLiteral("<img src=\"http://127.0.0.1:%1/never.png\">")
                                      .arg(m_silent.serverPort()).toUtf8().constData()));

    // Every message box the window raises is recorded and answered Ok at once, instead of opening
    // a modal dialog.
    MessageBox::setHook([this](const MessageBox::Request &r) {
        m_boxes.append(r);
        return QMessageBox::Ok;
    });
}

void MainWindowTest::init()
{
    m_boxes.clear();
}

void MainWindowTest::cleanup()
{
    // A kept window moves into m_keptWindow and survives; otherwise m_w is destroyed. m_appDir is
    // reset either way, and since auto-removal is off, the kept window's folder stays on disk.
    if (m_keepWindow)
        m_keptWindow = std::move(m_w);
    m_keepWindow = false;
    m_w.reset();
    m_appDir.reset();
}

// Always makes a fresh folder. With withStore false, the folder has no store, which
// missingStoreIsReportedOnce uses.
std::unique_ptr<TFormMain> MainWindowTest::openWindow(bool withStore)
{
    m_appDir = std::make_unique<QTemporaryDir>(m_root + QStringLiteral("/app-XXXXXX"));
    m_appDir->setAutoRemove(false);
    if (withStore) {
        if (!copyDeliveredStore(m_appDir->path()))
            qFatal("no delivered store at %s", qPrintable(deliveredStore()));
    }
    // The folder is passed with a trailing slash, and the server's root URL is the start address.
    auto w = std::make_unique<TFormMain>(m_appDir->path() + QLatin1Char('/'), m_server.url(QString()));
    w->show();
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the main window did not become active");
    return w;
}

bool MainWindowTest::waitForPage(WebBrowser *b, const QString &path)
{
    return PageInput::waitForPage(b, path, Timeout);
}

// Returns null if focus is not in the address bar, if the tab count did not rise by exactly one,
// if the bar's text changed while Enter was handled, or if path did not load in time.
WebBrowser *MainWindowTest::go(const QString &path)
{
    const int before = named<TabControl>(m_w, "PclParent")->count();
    const QString text = QStringLiteral("常用: 页面") + AddressRules::DoubleBar + m_server.url(path);
    named<QComboBox>(m_w, "cmbAddr")->setEditText(text);
    // Enter goes where the keyboard focus is, as a typed key would.
    named<QComboBox>(m_w, "cmbAddr")->setFocus();
    // The combo box's line edit may hold focus instead of the combo box itself, so either one
    // counts.
    QWidget *focused = QApplication::focusWidget();
    if (!focused || (focused != named<QComboBox>(m_w, "cmbAddr") && !named<QComboBox>(m_w, "cmbAddr")->isAncestorOf(focused)))
        return nullptr;
    QTest::keyClick(focused, Qt::Key_Return);
    if (named<TabControl>(m_w, "PclParent")->count() != before + 1 || named<QComboBox>(m_w, "cmbAddr")->currentText() != text)
        return nullptr;
    // The new tab's browser as the tab manager reports it, then a wait for the exact path.
    WebBrowser *b = m_w->tabManager()->GetNewTabDispatch();
    return b && waitForPage(b, path) ? b : nullptr;
}

// Page 0 must be TabSheet1, and sheet i must sit at page i + 1 holding frame i. Each frame's
// browser must also have a non-zero Tag that no other frame uses. For example, two frames both
// tagged 3 fail, naming frame 1.
QString MainWindowTest::tabsOutOfStep() const
{
    const TDownloadIEInterface *t = m_w->tabManager();
    if (named<TabControl>(m_w, "PclParent")->widget(0) != named<QWidget>(m_w, "TabSheet1"))
        return QStringLiteral("page 0 is not the first tab");
    if (t->SheetList.size() != named<TabControl>(m_w, "PclParent")->count() - 1 || t->FrameList.size() != t->SheetList.size())
        return QStringLiteral("%1 pages, %2 sheets, %3 frames")
            .arg(named<TabControl>(m_w, "PclParent")->count()).arg(t->SheetList.size()).arg(t->FrameList.size());
    QSet<int> tags;
    for (int i = 0; i < t->SheetList.size(); ++i) {
        if (named<TabControl>(m_w, "PclParent")->widget(i + 1) != t->SheetList.at(i))
            return QStringLiteral("page %1 is not sheet %2").arg(i + 1).arg(i);
        if (!t->SheetList.at(i)->isAncestorOf(t->FrameList.at(i)))
            return QStringLiteral("frame %1 is not on sheet %1").arg(i);
        const WebBrowser *b = t->FrameList.at(i)->WebAction;
        if (!b || b->Tag() == 0 || tags.contains(b->Tag()))
            return QStringLiteral("frame %1 has no tab identifier of its own").arg(i);
        tags.insert(b->Tag());
    }
    return QString();
}

#define VERIFY_IN_STEP() \
    do { const QString why = tabsOutOfStep(); QVERIFY2(why.isEmpty(), qPrintable(why)); } while (0)

void MainWindowTest::goOpensNewTabWithCaption()
{
    // The start page loads in the first tab, which is not in SheetList, while the address bar
    // shows the default text. Each go adds a tab whose caption is cut to eight characters plus
    // '...', so 'Page A long title' becomes 'Page A l...'.
    m_w = openWindow();
    QVERIFY(waitForPage(named<TFrameWebBrowser>(m_w, "FrameWebBrowserDefault")->WebAction, QStringLiteral("/Find.asp")));
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->tabText(0), QStringLiteral("Start pa..."), Timeout);
    QVERIFY(m_w->tabManager()->SheetList.isEmpty());
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), AddressRules::defaultAddressText(m_server.url(QString())));

    WebBrowser *a = go(QStringLiteral("/a.html"));
    QVERIFY(a);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->tabText(1), QStringLiteral("Page A l..."), Timeout);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->tabText(0), QStringLiteral("Start pa..."));
    // Each tab is 150 pixels wide, whatever its caption.
    QCOMPARE(named<TabControl>(m_w, "PclParent")->strip()->tabRect(0).width(), 150);

    // Going again never reuses the tab; apostrophes are dropped from the address.
    named<QComboBox>(m_w, "cmbAddr")->setEditText(QStringLiteral("B") + AddressRules::DoubleBar + m_server.url(QStringLiteral("/b.h'tml")));
    // The find button also opens a third tab rather than reusing the current one.
    named<SkinButton>(m_w, "bbtnFind")->click();
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 3);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 2);
    QVERIFY(waitForPage(m_w->tabManager()->FrameList.at(1)->WebAction, QStringLiteral("/b.html")));
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->tabText(2), QStringLiteral("Page B"), Timeout);
    VERIFY_IN_STEP();
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::newWindowsBecomeTabs()
{
    m_w = openWindow();
    WebBrowser *a = go(QStringLiteral("/a.html"));
    QVERIFY(a);
    // The visit recorder leaves the active tab's item in PendingUrl; a page's
    // new window must not open it first.
    m_w->tabManager()->PendingUrl = QStringLiteral("Stale") + AddressRules::DoubleBar + m_server.url(QStringLiteral("/stale.html"));

    // Only the user's own click opens a window.
    QVERIFY(PageInput::click(a, QStringLiteral("blank")));
    // The _blank link's tab is added at the end and becomes current.
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->count(), 3, Timeout);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 2);
    WebBrowser *b = m_w->tabManager()->FrameList.at(1)->WebAction;
    QVERIFY(waitForPage(b, QStringLiteral("/b.html")));
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->tabText(2), QStringLiteral("Page B"), Timeout);

    // window.open from a click on a button.
    named<TabControl>(m_w, "PclParent")->setCurrentIndex(1);
    QVERIFY(PageInput::click(a, QStringLiteral("open")));
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->count(), 4, Timeout);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 3);
    WebBrowser *c = m_w->tabManager()->FrameList.at(2)->WebAction;
    QVERIFY(waitForPage(c, QStringLiteral("/c.html")));
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->tabText(3), QStringLiteral("Page C"), Timeout);

    // The a.html tab itself did not navigate.
    QCOMPARE(a->page()->url().path(), QStringLiteral("/a.html"));
    // The stale PendingUrl was never requested, and each new tab's history holds only its own
    // page.
    QCOMPARE(m_server.timesRequested(QStringLiteral("/stale.html")), 0);
    QCOMPARE(b->page()->history()->count(), 1);
    QCOMPARE(c->page()->history()->count(), 1);
    VERIFY_IN_STEP();
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::pageClosingItselfClosesItsOwnTab_data()
{
    QTest::addColumn<bool>("closerActive");
    QTest::newRow("the active tab closes itself") << true;
    QTest::newRow("a tab behind closes itself") << false;
}

// The tabs are: the first, a.html (page 1), closer.html (page 2) and b.html (page 3). The closer
// page calls window.close() from script.
void MainWindowTest::pageClosingItselfClosesItsOwnTab()
{
    QFETCH(bool, closerActive);
    m_w = openWindow();
    WebBrowser *a = go(QStringLiteral("/a.html"));
    WebBrowser *closer = go(QStringLiteral("/closer.html"));
    WebBrowser *b = go(QStringLiteral("/b.html"));
    QVERIFY(a && closer && b);
    // With closerActive, the closer's own tab is current. Otherwise b.html at page 3 is current
    // and the closer is behind it.
    named<TabControl>(m_w, "PclParent")->setCurrentIndex(closerActive ? 2 : 3);

    QPointer<WebBrowser> closing(closer);
    evaluateScript(closer->page(), QStringLiteral("window.close(); true"));
    // The QPointer clears when the closer's WebBrowser is deleted, which marks its tab as gone.
    QTRY_VERIFY_WITH_TIMEOUT(!closing, Timeout);

    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 3);
    QCOMPARE(m_w->tabManager()->FrameList.at(0)->WebAction, a);
    QCOMPARE(m_w->tabManager()->FrameList.at(1)->WebAction, b);
    // The tab left of the closed one becomes active; a tab behind leaves the
    // active tab as it was.
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), closerActive ? 1 : 2);
    VERIFY_IN_STEP();
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::firstTabClosingItselfReloadsAddressBarAddress()
{
    // The first tab cannot be closed. window.close() from its page instead loads the address bar's
    // address in the same browser, and the tab count stays at 1.
    m_w = openWindow();
    WebBrowser *first = named<TFrameWebBrowser>(m_w, "FrameWebBrowserDefault")->WebAction;
    QVERIFY(waitForPage(first, QStringLiteral("/Find.asp")));
    named<QComboBox>(m_w, "cmbAddr")->setEditText(QStringLiteral("C") + AddressRules::DoubleBar + m_server.url(QStringLiteral("/c.html")));

    evaluateScript(first->page(), QStringLiteral("window.close(); true"));
    QVERIFY(waitForPage(first, QStringLiteral("/c.html")));
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 1);
    QCOMPARE(named<TFrameWebBrowser>(m_w, "FrameWebBrowserDefault")->WebAction, first);
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::progressShowsAndHides()
{
    // The bar is hidden once the start page has loaded. A new load must show it at least once and
    // hide it again when done.
    m_w = openWindow();
    QVERIFY(waitForPage(named<TFrameWebBrowser>(m_w, "FrameWebBrowserDefault")->WebAction, QStringLiteral("/Find.asp")));
    QTRY_VERIFY_WITH_TIMEOUT(named<QProgressBar>(m_w, "suiProgressBar1")->isHidden(), Timeout);
    // Installed only after the bar is hidden, so shows counts only the b.html load.
    ShowCounter counter(named<QProgressBar>(m_w, "suiProgressBar1"));
    QVERIFY(go(QStringLiteral("/b.html")));
    QVERIFY(counter.shows > 0);
    QTRY_VERIFY_WITH_TIMEOUT(named<QProgressBar>(m_w, "suiProgressBar1")->isHidden(), Timeout);
}

void MainWindowTest::progressRule_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("value");

    // The bar starts each row at 30 of 100.
    QTest::newRow("progress") << 40 << 100 << true << 40;
    QTest::newRow("unknown progress keeps the position") << -1 << 100 << true << 30;
    QTest::newRow("beyond the maximum keeps the position") << 120 << 100 << true << 30;
    // A value of -1 is never compared, because the check is skipped when the bar is hidden.
    QTest::newRow("maximum 0 hides") << 50 << 0 << false << -1;
}

void MainWindowTest::progressRule()
{
    // Emits the first tab's ProgressChange directly instead of loading a page, so each row sets
    // exact numbers. For example, 30 of 100 followed by -1 of 100 leaves the bar shown at 30.
    QFETCH(int, progress);
    QFETCH(int, maximum);
    QFETCH(bool, shown);
    QFETCH(int, value);
    m_w = openWindow();
    WebBrowser *first = named<TFrameWebBrowser>(m_w, "FrameWebBrowserDefault")->WebAction;
    QVERIFY(waitForPage(first, QStringLiteral("/Find.asp")));
    QTRY_VERIFY_WITH_TIMEOUT(named<QProgressBar>(m_w, "suiProgressBar1")->isHidden(), Timeout);
    QProgressBar *bar = named<QProgressBar>(m_w, "suiProgressBar1");
    // The 30 of 100 that every row starts from.
    emit first->ProgressChange(30, 100);

    emit first->ProgressChange(progress, maximum);
    // The second signal alone decides whether the bar is shown; its value is read only when shown.
    QCOMPARE(!bar->isHidden(), shown);
    if (shown)
        QCOMPARE(bar->value(), value);
}

void MainWindowTest::closeCurrentAndCloseAll()
{
    m_w = openWindow();
    // Each pass sets about:blank in the address bar and triggers N56, which is expected to add one
    // tab per call.
    auto addBlankTabs = [this](int n) {
        for (int i = 0; i < n; ++i) {
            named<QComboBox>(m_w, "cmbAddr")->setEditText(QStringLiteral("about:blank"));
            named<QAction>(m_w, "N56")->trigger();
        }
    };

    // Only the first tab: nothing closes.
    named<QAction>(m_w, "C1")->trigger();
    named<QAction>(m_w, "N9")->trigger();
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 1);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 0);

    // Five blank tabs make six pages, with the last one current.
    addBlankTabs(5);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 6);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 5);
    VERIFY_IN_STEP();

    // Closing the fifth makes the fourth active.
    QWidget *fourth = m_w->tabManager()->SheetList.at(3);
    // SheetList index 3 is page 4. Page 5 is current, so closing it must leave page 4's sheet
    // current.
    named<QAction>(m_w, "C1")->trigger();
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 5);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentWidget(), fourth);
    VERIFY_IN_STEP();

    // Closing the second (through the "×" button) makes the first active.
    named<TabControl>(m_w, "PclParent")->setCurrentIndex(1);
    named<SkinButton>(m_w, "suiImageButton1")->click();
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 4);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 0);
    VERIFY_IN_STEP();

    // Out-of-range indexes change nothing.
    m_w->tabManager()->CloseTab(0);
    // Valid page indexes here run from 1 to 3: page 0 is the first tab, and 4 is past the last of
    // the four pages.
    m_w->tabManager()->CloseTab(4);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 4);
    VERIFY_IN_STEP();

    named<TabControl>(m_w, "PclParent")->setCurrentIndex(2);
    named<QAction>(m_w, "N9")->trigger();
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 1);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 0);
    VERIFY_IN_STEP();

    // N59 and N60 each get two blank tabs to clear, and each must leave only the first tab,
    // current.
    for (const char *closeAll : {"N59", "N60"}) {
        addBlankTabs(2);
        named<QAction>(m_w, closeAll)->trigger();
        QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 1);
        QCOMPARE(named<TabControl>(m_w, "PclParent")->currentIndex(), 0);
        VERIFY_IN_STEP();
    }
    QVERIFY(m_boxes.isEmpty());
}

void MainWindowTest::backAndForward_data()
{
    QTest::addColumn<bool>("firstTab");
    QTest::newRow("first tab") << true;
    QTest::newRow("added tab") << false;
}

void MainWindowTest::backAndForward()
{
    // Back and forward are checked on the first tab and on an added one. With no history, the
    // buttons must do nothing and raise no box.
    QFETCH(bool, firstTab);
    m_w = openWindow();
    WebBrowser *b = named<TFrameWebBrowser>(m_w, "FrameWebBrowserDefault")->WebAction;
    QString start = QStringLiteral("/Find.asp");
    QVERIFY(waitForPage(b, start));
    if (!firstTab) {
        start = QStringLiteral("/a.html");
        b = go(start);
        QVERIFY(b);
    }

    // No page to go to: nothing happens, and nothing is reported.
    named<SkinButton>(m_w, "bbtnBack")->click();
    named<SkinButton>(m_w, "bbtnUp")->click();
    QCOMPARE(b->page()->url().path(), start);
    QVERIFY(m_boxes.isEmpty());

    // A navigation made by the browser gives the tab one history entry to go back to.
    b->Navigate(m_server.url(QStringLiteral("/b.html")));
    QVERIFY(waitForPage(b, QStringLiteral("/b.html")));
    QTRY_VERIFY_WITH_TIMEOUT(b->page()->history()->canGoBack(), Timeout);
    named<SkinButton>(m_w, "bbtnBack")->click();
    QVERIFY(waitForPage(b, start));
    QTRY_VERIFY_WITH_TIMEOUT(b->page()->history()->canGoForward(), Timeout);
    named<SkinButton>(m_w, "bbtnUp")->click();
    QVERIFY(waitForPage(b, QStringLiteral("/b.html")));
    // A second forward with nothing ahead stays on /b.html.
    named<SkinButton>(m_w, "bbtnUp")->click();
    QCOMPARE(b->page()->url().path(), QStringLiteral("/b.html"));
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), firstTab ? 1 : 2);
    QVERIFY(m_boxes.isEmpty());
}

// Tab, Enter, Backspace, Delete and the arrows reach the focused page.
void MainWindowTest::typingIntoAPageForm()
{
    m_w = openWindow();
    QVERIFY(m_w->isActiveWindow());
    WebBrowser *b = go(QStringLiteral("/form.html"));
    QVERIFY(b);
    // Returns the widget that key events are sent to, once page field f1 has focus.
    QWidget *input = PageInput::focusField(b, QStringLiteral("f1"), Timeout);
    QVERIFY(input);

    QTest::keyClicks(input, QStringLiteral("abcd"));
    QTest::keyClick(input, Qt::Key_Backspace);  // abc
    QTest::keyClick(input, Qt::Key_Left);
    QTest::keyClick(input, Qt::Key_Left);
    QTest::keyClick(input, Qt::Key_Delete);     // ac, caret after a
    QTest::keyClick(input, Qt::Key_Right);
    QTest::keyClicks(input, QStringLiteral("e")); // ace
    QTRY_COMPARE_WITH_TIMEOUT(evaluateScript(b->page(), QStringLiteral("document.getElementById('f1').value")).toString(),
                              QStringLiteral("ace"), Timeout);

    // Tab moves the page's own focus to f2, while the same widget keeps Qt's keyboard focus.
    QTest::keyClick(input, Qt::Key_Tab);
    QTRY_COMPARE_WITH_TIMEOUT(evaluateScript(b->page(), QStringLiteral("document.activeElement.id")).toString(),
                              QStringLiteral("f2"), Timeout);
    QVERIFY(input->hasFocus());
    QTest::keyClicks(input, QStringLiteral("xy"));
    // Enter submits the form by GET, so the request's query carries both fields: f1=ace&f2=xy.
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(waitForPage(b, QStringLiteral("/submitted")));
    QVERIFY(m_server.wasRequested(QStringLiteral("/submitted?f1=ace&f2=xy")));
    // The submit loads in the same tab.
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 2);
}

void MainWindowTest::sizeRuleAndMaximiseRestoreButtons()
{
    // Both buttons start visible. The checks expect btnzdd to be hidden only while the window is
    // maximised, and btnzdh to be hidden only after restoring from maximised.
    m_w = openWindow();
    TFormMain *w = m_w.get();
    QVERIFY(!named<SkinButton>(w, "btnzdd")->isHidden());
    QVERIFY(!named<SkinButton>(w, "btnzdh")->isHidden());

    // Restoring a window that is not maximised changes nothing.
    w->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isMaximized(), Timeout);
    named<SkinButton>(w, "btnzdh")->click();
    QVERIFY(!w->isMaximized());
    QVERIFY(!named<SkinButton>(w, "btnzdd")->isHidden());
    QVERIFY(!named<SkinButton>(w, "btnzdh")->isHidden());

    // A window made narrower than 800 pixels becomes 800 × 640 (as far as the
    // screen's height allows).
    w->resize(600, 500);
    QTRY_COMPARE_WITH_TIMEOUT(w->width(), 800, Timeout);
    QCOMPARE(w->height(), qMin(640, w->maximumHeight()));
    // The height limit never exceeds the screen's available height.
    QVERIFY(w->maximumHeight() <= w->screen()->availableGeometry().height());

    named<SkinButton>(w, "btnzdd")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->isMaximized(), Timeout);
    QVERIFY(named<SkinButton>(w, "btnzdd")->isHidden());
    QVERIFY(!named<SkinButton>(w, "btnzdh")->isHidden());
    // A click on the hidden button still reaches it, and the window stays maximised.
    named<SkinButton>(w, "btnzdd")->click();
    QVERIFY(w->isMaximized());
    QVERIFY(named<SkinButton>(w, "btnzdd")->isHidden());

    named<SkinButton>(w, "btnzdh")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isMaximized(), Timeout);
    QVERIFY(!named<SkinButton>(w, "btnzdd")->isHidden());
    QVERIFY(named<SkinButton>(w, "btnzdh")->isHidden());
}

// Full screen covers the whole screen: the height rule is off while it lasts.
// A minimise takes the modeless dialogs down; the restore brings them back.
void MainWindowTest::fullScreenAndMinimise()
{
    m_w = openWindow();
    TFormMain *w = m_w.get();
    const int available = w->screen()->availableGeometry().height();
    // Outside full screen, the height limit is the screen's available height.
    QCOMPARE(w->maximumHeight(), available);
    w->setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY_WITH_TIMEOUT(w->isFullScreen(), Timeout);
    // QWIDGETSIZE_MAX means no height limit while full screen lasts.
    QCOMPARE(w->maximumHeight(), QWIDGETSIZE_MAX);
    QTRY_COMPARE_WITH_TIMEOUT(w->height(), w->screen()->geometry().height(), Timeout);
    w->setWindowState(Qt::WindowNoState);
    QTRY_VERIFY_WITH_TIMEOUT(!w->isFullScreen(), Timeout);
    QCOMPARE(w->maximumHeight(), available);

    // Opens the options dialog frmSet, which then follows the window through minimise and restore.
    named<QAction>(w, "LZ2")->trigger();
    QWidget *options = named<QWidget>(w, "frmSet");
    QVERIFY(options->isVisible());
    named<SkinButton>(w, "btnzxh")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->isMinimized(), Timeout);
    QVERIFY(!options->isVisible());
    w->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isMinimized(), Timeout);
    QVERIFY(options->isVisible());
}

void MainWindowTest::missingStoreIsReportedOnce()
{
    // Without a delivered store, the window raises exactly one box, leaves the address list empty,
    // and keeps working.
    m_w = openWindow(false);
    QVERIFY(waitForPage(named<TFrameWebBrowser>(m_w, "FrameWebBrowserDefault")->WebAction, QStringLiteral("/Find.asp")));
    // The start page's load is awaited first, so any box raised during start-up has been counted.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("软件已被破坏，请重新下载！"));
    QCOMPARE(m_boxes.first().caption, QStringLiteral("提示"));
    QCOMPARE(m_boxes.first().icon, QMessageBox::Question);
    QCOMPARE(m_boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->count(), 0);
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), AddressRules::defaultAddressText(m_server.url(QString())));

    // The window goes on working.
    QVERIFY(go(QStringLiteral("/b.html")));
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(m_w, "PclParent")->tabText(1), QStringLiteral("Page B"), Timeout);
    m_w->hide();
    m_w->show();
    // Hiding and showing the window again raises no second box.
    QCOMPARE(m_boxes.size(), 1);
    // The window writes no lzdat.dll into its program folder.
    QVERIFY(!QFile::exists(m_appDir->filePath(QStringLiteral("lzdat.dll"))));
}

void MainWindowTest::browserKeys_data()
{
    QTest::addColumn<bool>("inPage");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expect");

    // Each row starts with three tabs, the second current (a form page with
    // history behind it); the key goes to a focused page field or to the
    // focused address bar.
    const struct {
        const char *name;
        int key;
        int modifiers;
        // Names the outcome browserKeys checks. The text after 'tab ' or 'zoom ' is a number
        // parsed there.
        const char *expect;
    } rows[] = {
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, "address bar selected"},
        {"Alt+D", Qt::Key_D, Qt::AltModifier, "address bar selected"},
        {"F6", Qt::Key_F6, Qt::NoModifier, "address bar selected"},
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, "tab closed"},
        {"Ctrl+F4", Qt::Key_F4, Qt::ControlModifier, "tab closed"},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "tab 2"},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "tab 0"},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, "tab 0"},
        {"Ctrl+3", Qt::Key_3, Qt::ControlModifier, "tab 2"},
        {"Ctrl+9", Qt::Key_9, Qt::ControlModifier, "tab 2"},
        {"F5", Qt::Key_F5, Qt::NoModifier, "reloaded"},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, "reloaded"},
        {"Alt+Left", Qt::Key_Left, Qt::AltModifier, "back"},
        {"Alt+Right", Qt::Key_Right, Qt::AltModifier, "forward"},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "find"},
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, "zoom 150"},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, "zoom 50"},
        {"Ctrl+0", Qt::Key_0, Qt::ControlModifier, "zoom 100"},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "print"},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "save"},
        {"F11", Qt::Key_F11, Qt::NoModifier, "full screen"},
    };
    // There are 21 keys, each tried first with a page field focused and then with the address bar
    // focused: 42 rows. With three tabs, Ctrl+9 goes to the last one, page 2, just as Ctrl+3 does.
    for (bool inPage : {true, false}) {
        for (const auto &r : rows)
            QTest::addRow("%s, %s", r.name, inPage ? "page field" : "address bar")
                << inPage << r.key << r.modifiers << QString::fromLatin1(r.expect);
    }
}

void MainWindowTest::browserKeys()
{
    QFETCH(bool, inPage);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expect);
    // All rows share one window. Each row takes the kept window if there is one and asks to keep
    // it again.
    m_w = m_keptWindow ? std::move(m_keptWindow) : openWindow();
    m_keepWindow = true;
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    // Replaces the real find, print and save-as dialogs for this row, so they are only counted.
    // The scope guard puts the real ones back when the row returns, even from a failed check.
    FakeWebDialogs dialogs;
    WebDialogs *real = m_w->webContext()->dialogs();
    m_w->webContext()->setDialogs(&dialogs);
    auto restore = qScopeGuard([&] { if (m_w) m_w->webContext()->setDialogs(real); });
    TabControl *tabs = named<TabControl>(m_w, "PclParent");
    QComboBox *address = named<QComboBox>(m_w, "cmbAddr");

    // The tabs of the row before serve again unless its key changed them.
    const QList<TFrameWebBrowser *> &frames = m_w->tabManager()->FrameList;
    // Ready means: three pages, a form.html tab that can go back but not forward, then an a.html
    // tab. A row that closed a tab or left forward history behind fails this, so the tabs are
    // rebuilt.
    const bool ready = tabs->count() == 3 && frames.size() == 2
                    && frames.at(0)->WebAction->page()->url().path() == QLatin1String("/form.html")
                    && frames.at(0)->WebAction->page()->history()->canGoBack()
                    && !frames.at(0)->WebAction->page()->history()->canGoForward()
                    && frames.at(1)->WebAction->page()->url().path() == QLatin1String("/a.html");
    WebBrowser *form = ready ? frames.at(0)->WebAction : nullptr;
    if (!ready) {
        // Rebuilds the tabs: form2.html navigated on to form.html, which gives it an entry to go
        // back to, then a.html.
        m_w->tabManager()->CloseAllTabs();
        form = go(QStringLiteral("/form2.html"));
        QVERIFY(form);
        // Opened by the browser, not by the page's script: the engine's back skips
        // entries a page made without the user's gesture.
        form->Navigate(m_server.url(QStringLiteral("/form.html")));
        QVERIFY(waitForPage(form, QStringLiteral("/form.html")));
        QVERIFY(go(QStringLiteral("/a.html")));
    }
    // Zoom is reset each row, since the zoom rows change it and the tab may be reused.
    form->setPageZoom(1.0);
    tabs->setCurrentIndex(1);
    // The forward row first goes back to form2.html, so there is an entry ahead.
    if (expect == QLatin1String("forward")) {
        form->GoBack();
        QVERIFY(waitForPage(form, QStringLiteral("/form2.html")));
    }
    // 'typed' is the text that Ctrl+L, Alt+D and F6 must select.
    address->setEditText(QStringLiteral("typed"));
    if (inPage) {
        QVERIFY(PageInput::focusField(form, QStringLiteral("f1"), Timeout));
    } else {
        address->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(address->hasFocus(), Timeout);
        // Nothing is selected before the key, so any selection afterwards comes from the key.
        address->lineEdit()->deselect();
    }
    // Reload rows compare the number of /form.html requests against this.
    const int requestsBefore = m_server.timesRequested(QStringLiteral("/form.html"));

    // Sent to whatever has focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    if (expect == QLatin1String("address bar selected")) {
        QTRY_VERIFY_WITH_TIMEOUT(address->hasFocus(), Timeout);
        QCOMPARE(address->lineEdit()->selectedText(), QStringLiteral("typed"));
    } else if (expect == QLatin1String("tab closed")) {
        // Closing page 1 makes page 0 current.
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->currentIndex(), 0);
        VERIFY_IN_STEP();
        // Closing again on the first tab closes nothing.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_w.get(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(tabs->count(), 2);
    } else if (expect.startsWith(QLatin1String("tab "))) {
        // 'tab 2' parses to 2. From page 1, Ctrl+Tab goes to 2 and Ctrl+Shift+Tab goes to 0.
        QCOMPARE(tabs->currentIndex(), expect.mid(4).toInt());
    } else if (expect == QLatin1String("reloaded")) {
        QTRY_VERIFY_WITH_TIMEOUT(m_server.timesRequested(QStringLiteral("/form.html")) > requestsBefore, Timeout);
        QCOMPARE(tabs->count(), 3);
    } else if (expect == QLatin1String("back")) {
        QVERIFY(waitForPage(form, QStringLiteral("/form2.html")));
    } else if (expect == QLatin1String("forward")) {
        QVERIFY(waitForPage(form, QStringLiteral("/form.html")));
    } else if (expect == QLatin1String("find")) {
        QCOMPARE(dialogs.findShown, 1);
    } else if (expect == QLatin1String("print")) {
        QCOMPARE(dialogs.printAsked, 1);
    } else if (expect == QLatin1String("save")) {
        QCOMPARE(dialogs.saveAsAsked, 1);
    } else if (expect.startsWith(QLatin1String("zoom "))) {
        const int percent = expect.mid(5).toInt();
        // 'zoom 150' means a page zoom of 1.5. The matching e150 action must be checked, and the
        // zoom button must show the percentage.
        QCOMPARE(qRound(form->pageZoom() * 100), percent);
        QCOMPARE(named<QAction>(m_w, qPrintable(QStringLiteral("e%1").arg(percent)))->isChecked(), true);
        QCOMPARE(named<SkinButton>(m_w, "suiImageButton4")->text(), QStringLiteral("   %1%").arg(percent));
    } else if (expect == QLatin1String("full screen")) {
        QTRY_VERIFY_WITH_TIMEOUT(m_w->isFullScreen(), Timeout);
        // F11 again leaves full screen, so the kept window does not stay full screen for the next
        // row.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_w.get(), Qt::Key_F11);
        QTRY_VERIFY_WITH_TIMEOUT(!m_w->isFullScreen(), Timeout);
    } else {
        QFAIL("unknown expectation");
    }
    QVERIFY(m_boxes.isEmpty());
}

// With a page's text field focused, the page keeps the keys it edits with.
void MainWindowTest::pageFieldKeepsItsEditingKeys()
{
    m_w = openWindow();
    WebBrowser *b = go(QStringLiteral("/form2.html"));
    QVERIFY(b);
    QWidget *input = PageInput::focusField(b, QStringLiteral("f1"), Timeout);
    QVERIFY(input);
    auto value = [b] { return evaluateScript(b->page(), QStringLiteral("document.getElementById('f1').value")).toString(); };

    QTest::keyClicks(input, QStringLiteral("abc"));
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("abc"), Timeout);
    // Ctrl+A selects the whole field, so typing z replaces it.
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(input, QStringLiteral("z"));
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("z"), Timeout);
    // Ctrl+Z undoes that replacement, back to abc.
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("abc"), Timeout);
    QTest::keyClick(input, Qt::Key_Home);
    QTest::keyClicks(input, QStringLiteral("<"));
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClicks(input, QStringLiteral(">"));
    QTRY_COMPARE_WITH_TIMEOUT(value(), QStringLiteral("<abc>"), Timeout);
    // Esc that the page uses stays with the page: the tab and its page stay.
    QTest::keyClick(input, Qt::Key_Escape);
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 2);
    QCOMPARE(value(), QStringLiteral("<abc>"));
}

void MainWindowTest::middleClickClosesTabButNeverTheFirst()
{
    // The tabs are: the first, a.html (1) and b.html (2). A middle click on page 1 closes a.html,
    // so b.html moves to page 1 and is current. A middle click on page 0 closes nothing.
    m_w = openWindow();
    QVERIFY(go(QStringLiteral("/a.html")));
    QVERIFY(go(QStringLiteral("/b.html")));
    TabControl *tabs = named<TabControl>(m_w, "PclParent");
    tabs->setCurrentIndex(2);
    QTest::mouseClick(tabs->strip(), Qt::MiddleButton, Qt::NoModifier, tabs->strip()->tabRect(1).center());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(m_w->tabManager()->FrameList.at(0)->WebAction->page()->url().path(), QStringLiteral("/b.html"));
    QTest::mouseClick(tabs->strip(), Qt::MiddleButton, Qt::NoModifier, tabs->strip()->tabRect(0).center());
    QCOMPARE(tabs->count(), 2);
    VERIFY_IN_STEP();

    // After a tab closes, the address bar is not left with its text selected.
    named<QComboBox>(m_w, "cmbAddr")->setEditText(QStringLiteral("some text"));
    m_w->tabManager()->FrameList.at(0)->WebAction->setFocus();
    // The key goes to the page view's focus proxy, the widget that holds keyboard focus inside the
    // page.
    QTest::keyClick(m_w->tabManager()->FrameList.at(0)->WebAction->view()->focusProxy(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(tabs->count(), 1);
    // Lets queued events from the close run before the selection is checked.
    QTest::qWait(0);
    QTRY_VERIFY_WITH_TIMEOUT(!named<QComboBox>(m_w, "cmbAddr")->lineEdit()->hasSelectedText(), Timeout);
}

// Each tab keeps its own load and status: a tab behind never writes over the
// current one's, and a switch shows the new tab's at once. Esc stops a load.
void MainWindowTest::statusBarShowsTheCurrentTabOnly()
{
    m_w = openWindow();
    QLabel *status = named<QLabel>(m_w, "Label1");
    QProgressBar *bar = named<QProgressBar>(m_w, "suiProgressBar1");
    TabControl *tabs = named<TabControl>(m_w, "PclParent");
    // The slow page is opened with the find button. Its image request to m_silent never gets an
    // answer, so the tab stays loading.
    named<QComboBox>(m_w, "cmbAddr")->setEditText(QStringLiteral("S") + AddressRules::DoubleBar + m_server.url(QStringLiteral("/slow.html")));
    named<SkinButton>(m_w, "bbtnFind")->click();
    WebBrowser *slow = m_w->tabManager()->GetNewTabDispatch();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(QStringLiteral("/slow.html")), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("/slow.html")), Timeout);
    // The progress bar is shown while the slow tab loads.
    QVERIFY(!bar->isHidden());

    // A second tab loads to the end, so the done text shows and the bar is hidden.
    QVERIFY(go(QStringLiteral("/b.html")));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("完成"), Timeout);
    QVERIFY(bar->isHidden());
    // Signals emitted by hand from the slow tab behind must not touch the status label or the bar.
    emit slow->StatusTextChange(QStringLiteral("behind"));
    emit slow->ProgressChange(40, 100);
    QCOMPARE(status->text(), QStringLiteral("完成"));
    QVERIFY(bar->isHidden());

    // Switching to page 1 shows the slow tab's last status and progress at once.
    tabs->setCurrentIndex(1);
    QCOMPARE(status->text(), QStringLiteral("behind"));
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->value(), 40);

    // Esc stops the current tab's load.
    slow->setFocus();
    // Waits until keyboard focus is inside the slow browser, so Esc goes to that page.
    QTRY_VERIFY_WITH_TIMEOUT(slow->view()->focusProxy() && slow->isAncestorOf(QApplication::focusWidget()), Timeout);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), Timeout);
    QCOMPARE(status->text(), QStringLiteral("完成"));
    QVERIFY(m_boxes.isEmpty());
}

// A tab dragged to a new place takes its page along: page commands, its
// caption, the visit recorder and closing all act on it there. The first tab
// stays first.
void MainWindowTest::draggedTabTakesItsPageAlong()
{
    m_w = openWindow();
    WebBrowser *a = go(QStringLiteral("/a.html"));
    WebBrowser *b = go(QStringLiteral("/b.html"));
    WebBrowser *c = go(QStringLiteral("/c.html"));
    QVERIFY(a && b && c);
    TabControl *tabs = named<TabControl>(m_w, "PclParent");
    QWidget *first = named<QWidget>(m_w, "TabSheet1");
    QTRY_COMPARE_WITH_TIMEOUT(tabs->tabText(3), QStringLiteral("Page C"), Timeout);
    auto browsers = [this] {
        QList<WebBrowser *> list;
        for (const TFrameWebBrowser *frame : m_w->tabManager()->FrameList)
            list.append(frame->WebAction);
        return list;
    };

    // The last tab dragged onto the first one: it stops behind it. Letting go
    // there counts as a click on the tab strip.
    dragTab(tabs->strip(), 3, tabs->strip()->tabRect(0).center().x());
    QCOMPARE(tabs->widget(0), first);
    QCOMPARE(browsers(), (QList<WebBrowser *>{c, a, b}));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(1), QStringLiteral("Page C"));
    VERIFY_IN_STEP();
    // The click at the end of the drag recorded c's address under 'Page C' and put its item in the
    // address bar and in PendingUrl.
    const QString item = QStringLiteral("Page C") + AddressRules::DoubleBar + c->LocationURL();
    QCOMPARE(recordedAddress(m_w.get(), QStringLiteral("Page C")), c->LocationURL());
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), item);
    QCOMPARE(m_w->tabManager()->PendingUrl, item);

    // The first tab does not move.
    dragTab(tabs->strip(), 0, tabs->strip()->tabRect(3).center().x());
    QCOMPARE(tabs->widget(0), first);
    QCOMPARE(browsers(), (QList<WebBrowser *>{c, a, b}));
    VERIFY_IN_STEP();

    // A tab dragged right, past its neighbour.
    dragTab(tabs->strip(), 2, tabs->strip()->tabRect(3).right() - 5);
    QCOMPARE(browsers(), (QList<WebBrowser *>{c, b, a}));
    QCOMPARE(tabs->currentIndex(), 3);
    VERIFY_IN_STEP();

    // Page commands, captions and the visit recorder find the moved tab.
    tabs->setCurrentIndex(1);
    // activeFrameIndex counts from the first added tab, so page 1 is frame 0.
    QCOMPARE(m_w->activeFrameIndex(), 0);
    // Only the current tab's page, c, is zoomed to 0.5.
    named<QAction>(m_w, "e50")->trigger();
    QCOMPARE(c->pageZoom(), 0.5);
    QCOMPARE(a->pageZoom(), 1.0);
    QCOMPARE(b->pageZoom(), 1.0);
    evaluateScript(c->page(), QStringLiteral("document.title = 'Renamed page'; true"));
    // 'Renamed page' has twelve characters, so the caption shows eight of them plus '...'.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->tabText(1), QStringLiteral("Renamed ..."), Timeout);
    QCOMPARE(tabs->tabText(2), QStringLiteral("Page B"));
    // A click on the tab records the new caption, and c's address is then found under it.
    QTest::mouseClick(tabs->strip(), Qt::LeftButton, {}, tabs->strip()->tabRect(1).center());
    QCOMPARE(recordedAddress(m_w.get(), QStringLiteral("Renamed ...")), c->LocationURL());

    // Closing it closes that tab, and the one left of it (the first) becomes current.
    QPointer<WebBrowser> closing(c);
    named<QAction>(m_w, "C1")->trigger();
    // The page is deleted synchronously, so no wait is needed.
    QVERIFY(!closing);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(browsers(), (QList<WebBrowser *>{b, a}));
    VERIFY_IN_STEP();
    QVERIFY(m_boxes.isEmpty());
}

// Ctrl+Shift+T opens the added tab closed last again at its old place; page
// commands, its caption and the visit recorder act on it. Ten closed tabs are
// remembered.
void MainWindowTest::ctrlShiftTReopensTheLastClosedTab()
{
    m_w = openWindow();
    QVERIFY(go(QStringLiteral("/a.html")));
    WebBrowser *b = go(QStringLiteral("/b.html"));
    QVERIFY(b);
    QVERIFY(go(QStringLiteral("/c.html")));
    TabControl *tabs = named<TabControl>(m_w, "PclParent");
    const QString addressB = b->LocationURL();
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_w.get(), key, modifiers);
    };

    // Page 2 holds b.html. Ctrl+W closes it, and Ctrl+Shift+T must put a new browser for it back
    // at page 2.
    tabs->setCurrentIndex(2);
    press(Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(tabs->count(), 3);
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->currentIndex(), 2);
    WebBrowser *reopened = m_w->tabManager()->FrameList.at(1)->WebAction;
    // A new WebBrowser, not the one that was closed.
    QVERIFY(reopened != b);
    QVERIFY(waitForPage(reopened, QStringLiteral("/b.html")));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->tabText(2), QStringLiteral("Page B"), Timeout);
    VERIFY_IN_STEP();
    // AddedTabs lists each added tab's address and caption in page order: a, b, c.
    const QList<TTabAddress> added = m_w->tabManager()->AddedTabs();
    QCOMPARE(added.size(), 3);
    QCOMPARE(added.at(1).address, addressB);
    QCOMPARE(added.at(1).caption, QStringLiteral("Page B"));
    QVERIFY(added.at(0).address.endsWith(QLatin1String("/a.html")));
    QVERIFY(added.at(2).address.endsWith(QLatin1String("/c.html")));

    // Page commands, captions and the visit recorder find the reopened tab.
    named<QAction>(m_w, "e150")->trigger();
    QCOMPARE(reopened->pageZoom(), 1.5);
    QCOMPARE(m_w->tabManager()->FrameList.at(0)->WebAction->pageZoom(), 1.0);
    evaluateScript(reopened->page(), QStringLiteral("document.title = 'Retitled'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->tabText(2), QStringLiteral("Retitled"), Timeout);
    QTest::mouseClick(tabs->strip(), Qt::LeftButton, {}, tabs->strip()->tabRect(2).center());
    QCOMPARE(recordedAddress(m_w.get(), QStringLiteral("Retitled")), addressB);
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(),
             QStringLiteral("Retitled") + AddressRules::DoubleBar + addressB);

    // Of twelve more closed tabs the last ten come back, the last closed first;
    // then nothing is left to reopen.
    m_w->tabManager()->CloseAllTabs();
    QStringList opened;
    for (int n = 0; n < 12; ++n) {
        const QString address = m_server.url(QStringLiteral("/b.html?%1").arg(n));
        // Opens each address straight in a new tab. The wait makes sure every tab has its address
        // before the close.
        WebBrowser *tab = m_w->tabManager()->AddTabFor(address);
        QVERIFY(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->LocationURL(), address, Timeout);
        opened << address;
    }
    // Closed from the last one to the first: the first is the last closed.
    m_w->tabManager()->CloseAllTabs();
    // Twelve tabs closed, and ClosedTabsKept of them remembered.
    QCOMPARE(m_w->tabManager()->closedTabCount(), TDownloadIEInterface::ClosedTabsKept);
    for (int n = 0; n < TDownloadIEInterface::ClosedTabsKept; ++n)
        press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->count(), 1 + TDownloadIEInterface::ClosedTabsKept);
    // One more press finds nothing left to reopen and adds no tab.
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs->count(), 1 + TDownloadIEInterface::ClosedTabsKept);
    auto reopenedAddresses = [this] {
        QStringList addresses;
        for (const TTabAddress &tab : m_w->tabManager()->AddedTabs())
            addresses << tab.address;
        return addresses;
    };
    // The last ten closed are ?9 down to ?0. Reopened last-closed first, each at its old place,
    // they read ?0 to ?9, which is the first ClosedTabsKept of the twelve addresses; ?10 and ?11
    // are lost.
    QTRY_COMPARE_WITH_TIMEOUT(reopenedAddresses(), opened.mid(0, TDownloadIEInterface::ClosedTabsKept), Timeout);
    VERIFY_IN_STEP();
    QVERIFY(m_boxes.isEmpty());
}

// Every menu item and toolbar button of the window is served exactly once, by
// the window or by a subsystem, or does nothing on purpose; a command served
// twice, or one the window does not have, is refused.
void MainWindowTest::everyMenuItemAndButtonIsServedOnce()
{
    m_w = openWindow();
    QStringList wrong;
    QSet<QString> names;
    // commandControls lists every menu item and button. servedTimes counts the handlers registered
    // under a control's name.
    for (const QObject *control : m_w->commandControls()) {
        const QString name = control->objectName();
        names.insert(name);
        const int served = m_w->servedTimes(name);
        // Three kinds of fault are gathered: a control without a name, an idle command that got a
        // handler, and any other command not served exactly once. All are collected so one failure
        // lists every offender.
        if (name.isEmpty())
            wrong << QStringLiteral("a control without a name");
        else if (m_w->isIdleCommand(name) && served != 0)
            wrong << name + QStringLiteral(" does nothing on purpose, yet is served");
        else if (!m_w->isIdleCommand(name) && served != 1)
            wrong << name + QStringLiteral(" is served %1 times").arg(served);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // A sample of names the window must have, along with every name in TFormMain::IdleCommands.
    for (const char *name : {"N58", "C1", "e50", "MenuItem8", "N85", "btnqc", "suiImageButton13", "btnzdh"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    for (const char *name : TFormMain::IdleCommands)
        QVERIFY2(names.contains(QLatin1String(name)), name);
    // The subsystems' table: each command has its control, of its kind.
    for (const TCommandName &entry : CommandNames) {
        QObject *source = m_w->commandSource(entry.command);
        QVERIFY2(source, entry.objectName);
        // entry.button says whether the control must be a button; the cast tells the two kinds
        // apart.
        QCOMPARE(bool(qobject_cast<QAbstractButton *>(source)), entry.button);
        QCOMPARE(m_w->servedTimes(QLatin1String(entry.objectName)), 1);
    }

    QObject receiver;
    int runs = 0;
    // The warning is declared as expected; serveCommand must refuse a second handler for N85 and
    // return false.
    QTest::ignoreMessage(QtWarningMsg, "the command \"N85\" is served already");
    QVERIFY(!m_w->serveCommand(TCommand::N85, &receiver, [&runs] { ++runs; }));
    QTest::ignoreMessage(QtWarningMsg, "the main window has no menu item or button \"\"");
    // -1 names no control, so the warning shows an empty name.
    QVERIFY(!m_w->serveCommand(static_cast<TCommand>(-1), &receiver, [&runs] { ++runs; }));
    // A menu item runs the handler it was served with: "关闭所有" closes the tabs.
    QVERIFY(go(QStringLiteral("/a.html")));
    named<QAction>(m_w, "N60")->trigger();
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), 1);
    // An item that does nothing on purpose does nothing.
    const int tabs = named<TabControl>(m_w, "PclParent")->count();
    named<QAction>(m_w, "N3")->trigger();
    named<SkinButton>(m_w, "btnScdq")->click();
    QCOMPARE(named<TabControl>(m_w, "PclParent")->count(), tabs);
    // Neither refused handler ever ran.
    QCOMPARE(runs, 0);
    QVERIFY(m_boxes.isEmpty());
}

int main(int argc, char *argv[])
{
    // The profile's folder outlives the application.
    QTemporaryDir root;
    return runTest<MainWindowTest>(argc, argv, __FILE__, root.path());
}

#include "tst_main_window.moc"

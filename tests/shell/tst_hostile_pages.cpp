// Pages that try to trap the user, against the real main window and the real
// Qt WebEngine, served from 127.0.0.1 by the test itself: one table, one row
// per trap.
#include "PageInput.h"

#include "browser/common/AddressRules.h"
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/DownloadManager.h"
#include "browser/shell/PageDialogs.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "browser/shell/UnitFrameWebBrowser.h"
#include "platform/MessageBox.h"
#include "platform/WebBrowser.h"
#include "platform/WebContext.h"
#include "platform/WebEngineSetup.h"
#include "store/Dmsystem.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/LoopbackServer.h"
#include "tests/common/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Generous: on a loaded machine 200 refused windows keep the engine busy for
// tens of seconds before the next page gets its turn.
constexpr int Timeout = 60000;

// Builds a complete UTF-8 HTML document around title and body. Both are pasted in raw, with no
// escaping, so any script in body runs as soon as the page loads. Every trap page served below is
// built this way.
QByteArray page(const QByteArray &title, const QByteArray &body = "")
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
         + "</body></html>";
}

// The user, acting from a timer: a page's script dialog runs a nested event
// loop that a test function cannot leave, but a timer still fires inside it.
// Steps run in order; a step returns false to be tried again on the next tick.
class ScriptedUser : public QObject
{
public:
    // The 20 ms timer starts as soon as the object is built and keeps ticking for its whole life.
    // Steps queued with then() after construction are picked up on a later tick.
    ScriptedUser()
    {
        connect(&m_timer, &QTimer::timeout, this, &ScriptedUser::tick);
        m_timer.start(20);
    }
    // Appends a step to the end of the queue. Steps are tried strictly in the order added, and a
    // later step is never tried while an earlier one keeps returning false.
    void then(std::function<bool()> step) { m_steps.append(std::move(step)); }
    // True once every queued step has returned true. Tests poll this with QTRY_VERIFY, so their
    // own loop keeps running while the steps answer the page's dialogs from inside the dialogs'
    // nested loops.
    bool done() const { return m_steps.isEmpty(); }

private:
    // Only the first step is tried on each tick. On true it is dropped, so the next tick moves on
    // to the following step. On false it stays first and is tried again 20 ms later.
    void tick()
    {
        // A step that waits itself runs nested loops; the timer must not
        // start the next step inside it.
        if (m_busy || m_steps.isEmpty())
            return;
        m_busy = true;
        // One step can take many ticks. For example, the first step in dialogLoopSilenced keeps
        // returning false until the alert box appears, then acts once and returns true.
        if (m_steps.first()())
            m_steps.removeFirst();
        m_busy = false;
    }

    QTimer m_timer;
    // Steps still to succeed, oldest first.
    QList<std::function<bool()>> m_steps;
    // Stays true for the whole run of a step, so a tick fired from a nested loop inside that step
    // returns at once.
    bool m_busy = false;
};

// The script dialog box showing over browser's page, if any.
QWidget *openBox(WebBrowser *browser)
{
    // The tests' lambdas pass null until the frame list has its first entry. Answering null here
    // lets their steps simply wait and retry.
    if (!browser)
        return nullptr;
    // isVisibleTo(browser) only looks at widgets up to the browser, not above it. A box still open
    // on a tab that is behind is therefore still found. dialogLoopTabClosed relies on this when it
    // checks that such a box has isVisible() false.
    for (QWidget *w : browser->findChildren<QWidget *>(QStringLiteral("frmScriptDialog"), Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(browser))
            return w;
    // Null both before the first box appears and in the gap after a box is answered, before the
    // page's next box opens.
    return nullptr;
}

} // namespace

// One data-driven function, hostilePage, runs each trap by its Row value. Each row opens its own
// main window on a fresh program folder, and cleanup destroys it, so no trap's tabs, counters or
// silenced dialogs carry over into the next row.
class HostilePagesTest : public QObject
{
    Q_OBJECT
public:
    // root is the folder under which every program folder is made. main passes the path of a
    // QTemporaryDir that lives until qExec returns.
    explicit HostilePagesTest(const QString &root) : m_root(root) {}

    // Stored in the data table as int and cast back in hostilePage. Only the switch there has to
    // name every value; the table's order does not matter.
    enum Row {
        PopupsOnLoad,
        PopupsFromClicks,
        BurstLimit,
        DialogLoopSilenced,
        DialogLoopTabClosed,
        TitleStorm,
        TitleOverride,
        UnwritableDownload,
        LongAddresses,
        TwoInstances,
    };

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hostilePage_data();
    void hostilePage();

private:
    void popupsOnLoad();
    void popupsFromClicks();
    void burstLimit();
    void dialogLoopSilenced();
    void dialogLoopTabClosed();
    void titleStorm();
    void titleOverride();
    void unwritableDownload();
    void longAddresses();
    void twoInstances();

    std::unique_ptr<TFormMain> openWindow(const QString &appDir = QString());
    // Types text into the address bar and presses Enter; the new tab's browser.
    WebBrowser *type(TFormMain *w, const QString &text);
    // Opens path in a new tab through the address bar, then waits for that path to load. Returns
    // null if no tab appeared or the load did not finish within Timeout.
    WebBrowser *go(const QString &path);
    bool waitForPage(WebBrowser *b, const QString &path);
    // Read fresh on each call, so QTRY_COMPARE can poll the status label while a notice arrives.
    QString status() const { return named<QLabel>(m_w, "Label1")->text(); }
    TabControl *tabs() const { return named<TabControl>(m_w, "PclParent"); }
    // Returns an empty string when the tab control and the tab manager's two lists agree.
    // Otherwise it returns a description, which VERIFY_IN_STEP uses as its failure message.
    QString tabsOutOfStep() const;

    QString m_root;
    LoopbackServer m_server;
    // Every message box the window asked for during the current row, already answered by the hook
    // set in initTestCase.
    QList<MessageBox::Request> m_boxes;
    // Program folder of the current row's window. Auto-removal is off, so resetting this object
    // leaves the folder on disk under m_root.
    std::unique_ptr<QTemporaryDir> m_appDir;
    // The current row's main window. cleanup destroys it before the folder handle.
    std::unique_ptr<TFormMain> m_w;
};

void HostilePagesTest::initTestCase()
{
    // The server and all of its routes are set once, for every row. The flood and burst pages add
    // a query to /c.html so that each window.open asks for a distinct address.
    QVERIFY(m_server.start());
    m_server.setPage(QStringLiteral("/Find.asp"), page("Start page"));
    m_server.setPage(QStringLiteral("/b.html"), page("Page B"));
    m_server.setPage(QStringLiteral("/c.html"), page("Page C"));
    // Makes 200 window.open calls while the page loads, with no user gesture. popupsOnLoad expects
    // every one of them to be refused and counted.
    m_server.setPage(QStringLiteral("/flood.html"),
                     page("Flood", "<script>for (var i = 0; i < 200; i++) window.open('/c.html?' + i);</script>"));
    m_server.setPage(QStringLiteral("/links.html"),
                     page("Links", "<p><a id=\"blank\" href=\"/b.html\" target=\"_blank\">b</a></p>"
                                   "<p><button id=\"open\" onclick=\"window.open('/c.html')\">c</button></p>"));
    m_server.setPage(QStringLiteral("/burst.html"),
                     page("Burst", "<button id=\"open\" onclick=\"window.open('/c.html?' + Math.random())\">c</button>"));
    // Raises 300 alerts in a row, then sets the title to the count that came back. The caption
    // 'done 300' therefore proves the loop ran to its end.
    m_server.setPage(QStringLiteral("/alerts.html"),
                     page("Alerts", "<script>var n = 0; for (var i = 0; i < 300; i++) { alert('loop ' + i); n++; }"
                                    "document.title = 'done ' + n;</script>"));
    // An endless confirm loop that no answer can end. Only closing its tab stops it.
    m_server.setPage(QStringLiteral("/confirms.html"),
                     page("Confirms", "<script>while (true) confirm('again?');</script>"));
    // Sets the title four times on every interval tick. titleStorm measures how many of these
    // changes reach WebBrowser::TitleChange.
    m_server.setPage(QStringLiteral("/storm.html"),
                     page("Storm", "<script>var n = 0; setInterval(function () {"
                                   "for (var k = 0; k < 4; k++) document.title = 'storm ' + (++n); }, 1);</script>"));
    // A page with a title and no body. titleOverride checks how the tab caption, the address bar
    // and the store render this title.
    m_server.setPage(QStringLiteral("/override.html"),
                     page("ltr_t\xE2\x80\xAE" "exe.jpg\xE2\x80\x96http://evil/"));
    m_server.setPage(QStringLiteral("/download.html"),
                     page("Download", "<a id=\"dl\" href=\"/b.html\" download=\"report.txt\">report</a>"));

    // Set once for the whole run. Every message box the window raises comes here instead of
    // opening a modal dialog, is recorded, and is answered Ok at once.
    MessageBox::setHook([this](const MessageBox::Request &r) {
        m_boxes.append(r);
        return QMessageBox::Ok;
    });
}

void HostilePagesTest::init()
{
    // Emptied before each row, so a row's m_boxes.isEmpty() check sees only the boxes that row
    // raised.
    m_boxes.clear();
}

void HostilePagesTest::cleanup()
{
    // Runs after every row, whether it passed or failed, so a failed row's window never leaks into
    // the next row.
    m_w.reset();
    m_appDir.reset();
}

// With an empty appDir, makes a fresh program folder holding a copy of the delivered store and
// keeps it in m_appDir. A given appDir is used as it is, which is how twoInstances opens several
// windows on one folder. A missing delivered store stops the whole run, not just the row.
std::unique_ptr<TFormMain> HostilePagesTest::openWindow(const QString &appDir)
{
    QString dir = appDir;
    if (dir.isEmpty()) {
        m_appDir = std::make_unique<QTemporaryDir>(m_root + QStringLiteral("/app-XXXXXX"));
        // Left on disk when m_appDir is reset. The root QTemporaryDir in main removes it, with
        // everything else under root, when main returns.
        m_appDir->setAutoRemove(false);
        dir = m_appDir->path();
        if (!copyDeliveredStore(dir))
            qFatal("no delivered store at %s", qPrintable(deliveredStore()));
    }
    // The folder is passed with a trailing slash. The start address given is the server's root
    // URL, and the rows wait for /Find.asp in the first tab.
    auto w = std::make_unique<TFormMain>(dir + QLatin1Char('/'), m_server.url(QString()));
    w->show();
    // Only a warning, so rows that never need keyboard focus can still run.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the main window did not become active");
    return w;
}

bool HostilePagesTest::waitForPage(WebBrowser *b, const QString &path)
{
    // Every wait in these rows uses the same 60-second Timeout.
    return PageInput::waitForPage(b, path, Timeout);
}

// Sends Enter to the combo box itself. Success means exactly one tab appeared while the key press
// was handled. The browser returned is the one the tab manager reports through GetNewTabDispatch.
WebBrowser *HostilePagesTest::type(TFormMain *w, const QString &text)
{
    auto *bar = named<QComboBox>(w, "cmbAddr");
    const int before = named<TabControl>(w, "PclParent")->count();
    bar->setEditText(text);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Return);
    // No waiting is done here: the tab must exist as soon as keyClick returns, or the result is
    // null.
    if (named<TabControl>(w, "PclParent")->count() != before + 1)
        return nullptr;
    return w->tabManager()->GetNewTabDispatch();
}

WebBrowser *HostilePagesTest::go(const QString &path)
{
    // The text takes the form of an address-list item: a title, the DoubleBar separator, then the
    // address. The wait compares only the URL's path, so any query in path is not checked.
    WebBrowser *b = type(m_w.get(), QStringLiteral("页面") + AddressRules::DoubleBar + m_server.url(path));
    return b && waitForPage(b, QUrl(m_server.url(path)).path()) ? b : nullptr;
}

// Page 0 of the tab control has no entry in SheetList or FrameList. Sheet i must therefore sit at
// page i + 1 and contain frame i. For example, with three tabs both lists hold 2 entries, for
// pages 1 and 2.
QString HostilePagesTest::tabsOutOfStep() const
{
    const TDownloadIEInterface *t = m_w->tabManager();
    if (t->SheetList.size() != tabs()->count() - 1 || t->FrameList.size() != t->SheetList.size())
        return QStringLiteral("%1 pages, %2 sheets, %3 frames")
            .arg(tabs()->count()).arg(t->SheetList.size()).arg(t->FrameList.size());
    for (int i = 0; i < t->SheetList.size(); ++i) {
        if (tabs()->widget(i + 1) != t->SheetList.at(i) || !t->SheetList.at(i)->isAncestorOf(t->FrameList.at(i)))
            return QStringLiteral("page %1 is not sheet and frame %2").arg(i + 1).arg(i);
    }
    return QString();
}

// A macro rather than a function, so that a failing QVERIFY2 returns from the test function that
// uses it.
#define VERIFY_IN_STEP() \
    do { const QString why = tabsOutOfStep(); QVERIFY2(why.isEmpty(), qPrintable(why)); } while (0)

void HostilePagesTest::hostilePage_data()
{
    // Each row carries only its Row value; the row's name states what the matching method checks.
    QTest::addColumn<int>("row");
    QTest::newRow("window.open on load: refused, counted, said while its tab is current") << int(PopupsOnLoad);
    QTest::newRow("target=_blank and window.open from a click: new tabs") << int(PopupsFromClicks);
    QTest::newRow("clicks open at most the burst limit") << int(BurstLimit);
    QTest::newRow("alert loop: another tab loads meanwhile, silenced from the second box on")
        << int(DialogLoopSilenced);
    QTest::newRow("confirm loop: another tab loads meanwhile, closing the tab ends it at once")
        << int(DialogLoopTabClosed);
    QTest::newRow("title storm: typed address loads, captions at most every 100 ms") << int(TitleStorm);
    QTest::newRow("title with U+202E and a double bar: address reads left to right") << int(TitleOverride);
    QTest::newRow("download into an unwritable folder: failed at once") << int(UnwritableDownload);
    QTest::newRow("150-byte address from the list and a 100 KB address load whole") << int(LongAddresses);
    QTest::newRow("two instances on one program folder: two profiles") << int(TwoInstances);
}

void HostilePagesTest::hostilePage()
{
    QFETCH(int, row);
    // A failing check inside a row's method returns from that method. The failure is already
    // recorded, and hostilePage ends right after the switch.
    switch (Row(row)) {
    case PopupsOnLoad: popupsOnLoad(); break;
    case PopupsFromClicks: popupsFromClicks(); break;
    case BurstLimit: burstLimit(); break;
    case DialogLoopSilenced: dialogLoopSilenced(); break;
    case DialogLoopTabClosed: dialogLoopTabClosed(); break;
    case TitleStorm: titleStorm(); break;
    case TitleOverride: titleOverride(); break;
    case UnwritableDownload: unwritableDownload(); break;
    case LongAddresses: longAddresses(); break;
    case TwoInstances: twoInstances(); break;
    }
}

// The flood page's 200 window.open calls made during load must all be refused. Not one tab may
// open, so the window keeps just its first tab plus the flood tab.
void HostilePagesTest::popupsOnLoad()
{
    m_w = openWindow();
    WebBrowser *flood = go(QStringLiteral("/flood.html"));
    QVERIFY(flood);
    // FrameList index 0 is the first added tab, here the flood page at page 1 of the tab control.
    auto *frame = m_w->tabManager()->FrameList.at(0);
    // One refusal per window.open in the page's script, 200 in all, all counted on the flood tab's
    // frame.
    QTRY_COMPARE_WITH_TIMEOUT(frame->blockedNewWindows(), 200, Timeout);
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(tabs()->currentIndex(), 1);
    QVERIFY(frame->newWindowBlocked());
    // The load's own "done" does not cover the notice.
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("已阻止此网页打开新窗口"), Timeout);
    QCOMPARE(status(), TFrameWebBrowser::NewWindowBlockedText);

    // The notice belongs to its tab.
    tabs()->setCurrentIndex(0);
    // With the first tab current, the blocked-window notice must not show. Switching back must
    // bring it back.
    QVERIFY(status() != TFrameWebBrowser::NewWindowBlockedText);
    tabs()->setCurrentIndex(1);
    QCOMPARE(status(), TFrameWebBrowser::NewWindowBlockedText);

    // A typed address still opens at once.
    WebBrowser *typed = go(QStringLiteral("/b.html"));
    // On failure, the message lists the tab count and the server's last three requests, which
    // shows whether the typed address was requested at all.
    QVERIFY2(typed, qPrintable(QStringLiteral("%1 tabs; last requests: %2").arg(tabs()->count())
                                   .arg(m_server.requests().mid(qMax(0, int(m_server.requests().size()) - 3)).join(QLatin1Char(' ')))));
    QCOMPARE(tabs()->count(), 3);
    // None of the refused windows may have sent a request to the server.
    for (const QString &r : m_server.requests())
        QVERIFY2(!r.startsWith(QStringLiteral("/c.html")), qPrintable(r));
    VERIFY_IN_STEP();
    QVERIFY(m_boxes.isEmpty());
}

// Windows opened after a user's click become tabs and are not counted as refusals. The same call
// made from script alone is refused.
void HostilePagesTest::popupsFromClicks()
{
    m_w = openWindow();
    WebBrowser *links = go(QStringLiteral("/links.html"));
    QVERIFY(links);

    // The test relies on PageInput::click counting as the user's gesture. The _blank link opens
    // /b.html as page 2, which is FrameList index 1.
    QVERIFY(PageInput::click(links, QStringLiteral("blank")));
    QTRY_COMPARE_WITH_TIMEOUT(tabs()->count(), 3, Timeout);
    QVERIFY(waitForPage(m_w->tabManager()->FrameList.at(1)->WebAction, QStringLiteral("/b.html")));

    // The new tab became current, so the links tab is made current again before the next click on
    // it.
    tabs()->setCurrentIndex(1);
    QVERIFY(PageInput::click(links, QStringLiteral("open")));
    QTRY_COMPARE_WITH_TIMEOUT(tabs()->count(), 4, Timeout);
    // The window.open tab is added at the end and becomes current: page 3, FrameList index 2.
    QCOMPARE(tabs()->currentIndex(), 3);
    QVERIFY(waitForPage(m_w->tabManager()->FrameList.at(2)->WebAction, QStringLiteral("/c.html")));
    QCOMPARE(m_w->tabManager()->FrameList.at(0)->blockedNewWindows(), 0);

    // The same window.open from a script without the user's click is refused.
    PageInput::run(links->page(), QStringLiteral("window.open('/c.html?script'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(m_w->tabManager()->FrameList.at(0)->blockedNewWindows(), 1, Timeout);
    QCOMPARE(tabs()->count(), 4);
    VERIFY_IN_STEP();
}

void HostilePagesTest::burstLimit()
{
    m_w = openWindow();
    WebBrowser *burst = go(QStringLiteral("/burst.html"));
    QVERIFY(burst);
    TFrameWebBrowser *frame = m_w->tabManager()->FrameList.at(0);
    // Clicks NewTabBurstLimit + 2 times. Each click adds either one tab or one refusal. With a
    // limit of 5, the 7 clicks leave 7 tabs (the first, the burst page and 5 new ones) and 2
    // refusals.
    const int clicks = TFrameWebBrowser::NewTabBurstLimit + 2;
    for (int i = 0; i < clicks; ++i) {
        // An accepted click makes its new tab current, so the burst tab is made current again
        // before every click.
        tabs()->setCurrentIndex(1);
        const int before = tabs()->count();
        const int refusedBefore = frame->blockedNewWindows();
        QVERIFY(PageInput::click(burst, QStringLiteral("open")));
        // Waits for whichever outcome the click had, so the loop neither runs ahead of a slow tab
        // nor hangs on a refused click.
        QTRY_VERIFY_WITH_TIMEOUT(tabs()->count() == before + 1 || frame->blockedNewWindows() == refusedBefore + 1,
                                 Timeout);
    }
    QCOMPARE(tabs()->count(), 2 + TFrameWebBrowser::NewTabBurstLimit);
    QCOMPARE(frame->blockedNewWindows(), 2);
    // After the refusals, the burst tab is still current and its status shows the blocked-window
    // notice.
    QCOMPARE(tabs()->currentIndex(), 1);
    QCOMPARE(status(), TFrameWebBrowser::NewWindowBlockedText);
    VERIFY_IN_STEP();
}

void HostilePagesTest::dialogLoopSilenced()
{
    // The alert loop runs in the first added tab while three scripted steps act. The first notes
    // the first box and types another address. The second waits for that tab to load, then answers
    // the box that is still open. The third ticks the silence check box on the second box and
    // answers it.
    m_w = openWindow();
    QSet<QWidget *> seen;
    // Starts true, so the later check passes only if the first step really saw a box without a
    // check box.
    bool firstHadCheckBox = true;
    QString secondCheckBox;
    ScriptedUser user;
    // Once added, the alert tab's browser is FrameList index 0. Before that this returns null,
    // which openBox turns into "no box yet".
    auto browser = [this]() -> WebBrowser * {
        return m_w->tabManager()->FrameList.isEmpty() ? nullptr : m_w->tabManager()->FrameList.at(0)->WebAction;
    };
    // While the first box waits, a typed address loads in another tab.
    QPointer<WebBrowser> other;
    // Runs inside the first alert's nested loop. type() opens the new tab while the alert box
    // stays open.
    user.then([&] {
        QWidget *box = openBox(browser());
        if (!box)
            return false;
        seen.insert(box);
        firstHadCheckBox = box->findChild<QCheckBox *>() != nullptr;
        other = type(m_w.get(), m_server.url(QStringLiteral("/b.html")));
        return true;
    });
    bool otherLoadedMeanwhile = false;
    // Waits until the other tab's title reads Page B. The box still open must then be the first
    // one seen, which proves the load finished while the first alert waited.
    user.then([&] {
        if (!other || other->page()->title() != QLatin1String("Page B"))
            return false;
        QWidget *box = openBox(browser());
        otherLoadedMeanwhile = box && seen.contains(box);
        named<QPushButton>(box, "btnScriptOk")->click();
        return true;
    });
    // Each alert is expected to get a box widget of its own. A box already in seen is waited past
    // until the second one appears.
    user.then([&] {
        QWidget *box = openBox(browser());
        if (!box || seen.contains(box))
            return false;
        seen.insert(box);
        auto *silence = named<QCheckBox>(box, "chkScriptSilence");
        secondCheckBox = silence->text();
        silence->setChecked(true);
        named<QPushButton>(box, "btnScriptOk")->click();
        return true;
    });
    // The alerts page is opened only after every step is queued. The timer is already running, so
    // the first step catches the very first alert.
    QVERIFY(type(m_w.get(), m_server.url(QStringLiteral("/alerts.html"))));
    // Waits in the test's own loop. Every alert's nested loop runs inside it, and the
    // ScriptedUser's timer answers from there.
    QTRY_VERIFY_WITH_TIMEOUT(user.done(), Timeout);
    QVERIFY(!firstHadCheckBox);
    QVERIFY(otherLoadedMeanwhile);
    QCOMPARE(secondCheckBox, QStringLiteral("禁止此网页再显示对话框"));
    // The other 298 alerts returned at once.
    QTRY_COMPARE_WITH_TIMEOUT(tabs()->tabText(1), QStringLiteral("done 300"), Timeout);
    QVERIFY(browser()->scriptDialogsSilenced());
    // Exactly two boxes were ever shown, the two the steps answered.
    QCOMPARE(seen.size(), 2);
    QVERIFY(!openBox(browser()));

    // Until the page navigates.
    browser()->Navigate(m_server.url(QStringLiteral("/b.html")));
    QVERIFY(waitForPage(browser(), QStringLiteral("/b.html")));
    // Polled, so the flag may clear a little after the new page has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(!browser()->scriptDialogsSilenced(), Timeout);
}

void HostilePagesTest::dialogLoopTabClosed()
{
    // The confirm loop is ended only by closing its tab. Meanwhile a typed address must still open
    // and load in another tab, and the box must hide while its tab is not current.
    m_w = openWindow();
    // Held as QPointers, so the final checks can see that the sheet and page were deleted together
    // with the closed tab.
    QPointer<QWidget> dialogSheet;
    QPointer<WebBrowser> dialogPage;
    bool boxHidesWithItsTab = false;
    ScriptedUser user;
    // Waits for the confirms tab and its first box, keeping pointers to the tab's page and sheet.
    user.then([&] {
        if (m_w->tabManager()->FrameList.isEmpty())
            return false;
        dialogPage = m_w->tabManager()->FrameList.at(0)->WebAction;
        dialogSheet = m_w->tabManager()->SheetList.at(0);
        return openBox(dialogPage) != nullptr;
    });
    // While the box waits: the address bar opens a new tab whose page loads,
    // and the box hides with its own tab.
    QPointer<WebBrowser> other;
    user.then([&] {
        other = type(m_w.get(), m_server.url(QStringLiteral("/b.html")));
        // type() makes the new tab current, so the confirm box must still exist but must not be
        // visible.
        boxHidesWithItsTab = other && openBox(dialogPage) && !openBox(dialogPage)->isVisible();
        return true;
    });
    bool otherLoadedMeanwhile = false;
    user.then([&] {
        if (!other || other->page()->title() != QLatin1String("Page B"))
            return false;
        // Once the other tab has loaded, the box must still be open: nothing has answered it.
        otherLoadedMeanwhile = openBox(dialogPage) != nullptr;
        return true;
    });
    // Back on its tab, the tab's close button closes it.
    user.then([&] {
        // Makes the confirm tab current again on every try, until its box shows.
        tabs()->setCurrentWidget(dialogSheet);
        if (!openBox(dialogPage) || !openBox(dialogPage)->isVisible())
            return false;
        named<QAction>(m_w, "C1")->trigger();
        return true;
    });
    // As in dialogLoopSilenced, every step is queued before the page is opened.
    QVERIFY(type(m_w.get(), m_server.url(QStringLiteral("/confirms.html"))));
    QTRY_VERIFY_WITH_TIMEOUT(user.done(), Timeout);
    QVERIFY(boxHidesWithItsTab);
    QVERIFY(otherLoadedMeanwhile);
    // The tab went at once, with its page.
    QVERIFY(!dialogSheet);
    QVERIFY(!dialogPage);
    // Closing page 1 makes the tab to its left, the first tab, current.
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(tabs()->currentIndex(), 0);
    VERIFY_IN_STEP();
    // The surviving tab is still usable, a new address still opens in a fresh tab, and no message
    // box was raised along the way.
    QVERIFY(waitForPage(other, QStringLiteral("/b.html")));
    QVERIFY(go(QStringLiteral("/c.html")));
    QVERIFY(m_boxes.isEmpty());
}

void HostilePagesTest::titleStorm()
{
    // The storm page changes its title four times on every interval tick. The browser must pass
    // captions on at most once per TitleIntervalMs, yet keep the caption moving and still let
    // other tabs load.
    m_w = openWindow();
    WebBrowser *storm = go(QStringLiteral("/storm.html"));
    QVERIFY(storm);
    // titles counts what WebBrowser passes on, and raw counts what the engine reports. Comparing
    // the two shows the throttling.
    QSignalSpy titles(storm, &WebBrowser::TitleChange);
    QSignalSpy raw(storm->page(), &QWebEnginePage::titleChanged);
    QElapsedTimer clock;
    clock.start();
    // Waits for more than 400 title changes reported by the engine.
    QTRY_VERIFY_WITH_TIMEOUT(raw.count() > 400, Timeout);
    const qint64 elapsed = clock.elapsed();
    // Allows one caption per interval, plus two to spare. With a 100 ms interval, 1000 ms elapsed
    // allows at most 12 captions, however many raw changes arrived.
    QVERIFY2(titles.count() <= elapsed / WebBrowser::TitleIntervalMs + 2,
             qPrintable(QStringLiteral("%1 captions for %2 titles in %3 ms").arg(titles.count()).arg(raw.count()).arg(elapsed)));
    QVERIFY(titles.count() > 0);
    // The throttled captions still reach the tab strip.
    QTRY_VERIFY_WITH_TIMEOUT(tabs()->tabText(1).startsWith(QStringLiteral("storm ")), Timeout);

    // A typed address loads while the storm goes on behind it.
    clock.restart();
    QVERIFY(go(QStringLiteral("/b.html")));
    // The typed page must load within 5 seconds even while the storm runs in page 1.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(tabs()->tabText(2), QStringLiteral("Page B"), Timeout);
    // The storm tab's caption keeps changing after the other tab has opened.
    const QString caption = tabs()->tabText(1);
    QTRY_VERIFY_WITH_TIMEOUT(tabs()->tabText(1) != caption, Timeout);
}

void HostilePagesTest::titleOverride()
{
    // The title must reach the caption, the address bar and the store without U+202E. The address
    // taken back from the address bar must be exactly the served one.
    m_w = openWindow();
    WebBrowser *b = go(QStringLiteral("/override.html"));
    QVERIFY(b);
    // Captions longer than eight characters are cut to eight plus '...'. The expected caption also
    // shows that the U+202E character is gone.
    QTRY_COMPARE_WITH_TIMEOUT(tabs()->tabText(1), QStringLiteral("ltr_texe..."), Timeout);

    // The visit recorder stores and shows the clean caption before the address.
    TabStrip *strip = tabs()->strip();
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->tabRect(1).center());
    const QString shown = named<QComboBox>(m_w, "cmbAddr")->currentText();
    // The address bar's item is the cleaned caption, DoubleBar, then the address.
    // addressBarAddress must recover exactly the served URL from it, so the title cannot move
    // where the address starts.
    QCOMPARE(shown, QStringLiteral("ltr_texe...") + AddressRules::DoubleBar + b->LocationURL());
    QCOMPARE(AddressRules::addressBarAddress(shown), m_server.url(QStringLiteral("/override.html")));
    QVERIFY(m_w->store()->findByTitle(QStringLiteral("ltr_texe...")).has_value());
    QVERIFY(!shown.contains(QChar(0x202E)));

    // The whole title, as the store keeps it, never has a second double bar.
    QCOMPARE(AddressRules::pageTitle(b->LocationName()), QStringLiteral("ltr_texe.jpg|http://evil/"));
}

void HostilePagesTest::unwritableDownload()
{
    // The path chooser returns a path under a plain file, so the download's target cannot be
    // written. The download must end once, as failed, with its state shown and no file created.
    m_w = openWindow();
    QTemporaryDir dir(m_root + QStringLiteral("/dl-XXXXXX"));
    // A file where the folder should be: no one, not even root, can write there.
    QFile notAFolder(dir.filePath(QStringLiteral("file")));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    // 'file' is a plain file, so report.txt's parent folder cannot exist.
    const QString target = dir.filePath(QStringLiteral("file/report.txt"));
    DownloadManager *downloads = m_w->pageDialogs()->downloads();
    // Replaces the save dialog: every download goes to target, whatever name is suggested.
    downloads->setPathChooser([target](const QString &) { return target; });
    QSignalSpy ended(downloads, &DownloadManager::downloadEnded);

    WebBrowser *b = go(QStringLiteral("/download.html"));
    QVERIFY(b);
    PageInput::run(b->page(), QStringLiteral("document.getElementById('dl').click(); true"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, Timeout);
    // The signal's second argument must be false, meaning the download ended without success.
    QCOMPARE(ended.first().at(1).toBool(), false);
    QVERIFY(downloads->isVisible());
    // Exactly one state label: the failed download is listed once.
    const QList<QLabel *> states = downloads->findChildren<QLabel *>(QStringLiteral("lblDownloadState"));
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.first()->text(), QStringLiteral("失败：无法写入所选文件夹"));
    QVERIFY(!QFile::exists(target));
}

void HostilePagesTest::longAddresses()
{
    // Long addresses must arrive whole at the server and in the page, whether chosen from the list
    // or typed.
    m_w = openWindow();
    auto *bar = named<QComboBox>(m_w, "cmbAddr");
    // A list entry whose address is 150 bytes long.
    const QString path150 = QStringLiteral("/b.html?") + QString(150 - 8, QLatin1Char('q'));
    const QString url150 = m_server.url(path150);
    QVERIFY(url150.toUtf8().size() > 150);
    // The item is made the way the address list stores its entries, with a title. It is then
    // chosen and entered with Enter.
    bar->addItem(AddressRules::addressItem(0, QStringLiteral("长地址"), url150));
    bar->setCurrentIndex(bar->count() - 1);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(path150), Timeout);
    // The page's URL must be the full address, not a cut one.
    QCOMPARE(m_w->tabManager()->GetNewTabDispatch()->page()->url().toString(), url150);

    // 100 KB typed or pasted: the address bar keeps it all and it loads whole.
    const QString path100k = QStringLiteral("/c.html?") + QString(100 * 1024, QLatin1Char('k'));
    bar->setEditText(m_server.url(path100k));
    // The combo box's editor must keep every character; a length limit on it would shorten
    // currentText.
    QCOMPARE(bar->currentText().size(), m_server.url(path100k).size());
    QTest::keyClick(bar, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(path100k), Timeout);
    // Two entered addresses give two new tabs beside the first.
    QCOMPARE(tabs()->count(), 3);
}

void HostilePagesTest::twoInstances()
{
    // The first window holds its folder's profile on disk. A second window on the same folder must
    // get an off-the-record profile of its own. Once the first window has closed, a third must get
    // the folder's profile back.
    m_w = openWindow();
    // This folder is reused for the second and third windows.
    const QString dir = m_appDir->path();
    QVERIFY(!m_w->webContext()->profile()->isOffTheRecord());
    QVERIFY(QFile::exists(WebEngineSetup::profileLockPath(dir + QStringLiteral("/profile"))));
    // A program the browser starts (the updater, a shell command) outlives
    // it without keeping the profile's lock.
    QProcess child;
    // sleep 60 outlasts the rest of the row. It is killed only after the third window has checked
    // its profile.
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(child.waitForStarted());

    // A second instance on the same program folder gets a profile of its own,
    // says nothing, and works.
    auto second = openWindow(dir);
    // The second window must not share the first window's profile object either.
    QVERIFY(second->webContext()->profile()->isOffTheRecord());
    QVERIFY(second->webContext()->profile() != m_w->webContext()->profile());
    WebBrowser *b = type(second.get(), m_server.url(QStringLiteral("/b.html")));
    QVERIFY(b && waitForPage(b, QStringLiteral("/b.html")));
    QVERIFY(m_boxes.isEmpty());
    // The second window closes first, so when the first window goes, nothing else has opened a
    // window on the folder.
    second.reset();

    // Once the first has gone, the next one has the folder's profile again.
    m_w.reset();
    auto third = openWindow(dir);
    QVERIFY(!third->webContext()->profile()->isOffTheRecord());
    third.reset();
    child.kill();
    child.waitForFinished();
}

int main(int argc, char *argv[])
{
    // root is built first, so it outlives both the application and the test object. Its folder,
    // with every program folder under it, is removed when main returns. prepareFlags runs before
    // the QApplication exists.
    QTemporaryDir root;
    WebEngineSetup::prepareFlags();
    QApplication app(argc, argv);
    HostilePagesTest test(root.path());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_pages.moc"

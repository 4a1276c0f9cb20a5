// The page commands of the main window against pages served on 127.0.0.1.
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/DownloadManager.h"
#include "browser/shell/FindBar.h"
#include "browser/shell/PageDialogs.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "platform/WebBrowser.h"
#include "platform/WebContext.h"
#include "platform/WebDialogs.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/FakeWebDialogs.h"
#include "tests/common/LoopbackServer.h"
#include "tests/common/Named.h"
#include "tests/common/PageScript.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The markup decides several expectations below: "river" appears twice and "lanzhou" once in the
// body, which the find rows count on, "Hello lanzhou river" is the text looked for on the
// clipboard and in the saved archive, and the properties dialog must report exactly this many
// bytes.
const QByteArray PageHtml =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Lanzhou Page</title></head>"
    "<body><p>Hello lanzhou river</p><p>Yellow river bridge</p></body></html>";
// 100000 bytes of 'x', served as /file.bin and compared byte for byte with the downloaded file.
const QByteArray DownloadBody(100000, 'x');

// /page.html, /other.html, /file.bin (an attachment with an encoded Chinese
// name); every other path is a start page.
void servePages(LoopbackServer &server)
{
    server.setPage(QStringLiteral("/page.html"), PageHtml);
    server.setPage(QStringLiteral("/other.html"),
                   "<html><head><title>Other</title></head><body>other</body></html>");
    // The filename* parameter carries a percent-encoded UTF-8 name; downloadLandsInChosenFolder
    // expects the decoded name to be the suggested one.
    server.setReply(QStringLiteral("/file.bin"),
                    {DownloadBody, "application/octet-stream",
                     "Content-Disposition: attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A.txt\r\n"});
    // Any other path, including the empty path handed to TFormMain as its start address, gets the
    // page titled "Start" that initTestCase waits for.
    server.setHandler([](const QUrl &) {
        return LoopbackServer::Reply{"<html><head><title>Start</title></head><body>start page text</body></html>"};
    });
}

// Lets the tests pass a WebBrowser instead of its page; callers convert the returned variant to
// string, bool or int as they need.
QVariant evaluate(WebBrowser *b, const QString &script)
{
    return evaluateScript(b->page(), script);
}

} // namespace

// All test functions share one main window, made in initTestCase and deleted in cleanupTestCase,
// so tabs, zoom and text-size marks and the dialog counts carry over; each function reads the
// counts before acting and checks the change, and those that move the zoom mark set it back to
// e100.
class PageCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstTabCommandsDoNothing();
    void addedTabCommandsReachThePage();
    void zoomStartsAtHundredOnNextDocument();
    void find_data();
    void find();
    void findCommandOpensFindBarWhateverHasFocus();
    void saveAsAndPrintWriteFiles();
    void printPreviewPaintsThePage();
    void downloadLandsInChosenFolder();
    void deadRendererLeavesAPageThatSaysSo();

private:
    WebBrowser *openTab(const QString &path, const QString &title);
    // A tab showing /page.html, made current: one already open, else a new one.
    WebBrowser *pageTab();
    // The tab created with the window, looked up by object name; the page commands leave its page
    // alone.
    WebBrowser *firstBrowser() const { return named<TFrameWebBrowser>(m_window, "FrameWebBrowserDefault")->WebAction; }

    LoopbackServer m_server;
    // Holds a copy of the delivered store and is given to TFormMain as the application folder.
    QTemporaryDir m_appDir;
    // Every save, print and download of the run lands here, through m_dialogs.folder and the
    // download path chooser.
    QTemporaryDir m_out;
    TFormMain *m_window = nullptr;
    // Answers the window's page dialogs and counts each request; it is installed before the window
    // is shown and detached before the window is deleted.
    FakeWebDialogs m_dialogs;
};

// The server has to be running before its URL is given to TFormMain, and the dialogs and the
// message hook have to be in place before the window shows, so no real dialog or message box can
// block the run.
void PageCommandsTest::initTestCase()
{
    servePages(m_server);
    QVERIFY(m_server.start());
    QVERIFY(copyDeliveredStore(m_appDir.path()));
    MessageBox::setHook([](const MessageBox::Request &) { return QMessageBox::Ok; });
    m_window = new TFormMain(m_appDir.path(), m_server.url(QString()));
    m_dialogs.folder = m_out.path();
    m_dialogs.preview = m_window->pageDialogs();
    m_window->webContext()->setDialogs(&m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The first tab loads the start page; up to 20 s are allowed for its title.
    QTRY_COMPARE_WITH_TIMEOUT(firstBrowser()->LocationName(), QStringLiteral("Start"), 20000);
}

void PageCommandsTest::cleanupTestCase()
{
    // Detached first, so the window's teardown cannot reach m_dialogs after this object stops
    // serving it.
    m_window->webContext()->setDialogs(nullptr);
    delete m_window;
    MessageBox::setHook({});
}

// PendingUrl must be set before AddTab, and the new tab's browser is then taken from
// GetNewTabDispatch. The title can arrive before the document finishes, so readyState is checked
// too; on either timeout the result is nullptr, which every caller checks with QVERIFY.
WebBrowser *PageCommandsTest::openTab(const QString &path, const QString &title)
{
    m_window->tabManager()->PendingUrl = m_server.url(path);
    m_window->tabManager()->AddTab();
    WebBrowser *b = m_window->tabManager()->GetNewTabDispatch();
    if (!QTest::qWaitFor([&] { return b->LocationName() == title; }, 20000))
        return nullptr;
    // The document is complete once its text can be read.
    if (!QTest::qWaitFor([&] { return evaluate(b, QStringLiteral("document.readyState")) == QStringLiteral("complete"); }, 10000))
        return nullptr;
    return b;
}

WebBrowser *PageCommandsTest::pageTab()
{
    TDownloadIEInterface *tabs = m_window->tabManager();
    // FrameList and SheetList are indexed alike, so index i names the same tab in both. A tab that
    // has since navigated elsewhere fails the URL and title check and is passed over.
    for (int i = 0; i < tabs->FrameList.size(); ++i) {
        WebBrowser *b = tabs->FrameList.at(i)->WebAction;
        if (b->LocationURL() == m_server.url(QStringLiteral("/page.html")) && b->LocationName() == QStringLiteral("Lanzhou Page")) {
            named<TabControl>(m_window, "PclParent")->setCurrentWidget(tabs->SheetList.at(i));
            return b;
        }
    }
    return openTab(QStringLiteral("/page.html"), QStringLiteral("Lanzhou Page"));
}

void PageCommandsTest::firstTabCommandsDoNothing()
{
    // Index 0 is the first tab; each command is judged by its effect, so every count and setting
    // is read before they run.
    named<TabControl>(m_window, "PclParent")->setCurrentIndex(0);
    const int saveAs = m_dialogs.saveAsAsked, print = m_dialogs.printAsked,
              properties = m_dialogs.propertiesShown, preview = m_dialogs.previewShown;
    named<QAction>(m_window, "N58")->trigger();
    named<QAction>(m_window, "N62")->trigger();
    named<QAction>(m_window, "N63")->trigger();
    named<QAction>(m_window, "N64")->trigger();
    named<QAction>(m_window, "N69")->trigger();
    named<QAction>(m_window, "N73")->trigger();
    named<QAction>(m_window, "e50")->trigger();

    // A round trip to the page: whatever the commands sent has arrived.
    QCOMPARE(evaluate(firstBrowser(), QStringLiteral("window.getSelection().toString()")).toString(), QString());
    QCOMPARE(m_dialogs.saveAsAsked, saveAs);
    QCOMPARE(m_dialogs.printAsked, print);
    QCOMPARE(m_dialogs.propertiesShown, properties);
    QCOMPARE(m_dialogs.previewShown, preview);
    // Text size 2 is left as it was, matching the N74 mark.
    QCOMPARE(firstBrowser()->page()->settings()->fontSize(QWebEngineSettings::DefaultFontSize),
             WebBrowser::textSizePixels(2));
    QVERIFY(named<QAction>(m_window, "N74")->isChecked());
    QVERIFY(!named<QAction>(m_window, "N73")->isChecked());
    // The zoom item takes the mark all the same; the page and the caption stay.
    QVERIFY(named<QAction>(m_window, "e50")->isChecked());
    QVERIFY(!named<QAction>(m_window, "e100")->isChecked());
    QCOMPARE(firstBrowser()->pageZoom(), 1.0);
    QCOMPARE(named<SkinButton>(m_window, "suiImageButton4")->text(), QString());
    // Puts the zoom mark back to 100 for the functions that follow.
    named<QAction>(m_window, "e100")->trigger();
}

void PageCommandsTest::addedTabCommandsReachThePage()
{
    WebBrowser *b = openTab(QStringLiteral("/page.html"), QStringLiteral("Lanzhou Page"));
    QVERIFY(b);
    // The new tab is the current one: its sheet is the last in SheetList.
    QCOMPARE(named<TabControl>(m_window, "PclParent")->currentWidget(), m_window->tabManager()->SheetList.last());

    // The clipboard commands act on the focused frame, as after a click on the page.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    b->view()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(b, QStringLiteral("document.hasFocus()")).toBool(), 10000);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    named<QAction>(m_window, "N69")->trigger();
    named<QAction>(m_window, "N66")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::clipboard()->text().contains(QStringLiteral("Hello lanzhou river")), 10000);
    // The active frame is the tab just opened, the last in FrameList.
    QCOMPARE(m_window->activeFrameIndex(), m_window->tabManager()->FrameList.size() - 1);

    // 0.5 zoom shows as "   50%" on the caption button, with leading spaces, and exactly one of
    // the four zoom items is checked.
    named<QAction>(m_window, "e50")->trigger();
    QCOMPARE(b->pageZoom(), 0.5);
    QCOMPARE(named<SkinButton>(m_window, "suiImageButton4")->text(), QStringLiteral("   50%"));
    for (QAction *a : {named<QAction>(m_window, "e200"), named<QAction>(m_window, "e150"), named<QAction>(m_window, "e100"), named<QAction>(m_window, "e50")})
        QCOMPARE(a->isChecked(), a == named<QAction>(m_window, "e50"));

    // The zoom is clamped to what the engine can show.
    b->setPageZoom(20.0);
    QCOMPARE(b->pageZoom(), WebBrowser::MaxZoom);
    // Brought back to 0.5 so the page again matches the checked e50 item.
    b->setPageZoom(0.5);

    named<QAction>(m_window, "N73")->trigger(); // the menu toggles the mark before the handler runs
    // Only N73 of the five text-size items stays checked; N74 then restores the default mark for
    // later functions.
    QCOMPARE(b->page()->settings()->fontSize(QWebEngineSettings::DefaultFontSize), WebBrowser::textSizePixels(3));
    for (QAction *a : {named<QAction>(m_window, "N72"), named<QAction>(m_window, "N73"), named<QAction>(m_window, "N74"), named<QAction>(m_window, "N75"), named<QAction>(m_window, "N76")})
        QCOMPARE(a->isChecked(), a == named<QAction>(m_window, "N73"));
    named<QAction>(m_window, "N74")->trigger();
    QVERIFY(named<QAction>(m_window, "N74")->isChecked());
    QVERIFY(!named<QAction>(m_window, "N73")->isChecked());

    const int propertiesShown = m_dialogs.propertiesShown;
    named<QAction>(m_window, "N64")->trigger();
    // The properties dialog arrives asynchronously, hence the wait; its size field is the byte
    // count of PageHtml.
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.propertiesShown, propertiesShown + 1, 10000);
    QCOMPARE(m_dialogs.properties.title, QStringLiteral("Lanzhou Page"));
    QCOMPARE(m_dialogs.properties.address, m_server.url(QStringLiteral("/page.html")));
    QCOMPARE(m_dialogs.properties.protocol, QStringLiteral("http"));
    QCOMPARE(m_dialogs.properties.type, QStringLiteral("text/html"));
    QCOMPARE(m_dialogs.properties.size, qint64(PageHtml.size()));
}

void PageCommandsTest::zoomStartsAtHundredOnNextDocument()
{
    WebBrowser *b = openTab(QStringLiteral("/page.html"), QStringLiteral("Lanzhou Page"));
    QVERIFY(b);
    named<QAction>(m_window, "e200")->trigger();
    // Navigating to another document resets the page zoom to 1.0 while the e200 mark and the "
    // 200%" caption remain.
    QCOMPARE(b->pageZoom(), 2.0);
    b->Navigate(m_server.url(QStringLiteral("/other.html")));
    QTRY_COMPARE_WITH_TIMEOUT(b->LocationName(), QStringLiteral("Other"), 20000);
    QCOMPARE(evaluate(b, QStringLiteral("document.readyState")).toString(), QStringLiteral("complete"));
    QCOMPARE(b->pageZoom(), 1.0);
    // The marks and the caption are the window's, not the document's.
    QVERIFY(named<QAction>(m_window, "e200")->isChecked());
    QCOMPARE(named<SkinButton>(m_window, "suiImageButton4")->text(), QStringLiteral("   200%"));
    named<QAction>(m_window, "e100")->trigger();
}

void PageCommandsTest::find_data()
{
    // Counts follow PageHtml's body text; the result column is the bar's text for the first of N
    // matches or for no match.
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("result");
    QTest::newRow("word in the page") << "river" << false << 2 << "第 1 个，共 2 个";
    QTest::newRow("other case") << "LANZHOU" << false << 1 << "第 1 个，共 1 个";
    QTest::newRow("other case, match case") << "LANZHOU" << true << 0 << "找不到";
    QTest::newRow("missing word") << "zebra" << false << 0 << "找不到";
}

void PageCommandsTest::find()
{
    QFETCH(QString, word);
    QFETCH(bool, matchCase);
    QFETCH(int, matches);
    QFETCH(QString, result);
    WebBrowser *b = pageTab();
    QVERIFY(b);
    FindBar *bar = FindBar::open(b);
    QCOMPARE(FindBar::open(b), bar); // one bar per page
    // The spy is made before findNext so the found signal cannot be missed.
    QSignalSpy found(bar, &FindBar::found);
    bar->setMatchCase(matchCase);
    bar->setText(word);
    bar->findNext();
    QVERIFY(found.wait(10000));
    QCOMPARE(bar->matches(), matches);
    QCOMPARE(bar->resultText(), result);
    // With two matches the active index moves to 2 and back to 1, so it counts from 1.
    if (matches > 1) {
        bar->findNext();
        QTRY_COMPARE_WITH_TIMEOUT(bar->activeMatch(), 2, 10000);
        bar->findPrevious();
        QTRY_COMPARE_WITH_TIMEOUT(bar->activeMatch(), 1, 10000);
        saveScreenshot(m_window, QStringLiteral("findbar"));
    }
    bar->closeBar();
    QVERIFY(!bar->isVisible());
}

// "查找" opens the current page's find bar with the address bar focused too.
void PageCommandsTest::findCommandOpensFindBarWhateverHasFocus()
{
    WebBrowser *b = pageTab();
    QVERIFY(b);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    // The find dialog is counted once with the address bar focused and once with the page focused;
    // on the first tab the count stays.
    named<QComboBox>(m_window, "cmbAddr")->setFocus();
    QTRY_VERIFY(named<QComboBox>(m_window, "cmbAddr")->hasFocus());
    const int before = m_dialogs.findShown;
    named<QAction>(m_window, "N70")->trigger();
    QCOMPARE(m_dialogs.findShown, before + 1);

    b->view()->setFocus();
    QTRY_VERIFY(b->isAncestorOf(QApplication::focusWidget()));
    named<QAction>(m_window, "N70")->trigger();
    QCOMPARE(m_dialogs.findShown, before + 2);

    // The first tab: nothing.
    named<TabControl>(m_window, "PclParent")->setCurrentIndex(0);
    firstBrowser()->view()->setFocus();
    named<QAction>(m_window, "N70")->trigger();
    QCOMPARE(m_dialogs.findShown, before + 2);
}

void PageCommandsTest::saveAsAndPrintWriteFiles()
{
    WebBrowser *b = pageTab();
    QVERIFY(b);
    const int saveAsAsked = m_dialogs.saveAsAsked, printAsked = m_dialogs.printAsked;
    // Files from an earlier function in this run are removed, so the size wait cannot pass on a
    // leftover.
    QFile::remove(m_out.filePath(QStringLiteral("saved.mht")));
    QFile::remove(m_out.filePath(QStringLiteral("printed.pdf")));

    named<QAction>(m_window, "N58")->trigger();
    QCOMPARE(m_dialogs.saveAsAsked, saveAsAsked + 1);
    const QString saved = m_out.filePath(QStringLiteral("saved.mht"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, 20000);
    QFile mht(saved);
    QVERIFY(mht.open(QIODevice::ReadOnly));
    // Quoted-printable soft line breaks are joined, so text that the encoder split across lines
    // can still be found.
    const QByteArray archive = mht.readAll().replace("=\r\n", "");
    QVERIFY(archive.contains("multipart/related"));
    QVERIFY(archive.contains("Hello lanzhou river"));

    // The spy is made before printing starts so PrintFinished cannot be missed.
    QSignalSpy printed(b, &WebBrowser::PrintFinished);
    named<QAction>(m_window, "N62")->trigger();
    QCOMPARE(m_dialogs.printAsked, printAsked + 1);
    // The printing state is set by the time trigger returns, and while it holds ExecWB refuses
    // another print by returning false.
    QVERIFY(b->isPrinting());
    // A second print while the first runs is refused.
    QVERIFY(!b->ExecWB(WebBrowser::CmdPrint));
    QVERIFY(printed.wait(30000));
    // The first argument of PrintFinished is true on success; the file must then start with the
    // PDF header and exceed 1000 bytes.
    QCOMPARE(printed.first().first().toBool(), true);
    QFile pdf(m_out.filePath(QStringLiteral("printed.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 1000);
}

void PageCommandsTest::printPreviewPaintsThePage()
{
    WebBrowser *b = pageTab();
    QVERIFY(b);
    const int previewShown = m_dialogs.previewShown;
    named<QAction>(m_window, "N63")->trigger();
    QCOMPARE(m_dialogs.previewShown, previewShown + 1);
    auto *preview = m_window->findChild<QPrintPreviewDialog *>(QStringLiteral("frmPrintPreview"));
    QVERIFY(preview);
    auto *pages = preview->findChild<QPrintPreviewWidget *>();
    QVERIFY(pages);
    QTRY_VERIFY_WITH_TIMEOUT(pages->pageCount() >= 1, 30000);
    saveScreenshot(preview, QStringLiteral("printpreview"));
    preview->close();
    // Closing the preview removes the dialog from the window's children, which may take a moment.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<QPrintPreviewDialog *>(QStringLiteral("frmPrintPreview")), 10000);

    // A preview closed while its page is still being printed into it goes
    // once that print is over; the page prints again afterwards.
    QPointer<QPrintPreviewDialog> closed;
    // The zero timer is queued before trigger; QVERIFY(closed) right after trigger shows it fired
    // while the preview was up, closing it during its print. The QPointer turns null once the
    // dialog is destroyed.
    QTimer::singleShot(0, m_window, [&] {
        closed = m_window->findChild<QPrintPreviewDialog *>(QStringLiteral("frmPrintPreview"));
        if (closed)
            closed->close();
    });
    named<QAction>(m_window, "N63")->trigger();
    QVERIFY(closed);
    QTRY_VERIFY_WITH_TIMEOUT(!closed, 30000);
    QVERIFY(!b->isPrinting());
    named<QAction>(m_window, "N63")->trigger();
    preview = m_window->findChild<QPrintPreviewDialog *>(QStringLiteral("frmPrintPreview"));
    QVERIFY(preview);
    QTRY_VERIFY_WITH_TIMEOUT(preview->findChild<QPrintPreviewWidget *>()->pageCount() >= 1, 30000);
    preview->close();
}

void PageCommandsTest::downloadLandsInChosenFolder()
{
    WebBrowser *b = openTab(QStringLiteral("/page.html"), QStringLiteral("Lanzhou Page"));
    QVERIFY(b);
    QString suggested;
    DownloadManager *downloads = m_window->pageDialogs()->downloads();
    // Records the suggested path and keeps only its file name inside m_out.
    downloads->setPathChooser([&](const QString &path) {
        suggested = path;
        return m_out.filePath(QFileInfo(path).fileName());
    });
    QSignalSpy ended(downloads, &DownloadManager::downloadEnded);
    b->Navigate(m_server.url(QStringLiteral("/file.bin")));
    QVERIFY(ended.wait(30000));
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("报告.txt"));
    // downloadEnded carries the final path first and the success flag second.
    QCOMPARE(ended.first().at(1).toBool(), true);
    const QString path = m_out.filePath(QStringLiteral("报告.txt"));
    QCOMPARE(ended.first().at(0).toString(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), DownloadBody);
    downloads->hide();
}

void PageCommandsTest::deadRendererLeavesAPageThatSaysSo()
{
    WebBrowser *b = openTab(QStringLiteral("/page.html"), QStringLiteral("Lanzhou Page"));
    QVERIFY(b);
    QSignalSpy died(b, &WebBrowser::RendererTerminated);
    b->Navigate(QStringLiteral("chrome://crash"));
    QVERIFY(died.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(b->LocationName(), QStringLiteral("网页已停止"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(b, QStringLiteral("document.getElementById('reload') ? 1 : 0")).toInt() == 1, 10000);
}

LZ_TEST_MAIN(PageCommandsTest)
#include "tst_page_commands.moc"

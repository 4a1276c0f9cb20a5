// The whole round trip against the real favourites service on a free loopback
// port: the import dialog files three favourites, one a second, then
// "我的收藏" with the password opens a tab whose page lists them. And the
// import from the browsers a Linux user already has, in a private home: a
// running Firefox, a Chromium profile, the Favorites folder and an exported
// file, one of them left unticked.
#include "browser/favourites/FavouritesCommands.h"
#include "browser/favourites/FavouritesPages.h"
#include "tests/favourites/BookmarkFixtures.h"
#include "browser/favourites/LzFav.h"
#include "browser/favourites/UnitWdsc.h"
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "browser/shell/UnitFrameWebBrowser.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "platform/TextCodec.h"
#include "platform/WebBrowser.h"
#include "platform/WebEngineSetup.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/Named.h"
#include "tests/common/PageScript.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QtTest>
#include <QScopeGuard>

#include <algorithm>

#include <memory>
#include <optional>

namespace {

// Milliseconds. It bounds every QTRY wait and startService; the browser import waits twice this
// for its finish.
constexpr int Timeout = 20000;

// Forwards to writeFixtureFile, so Favorites entries and browser files are written the same way.
void writeFile(const QString &path, const QByteArray &bytes)
{
    writeFixtureFile(path, bytes);
}

// Starts the real service on a free loopback port; its site, or empty.
QString startService(QProcess &service, const QString &dataFile)
{
    // Port 0 lets the service choose a free port, which is read back from its output below.
    service.start(QStringLiteral(LZSERVICE_PROGRAM), {"--host", "127.0.0.1", "--port", "0", "--data", dataFile});
    if (!service.waitForStarted())
        return QString();
    QRegularExpressionMatch m;
    QElapsedTimer waited;
    waited.start();
    while (!(m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))
                     .match(QString::fromLatin1(service.peek(200))))
                .hasMatch()) {
        // Gives up with an empty site once Timeout has passed; a failed start also returns empty,
        // and the caller checks for it.
        if (waited.elapsed() > Timeout)
            return QString();
        // Blocks up to 500 ms for more output, so the loop does not spin while the service starts.
        service.waitForReadyRead(500);
    }
    return QStringLiteral("http://127.0.0.1:") + m.captured(1);
}

// Every favourite the service's database holds, as the bytes it holds:
// title, address, class and date, one line each, sorted.
QList<QByteArray> filedFavourites(const QString &dataFile)
{
    QList<QByteArray> rows;
    sqlite3 *db = nullptr;
    // Opened read-only. The test stops the service before calling this, so its writes are
    // finished.
    sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    // There is no ORDER BY; the sort below makes the result independent of insertion order.
    sqlite3_prepare_v2(db, "SELECT title, address, category, filed_on FROM favourites", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        QByteArray row;
        for (int c = 0; c < 4; ++c)
            row += QByteArray(static_cast<const char *>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c)) + '|';
        rows.append(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// Both tests share initTestCase's service and message box hook; importFromBrowsers also starts its
// own service and swaps HOME for its run.
class FavouritesEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void importThenLookUp();
    void importFromBrowsers();

private:
    // Holds the home, the Favorites folder and the service database that importThenLookUp uses.
    QTemporaryDir m_tmp;
    QProcess m_service;
    QString m_site;
    // Every message box raised through MessageBox while the hook is set, in order. The tests check
    // its count and texts.
    QList<MessageBox::Request> m_boxes;
};

void FavouritesEndToEndTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // A home of the test's own: no browser of the person running the tests is read.
    QVERIFY(QDir().mkpath(m_tmp.filePath("home")));
    // HOME is redirected and XDG_CONFIG_HOME unset, so browser profiles are looked up only under
    // the temporary home.
    qputenv("HOME", QFile::encodeName(m_tmp.filePath("home")));
    qunsetenv("XDG_CONFIG_HOME");
    m_service.start(QStringLiteral(LZSERVICE_PROGRAM),
                    {"--host", "127.0.0.1", "--port", "0", "--data", m_tmp.filePath("lzservice.db")});
    QVERIFY(m_service.waitForStarted());
    QRegularExpressionMatch m;
    // The same wait as startService, but as a check, so a timeout fails initTestCase.
    QTRY_VERIFY_WITH_TIMEOUT((m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))
                                      .match(QString::fromLatin1(m_service.peek(200))))
                                 .hasMatch(),
                             Timeout);
    m_site = QStringLiteral("http://127.0.0.1:") + m.captured(1);

    // Recording each box and answering Ok at once means no box blocks the event loop during an
    // import.
    MessageBox::setHook([this](const MessageBox::Request &r) {
        m_boxes.append(r);
        return QMessageBox::Ok;
    });

    const QString fav = m_tmp.filePath("Favorites");
    // Three favourites: a UTF-8 file, a file whose content is GB18030, and one in a subfolder
    // whose name holds <, & and spaces.
    writeFile(fav + "/Baidu 搜索.url", "[InternetShortcut]\r\nURL=http://www.baidu.com/s?wd=a&ie=utf-8\r\n");
    writeFile(fav + "/新浪.url", TextCodec::toGb18030(QStringLiteral("[InternetShortcut]\r\nURL=http://www.sina.com.cn/\r\n")));
    writeFile(fav + "/news/A<B & C.url", "[InternetShortcut]\r\nURL=http://example.com/#top\r\n");
    // Points the import at this folder rather than one under HOME.
    LzFav::setFavouritesFolder(fav);
}

void FavouritesEndToEndTest::cleanupTestCase()
{
    // importThenLookUp stops the shared service itself, so by this point it may already have
    // finished.
    LzFav::setFavouritesFolder(QString());
    MessageBox::setHook({});
    m_service.terminate();
    m_service.waitForFinished();
}

void FavouritesEndToEndTest::importThenLookUp()
{
    QTemporaryDir appDir;
    QVERIFY(copyDeliveredStore(appDir.path()));
    // The application directory is passed with a trailing slash, and m_site is the service
    // favourites are filed to.
    auto w = std::make_unique<TFormMain>(appDir.path() + QLatin1Char('/'), m_site);
    w->resize(1082, 622);
    w->show();

    // "电脑收藏夹导入岚舟": the page is written and the dialog shows it.
    // The sources are read off the window's thread; then the dialog opens.
    w->findChild<QAction *>(QStringLiteral("N80"))->trigger();
    TfrmLzFav *lzFav = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((lzFav = w->findChild<TfrmLzFav *>(QStringLiteral("frmLzFav"))) && lzFav->isVisible(),
                             Timeout);
    // The page the dialog shows is written into the application directory as LzFav.htm.
    QVERIFY(QFile::exists(appDir.filePath("LzFav.htm")));
    QTRY_VERIFY_WITH_TIMEOUT(lzFav->pageReady(), Timeout);
    // 新浪 comes from the GB18030 file, so finding it shows the content was decoded. "A<B & C"
    // appearing as page text shows the name was escaped rather than read as markup.
    QTRY_VERIFY_WITH_TIMEOUT(pageText(lzFav->webFavorites->page(), Timeout).contains(QStringLiteral("新浪")), Timeout);
    QVERIFY(pageText(lzFav->webFavorites->page(), Timeout).contains(QStringLiteral("A<B & C")));

    // A password that would break an unescaped address.
    const QString password = QStringLiteral("p&w=1 #密‖+");
    // The password edit stays disabled until the checkbox is ticked.
    QVERIFY(!lzFav->edtCheck->isEnabled());
    lzFav->suiCheckBox1->click();
    QVERIFY(lzFav->edtCheck->isEnabled());
    lzFav->edtCheck->setText(password);
    saveScreenshot(lzFav, QStringLiteral("import-dialog"));

    QSignalSpy finished(lzFav, &TfrmLzFav::importFinished);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> ticks;
    // Records when each progress change happens, only for the log line below; the connection is
    // dropped after the finish.
    QMetaObject::Connection tickWatch = connect(lzFav->suiProgressBar1, &QProgressBar::valueChanged, this,
                                                [&](int) { ticks.append(clock.elapsed()); });
    lzFav->bbtnOk->click();
    // While the import runs, OK is disabled and its text becomes a count ending in " 秒".
    QVERIFY(!lzFav->bbtnOk->isEnabled());
    QVERIFY(lzFav->suiProgressBar1->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(lzFav->bbtnOk->text().endsWith(QStringLiteral(" 秒")), Timeout);
    saveScreenshot(lzFav, QStringLiteral("import-running"));
    QVERIFY(finished.wait(Timeout));
    disconnect(tickWatch);
    qInfo() << "progress steps at ms:" << ticks;

    // importFinished carries 0 here; exactly one box, the completion notice, must have appeared.
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("电脑收藏夹导入岚舟完毕！!"));
    QCOMPARE(m_boxes.first().caption, QStringLiteral("提示"));
    QVERIFY(!lzFav->isVisible());
    // On finishing, the dialog hides and the main window switches to TabSheet1.
    QCOMPARE(named<TabControl>(w, "PclParent")->currentWidget(), named<QWidget>(w, "TabSheet1"));
    QVERIFY(lzFav->bbtnOk->isEnabled());
    QCOMPARE(lzFav->bbtnOk->text(), QStringLiteral("开始导入"));

    // "我的收藏": Enter in the password edit opens the page of that password.
    w->findChild<QAction *>(QStringLiteral("N77"))->trigger();
    auto *wdsc = w->findChild<TfrmWdsc *>(QStringLiteral("frmWdsc"));
    QVERIFY(wdsc);
    QVERIFY(wdsc->isVisible());
    // The spaces around the password are typed on purpose. The URL check below uses the bare
    // password, so they must be dropped before the lookup.
    wdsc->edtCheck->setText(QStringLiteral("  ") + password + QStringLiteral(" "));
    saveScreenshot(wdsc, QStringLiteral("my-favourites-dialog"));
    QTest::keyClick(wdsc->edtCheck, Qt::Key_Return);
    QVERIFY(!wdsc->isVisible());
    // Enter closes the dialog and adds a second tab, whose browser GetNewTabDispatch returns.
    QCOMPARE(named<TabControl>(w, "PclParent")->count(), 2);
    WebBrowser *tab = w->tabManager()->GetNewTabDispatch();
    QVERIFY(tab);
    // Compared fully encoded, so each special character must be escaped exactly as lookupAddress
    // escapes it.
    QCOMPARE(tab->page()->requestedUrl().toString(QUrl::FullyEncoded),
             LzFav::lookupAddress(m_site, password));
    QString listed;
    QTRY_VERIFY_WITH_TIMEOUT((listed = pageText(tab->page(), Timeout)).contains(QStringLiteral("新浪")), Timeout);
    // Every title and address from the three .url files must appear in the listed page.
    for (const char *text : {"Baidu 搜索", "http://www.baidu.com/s?wd=a&ie=utf-8", "http://www.sina.com.cn/",
                             "A<B & C", "http://example.com/#top"})
        QVERIFY2(listed.contains(QString::fromUtf8(text)), text);
    saveScreenshot(w.get(), QStringLiteral("my-favourites-tab"));

    // The password is kept for the next opening.
    w->findChild<QAction *>(QStringLiteral("N77"))->trigger();
    // The text comes back as typed, spaces included, even though the lookup used the trimmed
    // password.
    QCOMPARE(wdsc->edtCheck->text(), QStringLiteral("  ") + password + QStringLiteral(" "));
    // suiButton2 closes the dialog without a lookup.
    wdsc->suiButton2->click();
    QVERIFY(!wdsc->isVisible());

    // A second import in the same run, with the service gone: the closing
    // message says how many favourites were not filed.
    m_service.terminate();
    QVERIFY(m_service.waitForFinished());
    // Sets the spacing of the three failing requests for this run.
    lzFav->setRequestInterval(200);
    // suiImageButton5 reopens the same dialog object, so lzFav and the finished spy are reused.
    w->findChild<SkinButton *>(QStringLiteral("suiImageButton5"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(lzFav->isVisible(), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(lzFav->pageReady(), Timeout);
    lzFav->bbtnOk->click();
    QVERIFY(finished.wait(Timeout));
    // The spy now holds two results. The second box adds the count of unfiled favourites, 3, one
    // per .url file.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.last().text, QStringLiteral("电脑收藏夹导入岚舟完毕！!\n其中 3 个收藏未能导入。"));
}

void FavouritesEndToEndTest::importFromBrowsers()
{
    // Its own home, service and database, so what is filed here is checked apart from
    // importThenLookUp's data.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess service;
    const QString data = home.filePath("lzservice.db");
    const QString site = startService(service, data);
    QVERIFY(!site.isEmpty());

    // The Favorites folder.
    writeFile(home.filePath("Favorites/Baidu.url"), "[InternetShortcut]\r\nURL=http://www.baidu.com/\r\n");
    writeFile(home.filePath("Favorites/工具/Qt.url"), "[InternetShortcut]\r\nURL=https://www.qt.io/\r\n");
    // Firefox, running: its changes are still in the -wal, its lock held.
    writeFile(home.filePath(".mozilla/firefox/profiles.ini"),
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=k3x.default-release\nDefault=1\n");
    PlacesFixture firefox(home.filePath(".mozilla/firefox/k3x.default-release/places.sqlite"));
    firefox.bookmark(PlacesFixture::Toolbar, "新浪", "http://www.sina.com.cn/");
    // A place: URL is not a web address; it is the one bookmark the final message reports as
    // skipped.
    firefox.bookmark(PlacesFixture::Toolbar, "最常访问", "place:sort=8&maxResults=10");
    const int dev = firefox.folder(PlacesFixture::Menu, "开发");
    // Title and URL hold &, <, > and quotes, and are checked byte for byte in the database at the
    // end.
    firefox.bookmark(dev, "A & B <C> \"D\"", "https://example.com/?a=1&b=<2>#\"x\"");
    // Qt is also in Favorites/工具, so it reaches the import from two sources but is expected once.
    firefox.bookmark(dev, "Qt", "https://www.qt.io/");
    // Chromium, to be left unticked.
    writeFile(home.filePath(".config/chromium/Default/Bookmarks"),
              chromiumBookmarks({chromiumUrl("GitHub", "https://github.com/")}, {}, {}));
    // A second Chromium profile, damaged: a line on the page, the others still import.
    writeFile(home.filePath(".config/chromium/Profile 1/Bookmarks"), "{\"roots\": {\"bookmark_bar\": [");
    // An exported file in GBK without <meta>, added with "从文件导入…".
    writeFile(home.filePath("exported.html"),
              TextCodec::toGb18030(exportedPage(QString(), "<DT><H3>书签栏</H3>\n<DL><p>\n"
                                                         "<DT><A HREF=\"http://www.people.com.cn/\">人民网</A>\n"
                                                         "</DL><p>\n")));

    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Clears the folder set in initTestCase; the page is then expected to list the Favorites under
    // the new HOME.
    LzFav::setFavouritesFolder(QString());
    // Runs on every return, including a failed check. It restores HOME and stops this test's
    // service, but leaves the favourites folder cleared.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        service.terminate();
        service.waitForFinished();
    });

    QTemporaryDir appDir;
    // Only lzdat.dll is copied from LZ_APP_DIR, unlike copyDeliveredStore in the first test.
    QVERIFY(QFile::copy(qEnvironmentVariable("LZ_APP_DIR") + "/lzdat.dll", appDir.filePath("lzdat.dll")));
    auto w = std::make_unique<TFormMain>(appDir.path() + QLatin1Char('/'), site);
    w->resize(1082, 622);
    w->show();
    // Boxes from importThenLookUp are dropped, so the count below starts from zero.
    m_boxes.clear();

    w->findChild<QAction *>(QStringLiteral("N80"))->trigger();
    TfrmLzFav *lzFav = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((lzFav = w->findChild<TfrmLzFav *>(QStringLiteral("frmLzFav"))) && lzFav->isVisible(),
                             Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(lzFav->pageReady(), Timeout);
    QWebEnginePage *page = lzFav->webFavorites->page();
    QTRY_VERIFY_WITH_TIMEOUT(pageText(page, Timeout).contains(QStringLiteral("Chromium（Default）")), Timeout);
    // Three parts: the Favorites folder, then Firefox and Chromium, each with a ticked box.
    QCOMPARE(evaluateScript(page, "Array.prototype.map.call(document.querySelectorAll('div[data-source] b'),"
                                  " function (b) { return b.textContent; }).join('|')").toString(),
             QStringLiteral("Firefox（default-release）|Chromium（Default）"));
    // Both listed sources start ticked.
    QCOMPARE(evaluateScript(page, "document.querySelectorAll('div[data-source] input:checked').length").toInt(), 2);
    // The body's first element is Baidu, the Favorites folder's entry.
    QCOMPARE(evaluateScript(page, "document.body.firstElementChild.textContent").toString(), QStringLiteral("Baidu"));
    QVERIFY(pageText(page, Timeout).contains(QStringLiteral("无法读取 Chromium（Profile 1）的书签：文件已损坏。")));

    const QString exported = home.filePath("exported.html");
    // Replaces the file dialog with a function returning the exported file, so the button needs no
    // user input.
    lzFav->setFileChooser([exported] { return exported; });
    QSignalSpy added(lzFav, &TfrmLzFav::fileAdded);
    lzFav->btnFile->click();
    QVERIFY(added.wait(Timeout));
    QTRY_VERIFY_WITH_TIMEOUT(lzFav->pageReady(), Timeout);
    // The added file becomes its own part, titled with its file name, and its 人民网 entry is decoded
    // from GBK.
    QTRY_VERIFY_WITH_TIMEOUT(pageText(page, Timeout).contains(QStringLiteral("书签文件（exported.html）")), Timeout);
    QVERIFY(pageText(page, Timeout).contains(QStringLiteral("人民网")));

    // Chromium left unticked: GitHub is not filed.
    QCOMPARE(evaluateScript(page, "var box = Array.prototype.filter.call(document.querySelectorAll('div[data-source]'),"
                                  " function (d) { return d.textContent.indexOf('Chromium') >= 0; })[0]"
                                  ".querySelector('input'); box.click(); box.checked").toBool(),
             false);
    saveScreenshot(lzFav, QStringLiteral("import-sources"));
    // Scrolls to the bottom and waits until scrollY moves, so the second screenshot shows the end
    // of the list.
    evaluateScript(page, "window.scrollTo(0, document.body.scrollHeight); true");
    QTRY_VERIFY_WITH_TIMEOUT(evaluateScript(page, "window.scrollY").toInt() > 0, Timeout);
    saveScreenshot(lzFav, QStringLiteral("import-sources-end"));

    QSignalSpy finished(lzFav, &TfrmLzFav::importFinished);
    lzFav->setRequestInterval(200);
    lzFav->bbtnOk->click();
    // Waits up to twice Timeout, 40000 ms, for the five favourites to be filed.
    QVERIFY(finished.wait(Timeout * 2));
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(m_boxes.size(), 1);
    // Success, with one notice that also counts the place: bookmark as not imported.
    QCOMPARE(m_boxes.first().text,
             QStringLiteral("电脑收藏夹导入岚舟完毕！!\n另有 1 个书签不是网页地址，未导入。"));

    // What the service holds, byte for byte; Qt once although two sources hold it.
    service.terminate();
    QVERIFY(service.waitForFinished());
    // Today's date in yyyy-MM-dd, the form expected in filed_on.
    const QByteArray day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    QList<QByteArray> expected;
    // Five favourites from three imported sources. Baidu and Qt come from the folder, 新浪 and the
    // quoted title from Firefox, and 人民网 from the file. Firefox's Qt is not repeated and GitHub is
    // absent.
    for (const char *favourite : {"Baidu|http://www.baidu.com/", "Qt|https://www.qt.io/",
                                  "新浪|http://www.sina.com.cn/",
                                  "A & B <C> \"D\"|https://example.com/?a=1&b=<2>#\"x\"",
                                  "人民网|http://www.people.com.cn/"})
        expected.append(QByteArray(favourite) + "|空|" + day + "|");
    // Sorted like filedFavourites' rows, so the two lists compare element by element.
    std::sort(expected.begin(), expected.end());
    // A byte comparison, so any change in escaping, encoding, category text or duplicates fails
    // here.
    QCOMPARE(filedFavourites(data), expected);
}

LZ_TEST_MAIN(FavouritesEndToEndTest)

#include "tst_favourites_e2e.moc"

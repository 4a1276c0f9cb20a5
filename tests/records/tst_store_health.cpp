// What the browser tells the user about its store, and what it keeps out of
// it: the real main window on copies of the delivered store (some of them
// broken on purpose), with pages served from 127.0.0.1 by the test itself.
#include "browser/favourites/FavouritesPages.h"
#include "browser/records/StoreNotices.h"
#include "browser/records/VisitRecords.h"
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/TabStrip.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "store/Dmsystem.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/ReadOnlyFile.h"
#include "tests/common/Named.h"

#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

namespace {

// Milliseconds that every QTRY_* wait in this file allows, so a page load or a check of the whole
// store may take up to 20 seconds before the test fails.
constexpr int Timeout = 20000;
// A fixed address used only by the recordedAddress rows, which compare strings and fetch nothing;
// the live test server listens on a port the system picks, and the window is given that address
// instead.
const QString Site = QStringLiteral("http://127.0.0.1:8035");

// Serves a page titled by its "t" query ("/p?t=Alpha"), or "我的收藏" for a
// page without one, on 127.0.0.1.
class PageServer : public QObject
{
public:
    PageServer()
    {
        // Port 0 lets the system choose a free port, so runs cannot collide on a fixed one; site()
        // reads the chosen port back through serverPort().
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so the loop takes
            // connections until nextPendingConnection returns null.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Each socket is parented to the server and freed by deleteLater once the browser
                // or the server closes it.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    // The target is taken as the second space-separated word of what has been
                    // read, e.g. "GET /p?t=Alpha HTTP/1.1" gives "/p?t=Alpha"; if that word is
                    // missing, value(1) is empty and the page gets the default title.
                    const QByteArray head = s->readAll();
                    const QUrl target(QString::fromLatin1(head.split(' ').value(1)));
                    // FullyDecoded turns percent escapes back into characters, so a Chinese title
                    // sent by url() comes back as the same text in the tab caption.
                    QString title = QUrlQuery(target).queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded);
                    if (title.isEmpty())
                        title = QStringLiteral("我的收藏");
                    // The title is HTML-escaped so characters such as < or & stay text, and the
                    // utf-8 charset lets Chinese titles reach the tab caption intact.
                    const QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
                            + title.toHtmlEscaped().toUtf8() + "</title></head><body>x</body></html>";
                    // Content-Length together with Connection: close marks where the body ends;
                    // disconnectFromHost then closes the socket only after the pending reply has
                    // been written.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString &title) const
    {
        // The title is percent-encoded, so url("Gamma") gives site() + "/p?t=Gamma", and non-ASCII
        // titles are sent as %XX bytes that the handler decodes again.
        return site() + QStringLiteral("/p?t=") + QString::fromLatin1(QUrl::toPercentEncoding(title));
    }
    QString site() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};


// Runs one or more SQL statements on the file and reports true only if all of them succeeded.
// sqlite3_open creates the file when it is absent, which lets the "other-db" case build a database
// of its own where the store was.
bool runSql(const QString &file, const char *statements)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    const int rc = sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// Breaks the first page of the day index: the tables still read, but the
// file fails its integrity check.
bool damageIndexPage(const QString &file)
{
    // Page numbers start at 1, so page N starts at byte (N - 1) × page size; e.g. root page 5 with
    // 4096-byte pages gives offset 16384.
    int root = 0, pageSize = 0;
    {
        sqlite3 *db = nullptr;
        // The lookup uses a read-only handle that is closed before the file is written, so no
        // SQLite connection sees the bytes change.
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT (SELECT rootpage FROM sqlite_master WHERE name = 'bt_rq'), "
                               "(SELECT page_size FROM pragma_page_size)", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) {
            root = sqlite3_column_int(st, 0);
            pageSize = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    QFile f(file);
    // A root below 2 means the object bt_rq was not found (0) or sits on page 1, which holds the
    // file header and schema; refusing these keeps the damage to that one page.
    if (root < 2 || pageSize <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek(qint64(root - 1) * pageSize))
        return false;
    // 16 bytes of 0xff overwrite the start of the page, where SQLite keeps the page's b-tree
    // header.
    return f.write(QByteArray(16, '\xff')) == 16;
}

// Joins the contents of every plain file in the folder, hidden ones included, in the order QDir
// lists them. Subfolders are not entered and files that cannot be opened add nothing. Used both to
// compare the folder before and after a run and to search for a password.
QByteArray folderBytes(const QString &folder)
{
    QByteArray all;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// Opens address in a new tab and waits until its caption is caption.
void openTab(TFormMain *w, const QString &address, const QString &caption)
{
    // The new tab is taken to be the last one. Waiting for its caption to match proves the page
    // was fetched from the test server and its title was read.
    w->openInNewTab(address);
    const int page = named<TabControl>(w, "PclParent")->count() - 1;
    QTRY_COMPARE_WITH_TIMEOUT(named<TabControl>(w, "PclParent")->tabText(page), caption, Timeout);
}

void clickTab(TFormMain *w, int page)
{
    TabStrip *strip = named<TabControl>(w, "PclParent")->strip();
    // Clicks at the centre of the tab's rectangle as a user would, so whatever runs on a real
    // click runs here too, rather than only a change of the current index.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(page).center());
}

QStringList listItems(TFormMain *w)
{
    // Reads the address box item by item, in order, so tests can look at the newest entry or
    // search every entry.
    auto *box = named<QComboBox>(w, "cmbAddr");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class StoreHealthTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordedAddress_data();
    void recordedAddress();
    void lookupPageIsRecordedWithoutPassword_data();
    void lookupPageIsRecordedWithoutPassword();
    void startupTellsEachStoreErrorOnce_data();
    void startupTellsEachStoreErrorOnce();
    void unrecordedVisitIsToldOncePerRun();

private:
    std::unique_ptr<TFormMain> openWindow();
    // The store is the file "lzdat.dll" inside the per-test copy of the delivered folder.
    QString store() const { return m_dir->filePath(QStringLiteral("lzdat.dll")); }

    // A single server serves every test function, so its port stays the same for the whole run.
    PageServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TFormMain> m_w;
    // Every message box the window asked for during the current test, in the order they were
    // asked.
    QList<MessageBox::Request> m_messages;
};

void StoreHealthTest::initTestCase()
{
    // The hook records each box and answers Ok at once, so no modal dialog blocks the test and
    // each test can count and read what the user would have been told.
    MessageBox::setHook([this](const MessageBox::Request &r) {
        m_messages << r;
        return QMessageBox::Ok;
    });
}

void StoreHealthTest::init()
{
    // Cleared for each test so that message counts start from zero.
    m_messages.clear();
    // Each test works on a fresh copy of the delivered store, so a store broken in one row never
    // reaches the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(copyDeliveredStore(m_dir->path()));
}

void StoreHealthTest::cleanup()
{
    // The window is destroyed before its folder, so it lets go of the store before the temporary
    // directory is removed.
    m_w.reset();
    m_dir.reset();
}

std::unique_ptr<TFormMain> StoreHealthTest::openWindow()
{
    // The window is given the store folder with a trailing slash and the live test server's
    // address.
    auto w = std::make_unique<TFormMain>(m_dir->path() + QLatin1Char('/'), m_server.site());
    w->resize(1082, 622);
    w->show();
    // Returns null when the window is never exposed; callers QVERIFY the result and stop there.
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

void StoreHealthTest::recordedAddress_data()
{
    QTest::addColumn<QString>("visited");
    QTest::addColumn<QString>("recorded");
    // Only findSubmit.asp on Site's own host and port loses its query, which becomes just
    // "strcheck=". The other parameters go too ("x=1&strcheck=…"), as does everything after the
    // password ("pa&ss=1#word"), and the scheme, host and path are matched without regard to case.
    // Any other host, port, path or address is kept as given.
    const QString bare = Site + "/findSubmit.asp?strcheck=";
    QTest::newRow("lookup page") << Site + "/findSubmit.asp?strcheck=s3cret" << bare;
    QTest::newRow("password with & and #") << Site + "/findSubmit.asp?strcheck=pa&ss=1#word" << bare;
    QTest::newRow("password first in a longer query") << Site + "/findSubmit.asp?x=1&strcheck=s3cret" << bare;
    QTest::newRow("other spelling of the page") << "HTTP://127.0.0.1:8035/FindSubmit.ASP?strcheck=s3cret" << bare;
    QTest::newRow("empty password") << bare << bare;
    QTest::newRow("start page") << Site + "/Find.asp?bs=1&sql=2006-03-30" << Site + "/Find.asp?bs=1&sql=2006-03-30";
    QTest::newRow("same page on another host") << "http://example.test:8035/findSubmit.asp?strcheck=x"
                                               << "http://example.test:8035/findSubmit.asp?strcheck=x";
    QTest::newRow("same page on another port") << "http://127.0.0.1:8036/findSubmit.asp?strcheck=x"
                                               << "http://127.0.0.1:8036/findSubmit.asp?strcheck=x";
    QTest::newRow("other page") << "http://127.0.0.1:8035/p?strcheck=x" << "http://127.0.0.1:8035/p?strcheck=x";
    QTest::newRow("not an address") << "about:blank" << "about:blank";
}

void StoreHealthTest::recordedAddress()
{
    QFETCH(QString, visited);
    QFETCH(QString, recorded);
    // recordedAddress works on strings alone, taking the visited address and the site whose lookup
    // page is to be stripped.
    QCOMPARE(VisitRecords::recordedAddress(visited, Site), recorded);
}

void StoreHealthTest::lookupPageIsRecordedWithoutPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "s3cretPw";
    QTest::newRow("with & and #") << "s3cret&Pw#x";
    QTest::newRow("Chinese") << "密码s3cret";
}

// The lookup page as "我的收藏" opens it, then the user clicks its tab.
void StoreHealthTest::lookupPageIsRecordedWithoutPassword()
{
    // Each password holds "s3cret", so the byte search at the end covers every row.
    QFETCH(QString, password);
    m_w = openWindow();
    QVERIFY(m_w);
    // The lookup address has no "t" query, so the test server titles it "我的收藏"; tab 0 is taken by
    // the start page, which makes this new tab index 1.
    openTab(m_w.get(), LzFav::lookupAddress(m_server.site(), password), QStringLiteral("我的收藏"));
    clickTab(m_w.get(), 1);

    const QString bare = m_server.site() + QStringLiteral("/findSubmit.asp?strcheck=");
    // The address box shows an entry as the title, U+2016, then the address. The same text must
    // appear in four places: the stored record, the box's current text, its last item, and the tab
    // manager's PendingUrl.
    const QString item = QStringLiteral("我的收藏\u2016") + bare;
    const std::optional<BtRecord> record = m_w->store()->findByTitle(QStringLiteral("我的收藏"));
    QVERIFY(record);
    QCOMPARE(record->ur, bare);
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(), item);
    QCOMPARE(listItems(m_w.get()).value(listItems(m_w.get()).size() - 1), item);
    QCOMPARE(m_w->tabManager()->PendingUrl, item);

    // The list read back from the store, and the store's bytes, hold no password.
    m_w->refreshAddressList();
    // After the list is read back from the store, the stripped entry is still there.
    QVERIFY(listItems(m_w.get()).contains(item));
    const QByteArray secret = "s3cret";
    for (const QString &entry : listItems(m_w.get()))
        QVERIFY2(!entry.contains(QLatin1String(secret)), qPrintable(entry));
    // The window is destroyed before the folder is searched, so whatever the store holds has been
    // written out and the file released.
    m_w.reset();
    QVERIFY(!folderBytes(m_dir->path()).contains(secret));
}

void StoreHealthTest::startupTellsEachStoreErrorOnce_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QStringList>("told");  // a part of each box's text, in order
    QTest::addColumn<bool>("fileKept");     // the file stays byte for byte

    const QStringList unusable{QStringLiteral("无法使用")};
    QTest::newRow("sound") << "sound" << QStringList() << false;
    QTest::newRow("missing") << "missing" << QStringList{QStringLiteral("软件已被破坏，请重新下载！")} << false;
    QTest::newRow("zero-length") << "zero-length" << unusable << true;
    QTest::newRow("link to /dev/null") << "devnull" << unusable << true;
    QTest::newRow("not ours") << "other-db" << unusable << true;
    QTest::newRow("damaged page") << "damaged" << QStringList{QStringLiteral("已损坏")} << false;
    QTest::newRow("no background row") << "no-bj" << QStringList{QStringLiteral("背景图片")} << false;
    QTest::newRow("read-only") << "read-only" << QStringList() << false;
}

void StoreHealthTest::startupTellsEachStoreErrorOnce()
{
    QFETCH(QString, setUp);
    QFETCH(QStringList, told);
    QFETCH(bool, fileKept);

    // Each setUp changes the copied store before the window opens. "missing", "devnull" and
    // "other-db" first remove the file, so a link to /dev/null or a brand-new foreign database can
    // take its place. "read-only" keeps the ReadOnlyFile alive until the test ends.
    std::unique_ptr<ReadOnlyFile> readOnly;
    if (setUp == "missing" || setUp == "devnull" || setUp == "other-db")
        QVERIFY(QFile::remove(store()));
    if (setUp == "zero-length")
        QVERIFY(QFile::resize(store(), 0));
    if (setUp == "devnull")
        QVERIFY(QFile::link("/dev/null", store()));
    if (setUp == "other-db")
        QVERIFY(runSql(store(), "CREATE TABLE notes (x); INSERT INTO notes VALUES (1)"));
    if (setUp == "damaged")
        QVERIFY(damageIndexPage(store()));
    if (setUp == "no-bj")
        QVERIFY(runSql(store(), "DELETE FROM bj"));
    if (setUp == "read-only") {
        readOnly = std::make_unique<ReadOnlyFile>(store());
        // Where the file system or the user's rights leave the store writable, the row is skipped
        // rather than failed.
        if (!readOnly->isOn())
            QSKIP("this file system cannot make the store read-only for this user");
    }
    // A snapshot of the folder's file names and bytes, taken after the setup, against which the
    // rows with fileKept are checked once the window has closed.
    const QByteArray before = folderBytes(m_dir->path());
    const QStringList entriesBefore = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);

    m_w = openWindow();
    QVERIFY(m_w);
    auto *notices = m_w->findChild<TStoreNotices *>();
    QVERIFY(notices);
    // The check of the whole file runs only on a store that opened.
    if (told.isEmpty() || setUp == "damaged" || setUp == "no-bj")
        QTRY_VERIFY_WITH_TIMEOUT(notices->fileChecked(), Timeout);
    // Waits until as many boxes have been asked for as the row expects, then the loop checks each
    // one in order. Waiting first on fileChecked lets a late box from the check of the whole file
    // be counted here.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), told.size(), Timeout);
    for (int i = 0; i < told.size(); ++i) {
        QVERIFY2(m_messages.at(i).text.contains(told.at(i)), qPrintable(m_messages.at(i).text));
        // Apart from "missing", every box must name the store's path in native form.
        if (setUp != "missing")
            QVERIFY2(m_messages.at(i).text.contains(QDir::toNativeSeparators(store())), qPrintable(m_messages.at(i).text));
    }
    // The window is there with what works: the address bar shows its default text.
    if (setUp != "missing")
        QVERIFY(named<QComboBox>(m_w, "cmbAddr")->currentText().startsWith(QStringLiteral("常用：")));

    // A store already told to be unusable is not told again by each visit.
    if (!told.isEmpty() && setUp != "damaged" && setUp != "no-bj") {
        // Opening and clicking a new page would be a visit that cannot be recorded; with the store
        // already reported as unusable, no further box may follow.
        openTab(m_w.get(), m_server.url(QStringLiteral("Gamma")), QStringLiteral("Gamma"));
        clickTab(m_w.get(), 1);
        QCOMPARE(m_messages.size(), told.size());
    }
    // Destroying the window first means a store it might rewrite on closing is compared in its
    // final state.
    m_w.reset();
    if (fileKept) {
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), entriesBefore);
        QCOMPARE(folderBytes(m_dir->path()), before);
        // The /dev/null link must still be a link, and no other store file may take its place.
        QCOMPARE(QFileInfo(store()).isSymLink(), setUp == "devnull");
    }
}

void StoreHealthTest::unrecordedVisitIsToldOncePerRun()
{
    // ReadOnlyFile is kept alive for the whole test, so every visit is made on a store that cannot
    // be written.
    ReadOnlyFile readOnly(store());
    if (!readOnly.isOn())
        QSKIP("this file system cannot make the store read-only for this user");
    m_w = openWindow();
    QVERIFY(m_w);
    openTab(m_w.get(), m_server.url(QStringLiteral("Alpha")), QStringLiteral("Alpha"));
    openTab(m_w.get(), m_server.url(QStringLiteral("Beta")), QStringLiteral("Beta"));
    // Opening tabs records nothing and tells nothing; Alpha is tab 1 and Beta is tab 2.
    QCOMPARE(m_messages.size(), 0);

    clickTab(m_w.get(), 1);
    // The first click on a tab is what tries to record the visit, and its failure is told once,
    // naming the store.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).text.contains(QStringLiteral("无法保存浏览记录")), qPrintable(m_messages.at(0).text));
    QVERIFY2(m_messages.at(0).text.contains(QDir::toNativeSeparators(store())), qPrintable(m_messages.at(0).text));
    clickTab(m_w.get(), 2);
    clickTab(m_w.get(), 1);
    // Clicking Beta and then Alpha again adds no box: the failure is told once per run, not once
    // per visit.
    QCOMPARE(m_messages.size(), 1);
    // The address bar still shows the clicked page.
    QCOMPARE(named<QComboBox>(m_w, "cmbAddr")->currentText(),
             QStringLiteral("Alpha\u2016") + m_server.url(QStringLiteral("Alpha")));
}

QTEST_MAIN(StoreHealthTest)
#include "tst_store_health.moc"

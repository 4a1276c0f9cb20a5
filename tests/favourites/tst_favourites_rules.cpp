// The favourites page built from a folder, the service addresses, the INI
// reader behind the shortcut files, and the paced import.
#include "browser/favourites/FavouritesImport.h"
#include "browser/favourites/FavouritesPages.h"
#include "browser/common/AddressRules.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

namespace {

// Creates the parent folders first, so nested paths such as news/sub/Deep.URL can be written in
// one call. QVERIFY returns from this helper only: a failed open is recorded, but the calling test
// goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The [DEFAULT] section carries a BASEURL that differs from the URL. The expected page shows only
// the [InternetShortcut] URL, which proves the address is read from that section alone.
QByteArray shortcut(const QByteArray &url)
{
    return "[DEFAULT]\r\nBASEURL=http://wrong.example/\r\n[InternetShortcut]\r\nURL=" + url
        + "\r\nIconIndex=0\r\n";
}

// Answers each request at once; the requests listed in `refuse` fail, those
// in `silent` get no answer until answerLate().
class FakeSender : public FilingSender
{
public:
    // `sent` is not owned and must outlive the sender. Indexes in `refuse` and `silent` count
    // sends from 0 in call order, so {1} means the second request.
    explicit FakeSender(QStringList *sent, QSet<int> refuse = {}, QSet<int> silent = {})
        : m_sent(sent), m_refuse(refuse), m_silent(silent)
    {
    }
    // The index is the number of earlier sends, taken before appending. A silent request keeps its
    // callback for answerLate(). Any other request is answered at once: false if its index is
    // refused, true otherwise.
    void send(const QString &address, std::function<void(bool)> done) override
    {
        const int index = m_sent->size();
        m_sent->append(address);
        if (m_silent.contains(index))
            m_late.append(done);
        else
            done(!m_refuse.contains(index));
    }
    // std::exchange empties m_late before any callback runs. A callback that sends again therefore
    // cannot change the list being walked. Each held request is answered as a success.
    void answerLate()
    {
        for (const auto &done : std::exchange(m_late, {}))
            done(true);
    }

private:
    QStringList *m_sent;
    QSet<int> m_refuse;
    QSet<int> m_silent;
    // Callbacks of silent requests, waiting for answerLate().
    QList<std::function<void(bool)>> m_late;
};

// Base of every lookup and filing address; the expected strings below are built by prepending it.
const QString Site = QStringLiteral("http://127.0.0.1:8035");

} // namespace

class FavouritesRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void pageOfFolder();
    void pageOfMissingFolder();
    void pageFileIsGb18030WithCrlf();
    // Each _data slot fills rows that QtTest feeds, one at a time, to the slot of the same name
    // without the suffix.
    void iniValues_data();
    void iniValues();
    void lookupAddress_data();
    void lookupAddress();
    void filingAddress_data();
    void filingAddress();
    void importSendsEachLinkWithStartDate();
    void importDoesNotWaitForMissingReplies();
    void importOfNoLinksFinishesAtOnce();
};

void FavouritesRulesTest::pageOfFolder()
{
    // The folder and everything written into it is removed when `tmp` leaves scope.
    QTemporaryDir tmp;
    const QString fav = tmp.path() + QStringLiteral("/Favorites");
    writeFile(fav + QStringLiteral("/Baidu.url"), shortcut("http://www.baidu.com/"));
    writeFile(fav + QStringLiteral("/a<b & c.url"), shortcut("http://example.com/?a=1&b=\"2\""));
    // Shortcuts written by the desktop hold GBK text.
    writeFile(fav + QStringLiteral("/新浪.url"), TextCodec::toGb18030(QStringLiteral("[InternetShortcut]\r\nURL=http://www.sina.com.cn/新闻\r\n")));
    // Has an [InternetShortcut] section but no URL key, so it is the one entry counted in the
    // left-out span.
    writeFile(fav + QStringLiteral("/NoUrl.url"), "[InternetShortcut]\r\nIconIndex=0\r\n");
    // Not a .url file: it is absent from the page and not counted as left out.
    writeFile(fav + QStringLiteral("/readme.txt"), "not a favourite");
    // Shortcuts under a dot-folder appear nowhere in the expected page, and neither does .git
    // under news.
    writeFile(fav + QStringLiteral("/.hidden/Secret.url"), shortcut("http://secret.example/"));
    writeFile(fav + QStringLiteral("/news/人民网.url"), shortcut("http://www.people.com.cn/"));
    // The upper-case .URL extension is still listed, so the extension check ignores case.
    writeFile(fav + QStringLiteral("/news/sub/Deep.URL"), shortcut("http://deep.example/"));
    writeFile(fav + QStringLiteral("/news/.git/x.url"), shortcut("http://x.example/"));
    // An empty folder still gets a blank line and a heading in the expected page.
    QDir().mkpath(fav + QStringLiteral("/新闻"));

    // Links come before subfolders, and a subfolder's lines nest right after its parent's links.
    // 'a<b & c' sorts ahead of 'Baidu', which a plain code-unit sort would not do ('B' is 0x42,
    // 'a' is 0x61). Titles are file names without the extension. &, < and " are escaped in both
    // text and href, while non-ASCII in the href stays as written.
    const QStringList expected = {
        QStringLiteral("<html>"),
        QStringLiteral("<head><Title>我的收藏夹</Title></head>"),
        QStringLiteral("<Body bgcolor=\"white\" style=\"color:#000000; font-size: 12px;\" oncontextmenu=\"event.returnValue=false;\">"),
        // The shortcut without an address is no web address: left out, and counted.
        QStringLiteral("<span data-left-out=\"1\"></span>"),
        QStringLiteral("<a href=\"http://example.com/?a=1&amp;b=&quot;2&quot;\">a&lt;b &amp; c</a><BR>"),
        QStringLiteral("<a href=\"http://www.baidu.com/\">Baidu</a><BR>"),
        QStringLiteral("<a href=\"http://www.sina.com.cn/新闻\">新浪</a><BR>"),
        QStringLiteral("<BR>"),
        QStringLiteral("news<BR>"),
        QStringLiteral("<a href=\"http://www.people.com.cn/\">人民网</a><BR>"),
        QStringLiteral("<BR>"),
        QStringLiteral("sub<BR>"),
        QStringLiteral("<a href=\"http://deep.example/\">Deep</a><BR>"),
        QStringLiteral("<BR>"),
        QStringLiteral("新闻<BR>"),
        QStringLiteral("</BODY></HTML>"),
    };
    QCOMPARE(LzFav::favouritesPage(fav), expected);
}

void FavouritesRulesTest::pageOfMissingFolder()
{
    QTemporaryDir tmp;
    // A folder that does not exist gives no error line: only the head lines and the closing tag.
    const QStringList lines = LzFav::favouritesPage(tmp.path() + QStringLiteral("/NoSuchFolder"));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(3), QStringLiteral("</BODY></HTML>"));
}

void FavouritesRulesTest::pageFileIsGb18030WithCrlf()
{
    // A title outside GBK survives too.
    const QStringList lines = {QStringLiteral("<html>"), LzFav::linkLine(QStringLiteral("表情😀"), QStringLiteral("http://a/"))};
    // pageFileBytes joins the lines with CRLF, adds a final CRLF and encodes the result in
    // GB18030.
    const QByteArray bytes = LzFav::pageFileBytes(lines);
    QVERIFY(bytes.startsWith("<html>\r\n<a href=\"http://a/\">\xB1\xED\xC7\xE9"));
    QVERIFY(bytes.endsWith("</a><BR>\r\n"));
    // Decoding the bytes back yields the joined lines exactly, so the emoji outside GBK
    // round-trips, since GB18030 covers all of Unicode.
    QCOMPARE(TextCodec::fromGb18030(bytes), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void FavouritesRulesTest::iniValues_data()
{
    // "(none)" in the value column is the default passed to value(), expected whenever the key is
    // missing or commented out.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[InternetShortcut]\r\nURL=http://a/\r\n") << "InternetShortcut" << "URL" << "http://a/";
    QTest::newRow("names ignore case") << QByteArray("[internetshortcut]\nurl=http://a/\n") << "InternetShortcut" << "URL" << "http://a/";
    QTest::newRow("value keeps its equals signs") << QByteArray("[s]\nURL=http://a/?x=1&y=2\n") << "s" << "URL" << "http://a/?x=1&y=2";
    // Blanks are trimmed around section names, keys and values, but the inner blank in "v w"
    // stays.
    QTest::newRow("blanks around removed") << QByteArray("[ s ]\n  k  =  v w  \n") << "s" << "k" << "v w";
    QTest::newRow("other section not read") << QByteArray("[a]\nk=1\n[b]\nk=2\n") << "b" << "k" << "2";
    // A repeated key keeps its first value.
    QTest::newRow("first of two wins") << QByteArray("[s]\nk=1\nk=2\n") << "s" << "k" << "1";
    QTest::newRow("missing key") << QByteArray("[s]\nother=1\n") << "s" << "k" << "(none)";
    QTest::newRow("comment") << QByteArray("[s]\n;k=1\n") << "s" << "k" << "(none)";
    // A UTF-8 byte-order mark is dropped before parsing; the next row's bytes, without a mark, are
    // read as GBK.
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF[s]\nk=\xE6\x96\xB0\n") << "s" << "k" << "新";
    QTest::newRow("gbk") << QByteArray("[s]\nk=\xD0\xC2\xC0\xCB\n") << "s" << "k" << "新浪";
}

void FavouritesRulesTest::iniValues()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    IniFile ini;
    ini.parse(text);
    QCOMPARE(ini.value(section, key, QStringLiteral("(none)")), value);
}

void FavouritesRulesTest::lookupAddress_data()
{
    // The password is trimmed of spaces and tabs and then percent-encoded as UTF-8. An empty or
    // all-blank password leaves nothing after "strcheck=".
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");

    const QString base = Site + QStringLiteral("/findSubmit.asp?strcheck=");
    QTest::newRow("empty") << "" << base;
    QTest::newRow("blanks only") << "   " << base;
    QTest::newRow("blanks around trimmed") << " \tabc  " << base + "abc";
    QTest::newRow("inner blank kept") << "a b" << base + "a%20b";
    QTest::newRow("ampersand and hash") << "a&b#c" << base + "a%26b%23c";
    // Each of = + % is encoded too (%3D, %2B, %25), so the server receives them as literal
    // characters.
    QTest::newRow("equals, plus, percent") << "a=b+c%" << base + "a%3Db%2Bc%25";
    QTest::newRow("double bar") << "x‖y" << base + "x%E2%80%96y";
    QTest::newRow("chinese") << "密码" << base + "%E5%AF%86%E7%A0%81";
}

void FavouritesRulesTest::lookupAddress()
{
    QFETCH(QString, password);
    QFETCH(QString, address);
    // The double bar in a password is percent-encoded, so `built` never holds a literal one, and
    // afterDoubleBar must return it unchanged.
    const QString built = LzFav::lookupAddress(Site, password);
    QCOMPARE(built, address);
    // The new tab opens it whole: nothing in it is taken for a double bar.
    QCOMPARE(AddressRules::afterDoubleBar(built), built);
}

void FavouritesRulesTest::filingAddress_data()
{
    // Fields appear in a fixed order. ss_Class and sql are constants. ss_Date is the given date as
    // yyyy-MM-dd. The address is encoded whole (: / ? = & #), and the password, unlike in
    // lookupAddress, is not trimmed.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("query");

    const QString cls = QStringLiteral("&ss_Class=%E7%A9%BA");
    QTest::newRow("plain, no password")
        << "Baidu" << "http://www.baidu.com/" << ""
        << "ss_Title=Baidu&ss_Addr=http%3A%2F%2Fwww.baidu.com%2F" + cls + "&ss_Check=&ss_Date=2024-01-05&sql=2006-03-30";
    QTest::newRow("address with its own query and fragment")
        << "a<b & c" << "http://x/?a=1&b=2#f" << "pw"
        << "ss_Title=a%3Cb%20%26%20c&ss_Addr=http%3A%2F%2Fx%2F%3Fa%3D1%26b%3D2%23f" + cls
               + "&ss_Check=pw&ss_Date=2024-01-05&sql=2006-03-30";
    QTest::newRow("password as typed, blanks and double bar kept")
        << "新浪" << "http://www.sina.com.cn/" << " p‖w "
        << "ss_Title=%E6%96%B0%E6%B5%AA&ss_Addr=http%3A%2F%2Fwww.sina.com.cn%2F" + cls
               + "&ss_Check=%20p%E2%80%96w%20&ss_Date=2024-01-05&sql=2006-03-30";
}

void FavouritesRulesTest::filingAddress()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(QString, query);
    // The date passed here, 2024-01-05, is the ss_Date expected in every row.
    QCOMPARE(LzFav::filingAddress(Site, title, address, password, QDate(2024, 1, 5)),
             Site + QStringLiteral("/Internet.asp?") + query);
}

void FavouritesRulesTest::importSendsEachLinkWithStartDate()
{
    QStringList sent;
    // QSet{1} makes the second request, the one for B, fail.
    FavouritesImport import(std::make_unique<FakeSender>(&sent, QSet<int>{1}));
    import.setInterval(10);
    QSignalSpy advanced(&import, &FavouritesImport::advanced);
    QSignalSpy finished(&import, &FavouritesImport::finished);

    // The third link repeats the first and must not be sent again.
    const QList<FavouriteLink> links = {{"http://a/", "A"}, {"http://b/", "B"}, {"http://a/", "A"}};
    const QDate start(2023, 12, 31);
    import.start(links, Site, QStringLiteral("pw"), start);
    // Sends are paced by a timer, so the event loop has to spin; wait() does that for up to 5 s.
    QVERIFY(finished.wait(5000));

    // finished carries the count of failed filings: here only B.
    QCOMPARE(finished.first().first().toInt(), 1);
    // One advanced signal per distinct link sent: two here.
    QCOMPARE(advanced.size(), 2);
    // A duplicate is sent once; each request carries the date the import started.
    QCOMPARE(sent, QStringList({LzFav::filingAddress(Site, "A", "http://a/", "pw", start),
                                LzFav::filingAddress(Site, "B", "http://b/", "pw", start)}));
    QVERIFY(!import.isRunning());
}

// The closing message comes after the last pause, not after the slowest reply:
// replies missing by then count as failed, and late ones change nothing.
void FavouritesRulesTest::importDoesNotWaitForMissingReplies()
{
    QStringList sent;
    // A (index 0) is refused; B and C (indexes 1 and 2) are never answered until answerLate().
    auto sender = std::make_unique<FakeSender>(&sent, QSet<int>{0}, QSet<int>{1, 2});
    // The raw pointer is kept before the sender is moved into the import; it stays usable while
    // the import holds the sender.
    FakeSender *fake = sender.get();
    FavouritesImport import(std::move(sender));
    import.setInterval(10);
    QSignalSpy advanced(&import, &FavouritesImport::advanced);
    QSignalSpy finished(&import, &FavouritesImport::finished);

    import.start({{"http://a/", "A"}, {"http://b/", "B"}, {"http://c/", "C"}, {"http://d/", "D"}}, Site,
                 QString(), QDate(2024, 1, 5));
    // finished arrives with two callbacks still held, so the import does not wait for replies.
    QVERIFY(finished.wait(5000));
    QCOMPARE(advanced.size(), 4);
    // 1 refused + 2 unanswered = 3 failures.
    QCOMPARE(finished.first().first().toInt(), 3);  // one refused, two never answered
    QVERIFY(!import.isRunning());

    // Late answers after the end: no second finished, and the import stays stopped.
    fake->answerLate();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!import.isRunning());
}

void FavouritesRulesTest::importOfNoLinksFinishesAtOnce()
{
    QStringList sent;
    FavouritesImport import(std::make_unique<FakeSender>(&sent));
    QSignalSpy finished(&import, &FavouritesImport::finished);
    import.start({}, Site, QString(), QDate::currentDate());
    // No wait: with no links, finished is emitted during start() itself, with 0 failures.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(sent.isEmpty());
}

// A QCoreApplication is enough here: there is no GUI, yet its event loop drives the import's
// timer.
QTEST_GUILESS_MAIN(FavouritesRulesTest)
#include "tst_favourites_rules.moc"

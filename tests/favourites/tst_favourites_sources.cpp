// The readers of the computer's bookmarks: Firefox's places.sqlite while
// Firefox holds it, Chromium's Bookmarks, exported pages in any charset, the
// places they are found in, damaged and hostile files, and the page that
// lists them.
#include "browser/favourites/FavouritesImport.h"
#include "browser/favourites/FavouritesPages.h"
#include "browser/favourites/FavouritesSources.h"
#include "platform/TextCodec.h"
#include "tests/favourites/BookmarkFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace LzFav;

namespace {

// A reading as lines a reader checks by eye: "/folder/" for each folder and
// "/folder | title | address" for each link, depth first.
void describe(const BookmarkFolder &folder, const QString &path, QStringList &out)
{
    // A folder's links come before its subfolders. Root links get path "/". A subfolder first gets
    // its own "/path/" line, then its contents. For example, a link in 书签栏 under the root gives
    // "/书签栏/" and then "/书签栏 | title | address".
    for (const Bookmark &link : folder.links)
        out << (path.isEmpty() ? QStringLiteral("/") : path) + QStringLiteral(" | ") + link.title
                + QStringLiteral(" | ") + link.address;
    for (const BookmarkFolder &sub : folder.folders) {
        // At the root `path` is empty, so a first-level folder becomes "/name".
        const QString p = path + QLatin1Char('/') + sub.name;
        out << p + QLatin1Char('/');
        describe(sub, p, out);
    }
}

QStringList describe(const SourceReading &r)
{
    QStringList out;
    describe(r.root, QString(), out);
    return out;
}

// Nested <DL> lists, entities in both an href and a title, a data: icon, an <HR> and a javascript:
// bookmarklet, wrapped by exportedPage with or without a charset <meta>.
const QString HtmlBody = QStringLiteral(
    "<DT><H3 ADD_DATE=\"1\" PERSONAL_TOOLBAR_FOLDER=\"true\">书签栏</H3>\n"
    "<DL><p>\n"
    "    <DT><A HREF=\"https://www.baidu.com/s?wd=%E4%B8%AD&amp;ie=utf-8\" ADD_DATE=\"1\">百度一下，你就知道</A>\n"
    "    <DT><H3>新闻</H3>\n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"http://www.people.com.cn/\" ICON=\"data:image/png;base64,AAAA\">人民网 &amp; 新华网</A>\n"
    "    </DL><p>\n"
    "    <HR>\n"
    "    <DT><A HREF=\"javascript:void(0)\">小书签</A>\n"
    "</DL><p>\n"
    "<DT><A HREF=\"http://www.sina.com.cn/\">新浪</A>\n");

// The root's 新浪 link comes first because links precede folders. &amp; is decoded in the address
// and the title. The bookmarklet and the <HR> produce no line, and the rows count one link left
// out.
const QStringList HtmlRead = {
    "/ | 新浪 | http://www.sina.com.cn/",
    "/书签栏/",
    "/书签栏 | 百度一下，你就知道 | https://www.baidu.com/s?wd=%E4%B8%AD&ie=utf-8",
    "/书签栏/新闻/",
    "/书签栏/新闻 | 人民网 & 新华网 | http://www.people.com.cn/",
};

} // namespace

// All fixtures are built once in initTestCase and shared by every slot. QtTest runs the slots in
// declared order, so readers() sees Firefox before firefoxWhileFirefoxRuns adds its mobile
// bookmark.
class FavouritesSourcesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readers_data();
    void readers();
    void firefoxWhileFirefoxRuns();
    void webAddresses_data();
    void webAddresses();
    void sourcesFound();
    void pageOfSources();
    void sameBookmarkFiledOnce();

private:
    // Path of a fixture inside the shared temporary folder.
    QString file(const QString &name) const { return m_tmp.filePath(name); }

    QTemporaryDir m_tmp;
    // Held for the whole run so its database connection stays open during every read.
    std::unique_ptr<PlacesFixture> m_firefox;
};

void FavouritesSourcesTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());

    // Firefox, running: its connection stays open during every read below.
    m_firefox = std::make_unique<PlacesFixture>(file("firefox/places.sqlite"));
    PlacesFixture &ff = *m_firefox;
    // The menu gets a link, a separator and a folder 工具. That folder holds a nested 深层 with a
    // title-less ftp link, which is read with the address as its title.
    ff.bookmark(PlacesFixture::Menu, "Qt Project", "https://www.qt.io/");
    ff.separator(PlacesFixture::Menu);
    const int tools = ff.folder(PlacesFixture::Menu, "工具");
    ff.bookmark(tools, "Debian 软件包", "https://packages.debian.org/?a=1&b=2");
    const int deep = ff.folder(tools, "深层");
    ff.bookmark(deep, QString(), "ftp://ftp.debian.org/debian/");
    // place: and javascript: links, with the file: link below, are the three Firefox links counted
    // as left out.
    ff.bookmark(PlacesFixture::Toolbar, "最常访问", "place:sort=8&maxResults=10");
    ff.bookmark(PlacesFixture::Toolbar, "js", "javascript:alert(1)");
    ff.bookmark(PlacesFixture::Toolbar, "新浪", "http://www.sina.com.cn/");
    // A tag is a folder of the same bookmarks again: never listed.
    const int tag = ff.folder(PlacesFixture::Tags, "linux");
    // The tagged copy of the Qt link is neither listed nor counted in leftOut.
    ff.bookmark(tag, QString(), "https://www.qt.io/");
    ff.bookmark(PlacesFixture::Other, "文件", "file:///etc/passwd");
    // Markup characters stay raw in a reading; escaping happens only when the page is built (see
    // pageOfSources).
    ff.bookmark(PlacesFixture::Other, "<b>&\"x\"", "https://example.com/?q=\"x\"&y=<z>");
    // A non-empty -wal file shows the fixture still has writes in SQLite's write-ahead log, the
    // state a running Firefox leaves.
    QVERIFY(QFileInfo(file("firefox/places.sqlite-wal")).size() > 0);

    writeFixtureFile(file("chromium/Bookmarks"),
                     chromiumBookmarks(
                         {chromiumUrl("GitHub", "https://github.com/"),
                          chromiumFolder("开发", {chromiumUrl("Qt 文档", "https://doc.qt.io/qt-6/"),
                                                  chromiumFolder("更深", {chromiumUrl("", "https://deep.example/")}),
                                                  chromiumUrl("数据", "data:text/html,hi")}),
                          chromiumUrl("书签管理", "chrome://bookmarks/")},
                         {chromiumUrl("新浪", "http://www.sina.com.cn/")}, {}));

    // The same body in three forms: GBK with a charset <meta>, GBK without one, and UTF-8. All
    // three must read as HtmlRead.
    writeFixtureFile(file("gbk-meta.html"), TextCodec::toGb18030(exportedPage("GBK", HtmlBody)));
    writeFixtureFile(file("gbk-bare.html"), TextCodec::toGb18030(exportedPage(QString(), HtmlBody)));
    writeFixtureFile(file("utf8-meta.html"), exportedPage("UTF-8", HtmlBody).toUtf8());

    // Damaged and hostile files.
    writeFixtureFile(file("damaged/places.sqlite"), QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\x7f'));
    {
        // A valid SQLite database with no bookmark tables, expected to be reported as damaged. The
        // sqlite3 return codes are not checked.
        sqlite3 *db = nullptr;
        QVERIFY(QDir().mkpath(file("foreign")));
        sqlite3_open(QFile::encodeName(file("foreign/places.sqlite")).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('x');", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Replacing NAME with two bytes that are not valid UTF-8 leaves otherwise well-formed JSON.
    writeFixtureFile(file("bad-utf8/Bookmarks"),
                     chromiumBookmarks({chromiumUrl("NAME", "https://a.example/")}, {}, {}).replace("NAME", "\xff\xfe"));
    // Folders in folders, 10,000 deep, in Chromium's own layout.
    const QByteArray folder = "{\"type\":\"folder\",\"name\":\"x\",\"children\":[";
    // The brackets balance, so this is well-formed JSON 10,000 levels deep; the row expects it to
    // be reported as damaged.
    writeFixtureFile(file("deep/Bookmarks"), "{\"roots\":{\"bookmark_bar\":" + folder.repeated(10000)
                                                 + QByteArray("]}").repeated(10000) + "}}");
    // Valid JSON, but an array rather than an object with roots.
    writeFixtureFile(file("array/Bookmarks"), "[]");
    {
        writeFixtureFile(file("huge/Bookmarks"), chromiumBookmarks({}, {}, {}));
        QFile huge(file("huge/Bookmarks"));
        // Padding a valid file to 50 MiB: the row expects "too big" rather than "damaged", so size
        // is judged apart from content.
        QVERIFY(huge.resize(50LL * 1024 * 1024));
    }
    QVERIFY(QDir().mkpath(file("zero")));
    // One endless device path serves both the Chromium and the HTML rows, each expected to fail
    // with "cannot open".
    QVERIFY(QFile::link("/dev/zero", file("zero/Bookmarks")));
    QString many;
    // 100,000 links in one page: more than MaxLinksPerSource.
    for (int i = 0; i < 100000; ++i)
        many += QStringLiteral("<DT><A HREF=\"https://example.com/%1\">第 %1 个</A>\n").arg(i);
    writeFixtureFile(file("many.html"), exportedPage("UTF-8", many).toUtf8());
}

void FavouritesSourcesTest::readers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    // leftOut counts links that are not web addresses; overLimit counts links beyond
    // MaxLinksPerSource.
    QTest::addColumn<QStringList>("read"); // the first lines, when the rest are too many to list
    QTest::addColumn<int>("leftOut");
    QTest::addColumn<int>("overLimit");
    QTest::addColumn<QString>("failure");

    // Roots get Chinese headings in the order menu, toolbar, other. Empty roots, such as mobile at
    // this point, and the separator produce no line.
    QTest::newRow("Firefox: folders, separators, tags and empty roots left out, NULL title")
        << "firefox" << "firefox/places.sqlite"
        << QStringList{"/书签菜单/",
                       "/书签菜单 | Qt Project | https://www.qt.io/",
                       "/书签菜单/工具/",
                       "/书签菜单/工具 | Debian 软件包 | https://packages.debian.org/?a=1&b=2",
                       "/书签菜单/工具/深层/",
                       "/书签菜单/工具/深层 | ftp://ftp.debian.org/debian/ | ftp://ftp.debian.org/debian/",
                       "/书签工具栏/",
                       "/书签工具栏 | 新浪 | http://www.sina.com.cn/",
                       "/其他书签/",
                       "/其他书签 | <b>&\"x\" | https://example.com/?q=\"x\"&y=<z>"}
        << 3 << 0 << "";
    QTest::newRow("Chromium: bar and other, links before folders, empty synced left out")
        << "chromium" << "chromium/Bookmarks"
        << QStringList{"/书签栏/",
                       "/书签栏 | GitHub | https://github.com/",
                       "/书签栏/开发/",
                       "/书签栏/开发 | Qt 文档 | https://doc.qt.io/qt-6/",
                       "/书签栏/开发/更深/",
                       "/书签栏/开发/更深 | https://deep.example/ | https://deep.example/",
                       "/其他书签/",
                       "/其他书签 | 新浪 | http://www.sina.com.cn/"}
        << 2 << 0 << "";
    QTest::newRow("HTML in GBK with <meta charset>") << "html" << "gbk-meta.html" << HtmlRead << 1 << 0 << "";
    QTest::newRow("HTML in GBK without <meta>") << "html" << "gbk-bare.html" << HtmlRead << 1 << 0 << "";
    QTest::newRow("HTML in UTF-8") << "html" << "utf8-meta.html" << HtmlRead << 1 << 0 << "";
    // 100,000 − 90,000 over the limit leaves 10,000 listed, of which only the first two lines are
    // compared.
    QTest::newRow("HTML with 100,000 links: the first 10,000")
        << "html" << "many.html"
        << QStringList{"/ | 第 0 个 | https://example.com/0", "/ | 第 1 个 | https://example.com/1"} << 0 << 90000 << "";

    // Failure texts read "file damaged", "file cannot be opened" and "file too big". A failed read
    // has no lines and zero counts.
    QTest::newRow("damaged places.sqlite") << "firefox" << "damaged/places.sqlite" << QStringList() << 0 << 0 << "文件已损坏";
    QTest::newRow("places.sqlite without bookmarks") << "firefox" << "foreign/places.sqlite" << QStringList() << 0 << 0 << "文件已损坏";
    QTest::newRow("missing places.sqlite") << "firefox" << "nowhere/places.sqlite" << QStringList() << 0 << 0 << "文件无法打开";
    QTest::newRow("JSON with invalid UTF-8") << "chromium" << "bad-utf8/Bookmarks" << QStringList() << 0 << 0 << "文件已损坏";
    QTest::newRow("JSON nested 10,000 deep") << "chromium" << "deep/Bookmarks" << QStringList() << 0 << 0 << "文件已损坏";
    QTest::newRow("JSON without roots") << "chromium" << "array/Bookmarks" << QStringList() << 0 << 0 << "文件已损坏";
    QTest::newRow("JSON of 50 MB") << "chromium" << "huge/Bookmarks" << QStringList() << 0 << 0 << "文件太大";
    QTest::newRow("Bookmarks linked to /dev/zero") << "chromium" << "zero/Bookmarks" << QStringList() << 0 << 0 << "文件无法打开";
    QTest::newRow("HTML linked to /dev/zero") << "html" << "zero/Bookmarks" << QStringList() << 0 << 0 << "文件无法打开";
}

void FavouritesSourcesTest::readers()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QStringList, read);
    QFETCH(int, leftOut);
    QFETCH(int, overLimit);
    QFETCH(QString, failure);

    // Any kind other than "firefox" or "chromium" uses the HTML reader.
    const SourceReading r = kind == "firefox" ? readFirefoxPlaces(file(path))
        : kind == "chromium"                  ? readChromiumBookmarks(file(path))
                                              : readBookmarksHtml(file(path));
    QCOMPARE(r.failure, failure);
    const QStringList lines = describe(r);
    // Over the limit, only the leading lines given in the row are compared.
    QCOMPARE(overLimit ? lines.mid(0, read.size()) : lines, read);
    QCOMPARE(r.leftOut, leftOut);
    QCOMPARE(r.overLimit, overLimit);
    // All of many.html's links sit at the root, so there are no folder lines and the line count
    // equals the number of links kept.
    if (overLimit)
        QCOMPARE(lines.size(), MaxLinksPerSource);
}

// Reading neither waits for the running Firefox nor disturbs it: it goes on
// writing, and its file stays as it was.
void FavouritesSourcesTest::firefoxWhileFirefoxRuns()
{
    const QString places = file("firefox/places.sqlite");
    QFile before(places);
    QVERIFY(before.open(QIODevice::ReadOnly));
    // The file's bytes before the read, to compare afterwards.
    const QByteArray bytes = before.readAll();
    before.close();
    QVERIFY(!readFirefoxPlaces(places).root.folders.empty());

    QFile after(places);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Reading changed no byte of places.sqlite.
    QCOMPARE(after.readAll(), bytes);
    // The fixture's connection writes again after the read. The new reading shows that write,
    // including the mobile root, which was empty before and is now listed last as 移动设备书签.
    m_firefox->bookmark(PlacesFixture::Mobile, "手机", "https://m.example/");
    const SourceReading again = readFirefoxPlaces(places);
    QCOMPARE(describe(again).last(), QStringLiteral("/移动设备书签 | 手机 | https://m.example/"));
}

void FavouritesSourcesTest::webAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    // Only http, https and ftp count, with the scheme matched case-insensitively. There must be a
    // host, and the scheme must open the string.
    QTest::newRow("http") << "http://a.example/" << true;
    QTest::newRow("HTTPS in capitals") << "HTTPS://A.example" << true;
    QTest::newRow("ftp") << "ftp://ftp.example/pub/" << true;
    QTest::newRow("place:") << "place:sort=8" << false;
    QTest::newRow("javascript:") << "javascript:alert(1)" << false;
    QTest::newRow("data:") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("file:") << "file:///etc/passwd" << false;
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("scheme only in the middle") << "x http://a/" << false;
}

void FavouritesSourcesTest::webAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(isWebAddress(address), web);
}

// Firefox's profiles.ini in each place a Firefox keeps it, relative and
// absolute profiles; every Chromium-family profile with a Bookmarks file.
void FavouritesSourcesTest::sourcesFound()
{
    // A scratch home passed in explicitly, so the real home folder is never searched.
    QTemporaryDir homeDir;
    const QString home = homeDir.path();
    const QString absolute = m_tmp.filePath("elsewhere/abs.profile");
    // Only profiles whose places.sqlite exists are listed; Profile1 (never started) and Profile3
    // (folder gone) are absent. Profile4's folder is an endless device and is listed with the
    // folder failure and the folder's own path. Headings come from Name. A Path with IsRelative=0
    // is used as it is, and [General] and [Install…] sections yield nothing.
    writeFixtureFile(home + "/.mozilla/firefox/profiles.ini",
                     ("[General]\nStartWithLastProfile=1\n\n"
                      "[Profile1]\nName=default\nIsRelative=1\nPath=abc.default\n\n"
                      "[Profile0]\nName=default-release\nIsRelative=1\nPath=xyz.default-release\nDefault=1\n\n"
                      "[Profile2]\nName=工作\nIsRelative=0\nPath=" + absolute + "\n\n"
                      "[Profile3]\nName=gone\nIsRelative=1\nPath=gone.profile\n\n"
                      "[Profile4]\nName=zero\nIsRelative=1\nPath=zero.profile\n\n"
                      "[Install4F96D1932A9F858E]\nDefault=xyz.default-release\n").toUtf8());
    writeFixtureFile(home + "/.mozilla/firefox/xyz.default-release/places.sqlite", "x");
    QDir().mkpath(home + "/.mozilla/firefox/abc.default"); // never started: no places.sqlite
    writeFixtureFile(absolute + "/places.sqlite", "x");
    QVERIFY(QFile::link("/dev/zero", home + "/.mozilla/firefox/zero.profile"));
    // No IsRelative key here, yet the profile resolves under this folder, so a missing key counts
    // as relative.
    writeFixtureFile(home + "/.config/mozilla/firefox/profiles.ini", "[Profile0]\nName=new\nPath=n.new\n");
    writeFixtureFile(home + "/.config/mozilla/firefox/n.new/places.sqlite", "x");
    writeFixtureFile(home + "/snap/firefox/common/.mozilla/firefox/profiles.ini", "[Profile0]\nName=snap\nPath=s\n");
    writeFixtureFile(home + "/snap/firefox/common/.mozilla/firefox/s/places.sqlite", "x");
    // The expected list orders Default, Profile 2, Profile 10: by number, not as text, which would
    // put "Profile 10" first. Profile 3, with no Bookmarks file, and System Profile are left out.
    writeFixtureFile(home + "/.config/chromium/Profile 10/Bookmarks", "{}");
    writeFixtureFile(home + "/.config/chromium/Profile 2/Bookmarks", "{}");
    writeFixtureFile(home + "/.config/chromium/Default/Bookmarks", "{}");
    writeFixtureFile(home + "/.config/chromium/Profile 3/Preferences", "{}"); // no bookmarks yet
    writeFixtureFile(home + "/.config/chromium/System Profile/Bookmarks", "{}");
    QDir().mkpath(home + "/.config/google-chrome");
    QVERIFY(QFile::link("/dev/zero", home + "/.config/google-chrome/Default"));
    writeFixtureFile(home + "/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks", "{}");

    QStringList found;
    // An empty config argument means ~/.config is used.
    for (const BookmarkSource &s : findBrowserSources(home, QString()))
        found << s.heading + " " + QString(s.path).replace(home, "~").replace(m_tmp.path(), "/tmp") + " " + s.failure;
    const QStringList expected = {
        "Firefox（default-release） ~/.mozilla/firefox/xyz.default-release/places.sqlite ",
        "Firefox（工作） /tmp/elsewhere/abs.profile/places.sqlite ",
        "Firefox（zero） ~/.mozilla/firefox/zero.profile 文件夹无法打开",
        "Firefox（new） ~/.config/mozilla/firefox/n.new/places.sqlite ",
        "Firefox（snap） ~/snap/firefox/common/.mozilla/firefox/s/places.sqlite ",
        "Chromium（Default） ~/.config/chromium/Default/Bookmarks ",
        "Chromium（Profile 2） ~/.config/chromium/Profile 2/Bookmarks ",
        "Chromium（Profile 10） ~/.config/chromium/Profile 10/Bookmarks ",
        "Google Chrome（Default） ~/.config/google-chrome/Default 文件夹无法打开",
        "Brave（Default） ~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks ",
    };
    QCOMPARE(found, expected);

    // XDG_CONFIG_HOME moves ~/.config.
    QTemporaryDir config;
    writeFixtureFile(config.path() + "/vivaldi/Default/Bookmarks", "{}");
    // With a config folder given, the profile under ~/.config/mozilla disappears, so the given
    // folder replaces ~/.config rather than adding to it.
    const QList<BookmarkSource> moved = findBrowserSources(home, config.path());
    QVERIFY(std::any_of(moved.begin(), moved.end(), [](const BookmarkSource &s) { return s.heading == "Vivaldi（Default）"; }));
    QVERIFY(std::none_of(moved.begin(), moved.end(), [](const BookmarkSource &s) { return s.heading == "Firefox（new）"; }));
}

// The Favorites folder without a heading; each other source in a section
// with a ticked box; a source that could not be read as one line; every text
// from a source escaped.
void FavouritesSourcesTest::pageOfSources()
{
    // A reading without a heading is placed first without a section, with its left-out span as in
    // the folder page.
    SourceReading favorites;
    favorites.root.links = {{"Baidu", "http://www.baidu.com/"}};
    favorites.leftOut = 1;
    SourceReading firefox;
    firefox.heading = "Firefox（<i>x</i>）";
    firefox.root.folders.push_back({"书签工具栏", {{"a\"><script>", "http://a.example/?x=1&y=\"2\""}}, {}});
    // The notice says that only the first 10,000 were listed and 5 more were not.
    firefox.overLimit = 5;
    // A failed reading becomes one line, "could not read the bookmarks of <heading>: <failure>",
    // outside any section and without a checkbox.
    SourceReading broken;
    broken.heading = "Chromium（Default）";
    broken.failure = "文件已损坏";

    // The source section is wrapped in a data-source <div> with a checked box; the heading, folder
    // names, titles and hrefs are all escaped.
    const QStringList page = favouritesPage(QList<SourceReading>{favorites, firefox, broken});
    const QStringList expected = {
        "<html>",
        "<head><Title>我的收藏夹</Title></head>",
        "<Body bgcolor=\"white\" style=\"color:#000000; font-size: 12px;\" oncontextmenu=\"event.returnValue=false;\">",
        "<span data-left-out=\"1\"></span>",
        "<a href=\"http://www.baidu.com/\">Baidu</a><BR>",
        "<div data-source>",
        "<BR>",
        "<label><input type=\"checkbox\" checked><b>Firefox（&lt;i&gt;x&lt;/i&gt;）</b></label><BR>",
        "只列出了前 10000 个书签，另有 5 个未列出。<BR>",
        "<BR>",
        "书签工具栏<BR>",
        "<a href=\"http://a.example/?x=1&amp;y=&quot;2&quot;\">a&quot;&gt;&lt;script&gt;</a><BR>",
        "</div>",
        "<BR>",
        "无法读取 Chromium（Default）的书签：文件已损坏。<BR>",
        "</BODY></HTML>",
    };
    QCOMPARE(page, expected);
}

// The same title and address held by several sources are filed once; the
// same address under another title is another favourite.
void FavouritesSourcesTest::sameBookmarkFiledOnce()
{
    // Answers every request with success at once, so each link is sent exactly once and nothing
    // fails.
    class Recorder : public FilingSender
    {
    public:
        QStringList *sent;
        explicit Recorder(QStringList *s) : sent(s) {}
        void send(const QString &address, std::function<void(bool)> done) override
        {
            sent->append(address);
            done(true);
        }
    };
    QStringList sent;
    FavouritesImport import(std::make_unique<Recorder>(&sent));
    import.setInterval(1);
    QSignalSpy finished(&import, &FavouritesImport::finished);
    const QDate day(2025, 3, 1);
    import.start({{"http://sina/", "新浪"}, {"http://qt/", "Qt"}, {"http://sina/", "新浪"}, {"http://sina/", "Sina"}},
                 "http://s", "", day);
    QVERIFY(finished.wait(5000));
    QCOMPARE(sent, QStringList({filingAddress("http://s", "新浪", "http://sina/", "", day),
                                filingAddress("http://s", "Qt", "http://qt/", "", day),
                                filingAddress("http://s", "Sina", "http://sina/", "", day)}));
}

QTEST_GUILESS_MAIN(FavouritesSourcesTest)

#include "tst_favourites_sources.moc"

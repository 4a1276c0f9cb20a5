// The shell's rules that need no window: the address-bar rule with its
// double-bar rule, the caption rule, the address item and the size rule.
#include "browser/common/AddressRules.h"
#include "browser/shell/PageDialogs.h"
#include "browser/shell/PagePropertiesDialog.h"
#include "browser/shell/SaveFileDialog.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/TextCodec.h"

#include <QWebEngineCertificateError>
#include <QtTest>

class ShellRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void doubleBarIsGbkA1AC();
    void addressBarAddress_data();
    void addressBarAddress();
    void pageTitle_data();
    void pageTitle();
    void tabCaption_data();
    void tabCaption();
    void addressItem_data();
    void addressItem();
    void propertiesDate_data();
    void propertiesDate();
    void sizeRule_data();
    void sizeRule();
    void fileTypeName_data();
    void fileTypeName();
    void certificateErrorsInChinese();
};

// Encodes AddressRules::DoubleBar to GB18030 and expects exactly the two bytes A1 AC, then decodes
// those two bytes and expects DoubleBar back. A match in both directions means the separator keeps
// its identity when it is written as GB18030 and read back.
void ShellRulesTest::doubleBarIsGbkA1AC()
{
    QCOMPARE(TextCodec::toGb18030(AddressRules::DoubleBar), QByteArray("\xA1\xAC"));
    QCOMPARE(TextCodec::fromGb18030(QByteArray("\xA1\xAC")), AddressRules::DoubleBar);
}

// Each row gives the text the address bar holds and the address that opening it must load. Without
// a bar, the whole text is the address. With a bar, only what follows the first bar is the
// address. In both cases every apostrophe is removed, and no length limit cuts the result.
void ShellRulesTest::addressBarAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");

    const QString bar = AddressRules::DoubleBar;
    const QString a100(100, QLatin1Char('a'));
    const QString long150 = QStringLiteral("http://127.0.0.1/") + QString(150, QLatin1Char('x'));

    QTest::newRow("no bar: whole") << QStringLiteral("http://127.0.0.1/a.html")
                                   << QStringLiteral("http://127.0.0.1/a.html");
    QTest::newRow("no bar: longer than 100 bytes, whole") << long150 << long150;
    QTest::newRow("title and address") << (QStringLiteral("新浪首页") + bar + QStringLiteral("http://sina.com.cn"))
                                       << QStringLiteral("http://sina.com.cn");
    QTest::newRow("frequent item") << (QStringLiteral("常用: 新浪") + bar + QStringLiteral("http://sina.com.cn"))
                                   << QStringLiteral("http://sina.com.cn");
    // Only the first bar splits the text. "t‖a‖b" yields "a‖b", so a bar inside the address part
    // survives.
    QTest::newRow("first bar only") << (QStringLiteral("t") + bar + QStringLiteral("a") + bar + QStringLiteral("b"))
                                    << (QStringLiteral("a") + bar + QStringLiteral("b"));
    // A bar with nothing after it gives an empty address, not the title before the bar.
    QTest::newRow("bar at the end") << (QStringLiteral("title") + bar) << QString();
    QTest::newRow("apostrophes after the bar") << (QStringLiteral("t") + bar + QStringLiteral("http://x/it's'"))
                                               << QStringLiteral("http://x/its");
    QTest::newRow("apostrophes without a bar") << QStringLiteral("'http://x/a'") << QStringLiteral("http://x/a");
    // The address after the bar is taken whole: a cut one opened another page.
    QTest::newRow("150-byte address after the bar")
        << (QStringLiteral("t") + bar + long150) << long150;
    // The address is 100 'a' characters followed by two Chinese characters. It is kept whole, so
    // nothing cuts the address at a byte count in the middle of a character.
    QTest::newRow("Chinese address after the bar, whole")
        << (QStringLiteral("t") + bar + a100 + QStringLiteral("中文")) << (a100 + QStringLiteral("中文"));
    // Ten apostrophes before the 100 'a' characters and one after are all removed, leaving exactly
    // the 100 letters.
    QTest::newRow("apostrophes of a long address all go")
        << (QStringLiteral("t") + bar + QString(10, QLatin1Char('\'')) + a100 + QStringLiteral("'"))
        << a100;
    // huge has the 17-character prefix plus MaxAddressLength - 17 'y' characters, so its length is
    // exactly MaxAddressLength. An address at that limit still comes back whole after the bar.
    const QString huge = QStringLiteral("http://127.0.0.1/") + QString(AddressRules::MaxAddressLength - 17, QLatin1Char('y'));
    QTest::newRow("2 MB address") << (QStringLiteral("t") + bar + huge) << huge;
}

void ShellRulesTest::addressBarAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(AddressRules::addressBarAddress(text), address);
}

// A caption keeps at most 8 characters of the title. A longer title keeps its first 8 characters
// and gets "..." added. Direction controls are removed before counting, and each double bar
// becomes "|".
void ShellRulesTest::tabCaption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("8 characters") << QStringLiteral("12345678") << QStringLiteral("12345678");
    QTest::newRow("9 characters") << QStringLiteral("123456789") << QStringLiteral("12345678...");
    // The limit counts characters, not bytes. Eight Chinese characters fit exactly, even though
    // each takes several bytes in UTF-8.
    QTest::newRow("8 Chinese") << QStringLiteral("一二三四五六七八") << QStringLiteral("一二三四五六七八");
    QTest::newRow("9 Chinese") << QStringLiteral("一二三四五六七八九") << QStringLiteral("一二三四五六七八...");
    // Direction controls take no place in a caption.
    QTest::newRow("override stripped before the cut")
        << QStringLiteral("ab\u202Ecdefgh\u202C") << QStringLiteral("abcdefgh");
    QTest::newRow("double bar in a title") << QStringLiteral("a\u2016b") << QStringLiteral("a|b");
    // U+20000 is a surrogate pair occupying UTF-16 units 7 and 8, so the whole title is 10 units
    // and 9 characters. The cut drops the pair whole rather than splitting it. That leaves the 7
    // digits and then "...".
    QTest::newRow("pair across the 8th place")
        << (QStringLiteral("1234567") + QString::fromUcs4(U"\U00020000") + QStringLiteral("9"))
        << QStringLiteral("1234567...");
}

// The shown title loses every direction control: embeddings, overrides, isolates and the marks
// LRM, RLM and ALM. Each double bar becomes "|". All other characters stay as they are.
void ShellRulesTest::pageTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QStringLiteral("新浪首页 | news") << QStringLiteral("新浪首页 | news");
    QTest::newRow("right-to-left override and its end")
        << QStringLiteral("\u202Egpj.exe\u202C") << QStringLiteral("gpj.exe");
    // An override without its matching end is removed as well, so "ltr_t" and "exe.jpg" simply run
    // on together.
    QTest::newRow("override without its end") << QStringLiteral("ltr_t\u202Eexe.jpg") << QStringLiteral("ltr_texe.jpg");
    QTest::newRow("embeddings LRE RLE PDF LRO")
        << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd") << QStringLiteral("abcd");
    QTest::newRow("isolates LRI RLI FSI PDI")
        << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
    QTest::newRow("marks LRM RLM ALM") << QStringLiteral("a\u200Eb\u200Fc\u061Cd") << QStringLiteral("abcd");
    // Hebrew letters run right to left on their own but are not controls, so they are kept.
    QTest::newRow("Hebrew text stays") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    // Both double bars become plain bars. A title shown this way therefore holds no bar that the
    // address-bar rule would split on.
    QTest::newRow("double bars become bars")
        << (QStringLiteral("a") + AddressRules::DoubleBar + QStringLiteral("http://evil/") + AddressRules::DoubleBar)
        << QStringLiteral("a|http://evil/|");
}

void ShellRulesTest::pageTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(AddressRules::pageTitle(title), shown);
}

void ShellRulesTest::tabCaption()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QCOMPARE(AddressRules::tabCaption(title), caption);
}

// An item is the title, then DoubleBar, then the address. When sy is 1, "常用: " goes in front of
// the title; when sy is 0, the title stands alone.
void ShellRulesTest::addressItem_data()
{
    QTest::addColumn<int>("sy");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("item");

    const QString bar = AddressRules::DoubleBar;
    QTest::newRow("frequent") << 1 << QStringLiteral("新浪") << QStringLiteral("http://sina.com.cn")
                              << (QStringLiteral("常用: 新浪") + bar + QStringLiteral("http://sina.com.cn"));
    QTest::newRow("plain") << 0 << QStringLiteral("新浪") << QStringLiteral("http://sina.com.cn")
                           << (QStringLiteral("新浪") + bar + QStringLiteral("http://sina.com.cn"));
    // An empty title leaves the item starting with the bar, and the address after it is still
    // found.
    QTest::newRow("empty title") << 0 << QString() << QStringLiteral("http://a/")
                                 << (bar + QStringLiteral("http://a/"));
    // A stored title with a double bar or a direction override cannot take
    // the place of the address.
    QTest::newRow("double bar in the title")
        << 0 << (QStringLiteral("x") + bar + QStringLiteral("http://other/")) << QStringLiteral("http://a/")
        << (QStringLiteral("x|http://other/") + bar + QStringLiteral("http://a/"));
    QTest::newRow("override in the title") << 0 << QStringLiteral("\u202Etxt.exe") << QStringLiteral("http://a/")
                                           << (QStringLiteral("txt.exe") + bar + QStringLiteral("http://a/"));
}

// Beyond the exact item text, every row checks the round trip: reading the item back as
// address-bar text must yield url. This holds because bars and overrides inside the title were
// already replaced or removed, so the first bar is always the separator.
void ShellRulesTest::addressItem()
{
    QFETCH(int, sy);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QString, item);
    QCOMPARE(AddressRules::addressItem(sy, title, url), item);
    // Going to an item opens its address.
    QCOMPARE(AddressRules::addressBarAddress(item), url);
}

// A width below 800 replaces the whole size with 800 by 640, so even a height of 1000 drops to
// 640. A width of 800 or more keeps the size unchanged.
void ShellRulesTest::sizeRule_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("narrow and short") << QSize(640, 480) << QSize(800, 640);
    QTest::newRow("narrow and tall") << QSize(799, 1000) << QSize(800, 640);
    // The boundary is inclusive: a width of exactly 800 keeps its size, even with a height of 300,
    // which is under 640.
    QTest::newRow("exactly 800 wide") << QSize(800, 300) << QSize(800, 300);
    QTest::newRow("wide") << QSize(1082, 622) << QSize(1082, 622);
}

void ShellRulesTest::sizeRule()
{
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    QCOMPARE(TFormMain::sizeRule(size), expected);
}

// A date given month first, with a time, is shown as year-month-day and hours:minutes. Seconds are
// dropped, not rounded, so 00:05:59 shows as 00:05. Blanks around the text are trimmed. Text that
// does not parse as a real date, including February 30 and the empty string, is returned
// unchanged.
void ShellRulesTest::propertiesDate_data()
{
    QTest::addColumn<QString>("pageDate");
    QTest::addColumn<QString>("shown");
    // "12/11/2026" is read month first, so it is December 11 and shows as "2026-12-11".
    QTest::newRow("document date") << "12/11/2026 19:26:05" << "2026-12-11 19:26";
    QTest::newRow("early morning, first of January") << "01/01/2027 00:05:59" << "2027-01-01 00:05";
    QTest::newRow("without seconds") << "03/04/2025 08:09" << "2025-03-04 08:09";
    QTest::newRow("spaces around") << " 12/11/2026 19:26:05 " << "2026-12-11 19:26";
    QTest::newRow("not a date") << "昨天" << "昨天";
    QTest::newRow("impossible day") << "02/30/2026 10:00:00" << "02/30/2026 10:00:00";
    QTest::newRow("empty") << "" << "";
}

void ShellRulesTest::propertiesDate()
{
    QFETCH(QString, pageDate);
    QFETCH(QString, shown);
    QCOMPARE(PagePropertiesDialog::dateText(pageDate), shown);
}

// A folder is always "文件夹", whatever its suffix. A file is typed by its last suffix, ignoring
// case. An unknown suffix gives the suffix in capitals followed by " 文件". No suffix, or a dot at
// the very end, gives "文件".
void ShellRulesTest::fileTypeName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("type");
    QTest::newRow("folder") << "下载" << true << "文件夹";
    QTest::newRow("folder with a suffix") << "site.html" << true << "文件夹";
    QTest::newRow("page") << "新闻.htm" << false << "网页";
    QTest::newRow("page, capitals") << "INDEX.HTML" << false << "网页";
    QTest::newRow("web archive") << "page.mht" << false << "Web 档案";
    QTest::newRow("text") << "readme.txt" << false << "文本文件";
    QTest::newRow("png") << "a.png" << false << "图片 PNG";
    QTest::newRow("jpeg") << "photo.JPG" << false << "图片 JPEG";
    QTest::newRow("gif") << "anim.gif" << false << "图片 GIF";
    QTest::newRow("pdf") << "report.pdf" << false << "PDF 文档";
    QTest::newRow("zip") << "下载.zip" << false << "压缩文件";
    // Only the last suffix counts: "src.tar.gz" is typed by "gz", so it is an archive.
    QTest::newRow("last suffix counts") << "src.tar.gz" << false << "压缩文件";
    // An unknown suffix "xyz" becomes "XYZ 文件".
    QTest::newRow("unknown suffix") << "data.xyz" << false << "XYZ 文件";
    QTest::newRow("no suffix") << "Makefile" << false << "文件";
    QTest::newRow("dot at the end") << "name." << false << "文件";
}

void ShellRulesTest::fileTypeName()
{
    QFETCH(QString, fileName);
    QFETCH(bool, isFolder);
    QFETCH(QString, type);
    // The leading :: is needed because, inside this member, the unqualified name fileTypeName
    // would find the test slot itself, not the namespace-scope function under test.
    QCOMPARE(::fileTypeName(fileName, isFolder), type);
}

// Every kind of certificate error the engine knows reads in Chinese words of
// its own; only an unknown kind falls back to its number.
void ShellRulesTest::certificateErrorsInChinese()
{
    // The meta enum lists every key of the engine's certificate error type. Each value's text must
    // contain no Latin letter and not its own number. Either would mean the value fell back to the
    // numbered form.
    const QMetaEnum kinds = QMetaEnum::fromType<QWebEngineCertificateError::Type>();
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int i = 0; i < kinds.keyCount(); ++i) {
        const QString text = PageDialogs::certificateErrorText(kinds.value(i));
        QVERIFY2(!text.contains(latin) && !text.contains(QString::number(kinds.value(i))), kinds.key(i));
    }
    // -999 matches no key, so the fallback text carries the number.
    QCOMPARE(PageDialogs::certificateErrorText(-999), QStringLiteral("证书无法验证（错误 -999）"));
}

QTEST_GUILESS_MAIN(ShellRulesTest)
#include "tst_shell_rules.moc"

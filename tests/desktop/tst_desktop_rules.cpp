// The rules behind the desktop's ways into the browser: the command line's
// arguments, a second start's request, and the file of kept tabs.
#include "browser/shell/KeptTabs.h"
#include "browser/shell/StartArguments.h"

#include <QTemporaryDir>
#include <QtTest>

// Each slot is a QtTest case; the ones ending in _data fill table rows that the slot of the same
// name without the suffix fetches by column name, while keptFormat and keeper build their own
// inputs.
class DesktopRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void request_data();
    void request();
    void keptFile_data();
    void keptFile();
    void keptFormat();
    void keeper();
};

void DesktopRulesTest::arguments_data()
{
    // Each row gives the command line's arguments, the addresses expected from them in order, how
    // many arguments were not addresses, and how many addresses fell beyond
    // StartArguments::MaxAddresses.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("notAddresses");
    QTest::addColumn<int>("overLimit");

    // The working folder is /work/here; the files there are a.html and
    // "two words.html", and /etc/hosts.
    QTest::newRow("none") << QStringList() << QStringList() << 0 << 0;
    // A full address with a query passes through unchanged.
    QTest::newRow("address kept") << QStringList{"http://127.0.0.1:8080/a?b=c"}
                                  << QStringList{"http://127.0.0.1:8080/a?b=c"} << 0 << 0;
    // The bare word is not one of the known files, so it is read as a web address and gets http in
    // front.
    QTest::newRow("bare word gets http") << QStringList{"example.com/x"} << QStringList{"http://example.com/x"} << 0
                                         << 0;
    QTest::newRow("host and port gets http") << QStringList{"127.0.0.1:9/p"} << QStringList{"http://127.0.0.1:9/p"}
                                             << 0 << 0;
    // Relative names resolve against /work/here; they count as files only because the existence
    // check in arguments() knows that path.
    QTest::newRow("relative file") << QStringList{"a.html"} << QStringList{"file:///work/here/a.html"} << 0 << 0;
    QTest::newRow("file with a blank, encoded") << QStringList{"two words.html"}
                                                << QStringList{"file:///work/here/two%20words.html"} << 0 << 0;
    QTest::newRow("absolute file") << QStringList{"/etc/hosts"} << QStringList{"file:///etc/hosts"} << 0 << 0;
    // The dotted path is cleaned to /work/here/a.html before the existence check, so it matches
    // the known file.
    QTest::newRow("dotted path cleaned") << QStringList{"./sub/../a.html"} << QStringList{"file:///work/here/a.html"}
                                         << 0 << 0;
    // For an argument holding the double bar, only the text after it is used, and the apostrophe
    // is dropped: "it's" comes out as "its".
    QTest::newRow("address item: after the double bar, no apostrophes")
        << QStringList{QStringLiteral("标题\u2016http://127.0.0.1/it's")} << QStringList{"http://127.0.0.1/its"} << 0
        << 0;
    QTest::newRow("order kept") << QStringList{"b.example", "a.html", "c.example"}
                                << QStringList{"http://b.example", "file:///work/here/a.html", "http://c.example"} << 0
                                << 0;
    // Empty and blank arguments open nothing but are each counted: two of them give notAddresses
    // 2.
    QTest::newRow("empty and blank are none") << QStringList{"", "   "} << QStringList() << 2 << 0;
    // An unknown option counts once as not an address and does not stop the address after it.
    QTest::newRow("unknown option is none") << QStringList{"--new-window", "x.example"}
                                            << QStringList{"http://x.example"} << 1 << 0;
    // A double bar with nothing after it counts as one argument that was not an address.
    QTest::newRow("nothing after the double bar") << QStringList{QStringLiteral("t\u2016")} << QStringList() << 1 << 0;
    // The expected value has the host in its ASCII-compatible form and the path percent-encoded as
    // UTF-8.
    QTest::newRow("Chinese host encoded") << QStringList{QStringLiteral("http://例子.测试/页")}
                                          << QStringList{"http://xn--fsqu00a.xn--0zwm56d/%E9%A1%B5"} << 0 << 0;
    QStringList many, first;
    // many holds MaxAddresses + 3 bare names, first holds only the first MaxAddresses of them with
    // http added, so the row expects overLimit 3.
    for (int i = 0; i < StartArguments::MaxAddresses + 3; ++i) {
        many << QStringLiteral("h%1.example").arg(i);
        if (i < StartArguments::MaxAddresses)
            first << QStringLiteral("http://h%1.example").arg(i);
    }
    QTest::newRow("beyond the limit") << many << first << 0 << 3;
    // The leading empty argument is counted in notAddresses but takes no slot: the same
    // MaxAddresses addresses come through and 3 are still over the limit.
    QTest::newRow("beyond the limit, with a bad one") << (QStringList{""} + many) << first << 1 << 3;
}

void DesktopRulesTest::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, addresses);
    QFETCH(int, notAddresses);
    QFETCH(int, overLimit);
    const QStringList files{"/work/here/a.html", "/work/here/two words.html", "/etc/hosts"};
    // The lambda answers which paths exist, so only the three listed paths are treated as files,
    // wherever the test runs.
    const StartArguments::Addresses result = StartArguments::fromArguments(
        arguments, QStringLiteral("/work/here"), [&files](const QString &path) { return files.contains(path); });
    QCOMPARE(result.addresses, addresses);
    QCOMPARE(result.notAddresses, notAddresses);
    QCOMPARE(result.overLimit, overLimit);
    // What a second start sends comes out the same at the first.
    const StartArguments::Addresses received = StartArguments::fromRequest(StartArguments::requestLines(result));
    QCOMPARE(received.addresses, addresses);
    QCOMPARE(received.notAddresses, notAddresses);
    QCOMPARE(received.overLimit, overLimit);
    // The "not opened" text is empty exactly when both counts are zero: one skipped argument is
    // enough to produce it.
    QCOMPARE(StartArguments::notOpenedText(notAddresses, overLimit).isEmpty(), notAddresses + overLimit == 0);
}

void DesktopRulesTest::request_data()
{
    // Rows give the lines a first instance receives from a later start and what it should take
    // from them; addresses here must already be absolute and encoded.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("notAddresses");
    QTest::addColumn<int>("overLimit");

    // No lines at all is a valid request with nothing to open.
    QTest::newRow("nothing: just come to the front") << QStringList() << QStringList() << 0 << 0;
    QTest::newRow("addresses") << QStringList{"http://a.example/", "file:///tmp/x.html"}
                               << QStringList{"http://a.example/", "file:///tmp/x.html"} << 0 << 0;
    // "#not-opened 2 1" carries the sender's counts: 2 arguments were not addresses and 1 was over
    // the limit; it opens nothing itself.
    QTest::newRow("count line") << QStringList{"http://a.example/", "#not-opened 2 1"}
                                << QStringList{"http://a.example/"} << 2 << 1;
    // Relative text and bare paths are dropped without being counted: both counts stay 0.
    QTest::newRow("relative text is no address") << QStringList{"a.example", "/etc/passwd"} << QStringList() << 0
                                                 << 0;
    QTest::newRow("blank or control characters") << QStringList{"http://a.example/ x", "http://a.example/\tx"}
                                                 << QStringList() << 0 << 0;
    // An address with unencoded non-ASCII text is refused, unlike on the command line where it
    // gets encoded.
    QTest::newRow("not encoded") << QStringList{QStringLiteral("http://a.example/页")} << QStringList() << 0 << 0;
    // Each count line here is wrong in one way (missing or extra fields, a negative, a non-number,
    // a leading zero, another tag, a number too large); all are ignored and the counts stay 0.
    QTest::newRow("malformed count lines ignored")
        << QStringList{"#not-opened", "#not-opened 1", "#not-opened -1 0", "#not-opened 1 2 3", "#not-opened x 1",
                       "#not-opened 01 0", "#other 1 1", "#not-opened 99999999999 0"}
        << QStringList() << 0 << 0;
    QStringList many, first;
    for (int i = 0; i < StartArguments::MaxAddresses + 5; ++i) {
        many << QStringLiteral("http://h%1.example/").arg(i);
        if (i < StartArguments::MaxAddresses)
            first << many.last();
    }
    // MaxAddresses + 5 lines: the first MaxAddresses open and the other 5 are counted as over the
    // limit.
    QTest::newRow("beyond the limit") << many << first << 0 << 5;
}

void DesktopRulesTest::request()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, addresses);
    QFETCH(int, notAddresses);
    QFETCH(int, overLimit);
    const StartArguments::Addresses result = StartArguments::fromRequest(lines);
    QCOMPARE(result.addresses, addresses);
    QCOMPARE(result.notAddresses, notAddresses);
    QCOMPARE(result.overLimit, overLimit);
}

void DesktopRulesTest::keptFile_data()
{
    // why is the expected start of the parser's reason; an empty why means parsing must succeed.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("why");

    // A valid head names the format and version 1; rows append their own tabs value to it.
    const QByteArray head = R"({"format":"lzie-kept-tabs","version":1,"tabs":)";
    QTest::newRow("two tabs") << head + R"([{"address":"http://a.example/","caption":"A"},)"
                                        R"({"address":"file:///tmp/b.html","caption":"乙"}]})"
                              << 2 << QString();
    QTest::newRow("no tabs") << head + "[]}" << 0 << QString();
    QTest::newRow("empty file") << QByteArray() << 0 << QStringLiteral("not JSON");
    QTest::newRow("cut short") << head + R"([{"address":"http://a.ex)" << 0 << QStringLiteral("not JSON");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4) << 0 << QStringLiteral("not JSON");
    QTest::newRow("another program's JSON") << QByteArray(R"({"tabs":[]})") << 0
                                            << QStringLiteral("not a list of kept tabs");
    QTest::newRow("an array") << QByteArray("[1,2]") << 0 << QStringLiteral("not a list of kept tabs");
    // A later version is refused rather than read as version 1.
    QTest::newRow("later version") << QByteArray(R"({"format":"lzie-kept-tabs","version":2,"tabs":[]})") << 0
                                   << QStringLiteral("version 2 is not known");
    QTest::newRow("tabs not a list") << head + R"("x"})" << 0 << QStringLiteral("no list of tabs");
    QTest::newRow("entry not an object") << head + R"([1]})" << 0
                                         << QStringLiteral("tab 1 is not an address and a caption");
    QTest::newRow("caption missing") << head + R"([{"address":"http://a.example/"}]})" << 0
                                     << QStringLiteral("tab 1 is not an address and a caption");
    // One bad tab refuses the whole file: tab 1 is valid but the row expects 0 tabs, and tabs are
    // numbered from 1 in the reason.
    QTest::newRow("relative address") << head + R"([{"address":"http://a.example/","caption":""},)"
                                                R"({"address":"a.example","caption":""}]})"
                                      << 0 << QStringLiteral("tab 2 has no usable address");
    QTest::newRow("address with a line break") << head + R"([{"address":"http://a.example/\n","caption":""}]})" << 0
                                               << QStringLiteral("tab 1 has no usable address");
    QTest::newRow("too long a caption")
        << head + R"([{"address":"http://a.example/","caption":")" + QByteArray(KeptTabs::MaxCaptionLength + 1, 'c')
               + R"("}]})"
        << 0 << QStringLiteral("tab 1 has too long a caption");
    // The loop runs from 0 to MaxTabs inclusive, so the file holds MaxTabs + 1 entries, one more
    // than allowed.
    QByteArray tooMany = head + "[";
    for (int i = 0; i <= KeptTabs::MaxTabs; ++i)
        tooMany += QByteArray(i ? "," : "") + R"({"address":"http://a.example/","caption":""})";
    QTest::newRow("too many tabs") << tooMany + "]}" << 0
                                   << QStringLiteral("more than %1 tabs").arg(KeptTabs::MaxTabs);
    // Spaces alone would also fail as JSON; expecting the size reason shows the size is checked
    // before parsing.
    QTest::newRow("too large") << QByteArray(KeptTabs::MaxFileBytes + 1, ' ') << 0
                               << QStringLiteral("larger than %1 bytes").arg(KeptTabs::MaxFileBytes);
}

void DesktopRulesTest::keptFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, tabs);
    QFETCH(QString, why);
    // parsed starts with a stale entry, so comparing its size shows that parse replaces the list
    // in every row, leaving it empty on failure.
    QList<TTabAddress> parsed{{"stale", "stale"}};
    QString reason;
    QCOMPARE(KeptTabs::parse(content, &parsed, &reason), why.isEmpty());
    QCOMPARE(parsed.size(), tabs);
    // On success why is empty and startsWith always holds, so only failures have their reason
    // checked.
    QVERIFY2(reason.startsWith(why), qPrintable(reason));
}

// What is written reads back the same, in order; what cannot be opened
// again is left out.
void DesktopRulesTest::keptFormat()
{
    // Of these four tabs only the first and last can be reopened: one has no address and one has
    // an address longer than MaxAddressLength, so format reports 2 kept.
    const QList<TTabAddress> open{
        {QStringLiteral("http://a.example/页?q=1"), QStringLiteral("甲...")},
        {QString(), QStringLiteral("a page still loading")},
        {QStringLiteral("data:text/plain,") + QString(KeptTabs::MaxAddressLength, QLatin1Char('x')), QStringLiteral("big")},
        {QStringLiteral("file:///tmp/b c.html"), QString(KeptTabs::MaxCaptionLength + 10, QLatin1Char('c'))},
    };
    int kept = 0;
    const QByteArray content = KeptTabs::format(open, &kept);
    QCOMPARE(kept, 2);
    QList<TTabAddress> parsed;
    QString why;
    QVERIFY2(KeptTabs::parse(content, &parsed, &why), qPrintable(why));
    QCOMPARE(parsed.size(), 2);
    // The non-ASCII path is written percent-encoded, and the space in the file address below comes
    // back as %20.
    QCOMPARE(parsed.at(0).address, QStringLiteral("http://a.example/%E9%A1%B5?q=1"));
    QCOMPARE(parsed.at(0).caption, QStringLiteral("甲..."));
    QCOMPARE(parsed.at(1).address, QStringLiteral("file:///tmp/b%20c.html"));
    // An overlong caption does not drop its tab; it is cut to exactly MaxCaptionLength.
    QCOMPARE(parsed.at(1).caption.size(), KeptTabs::MaxCaptionLength);
}

// The keeper: a last run's tabs are offered and stay in the file until the
// offer is answered; a change is written within a second; a normal end
// removes the file; a damaged file is offered as nothing.
void DesktopRulesTest::keeper()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept-tabs.json"));
    // Gives the file's addresses, or an empty list when the file is missing or fails to parse; the
    // parse result itself is ignored.
    const auto read = [&path] {
        QFile file(path);
        QList<TTabAddress> tabs;
        QString why;
        if (file.open(QIODevice::ReadOnly))
            KeptTabs::parse(file.readAll(), &tabs, &why);
        QStringList addresses;
        for (const TTabAddress &tab : tabs)
            addresses << tab.address;
        return addresses;
    };
    // True only when the file opened and every byte was written.
    const auto writeFile = [&path](const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    };

    // The keeper's callback captures open by reference, so each assignment below changes what the
    // keeper sees as the open tabs.
    QList<TTabAddress> open;
    {
        // A damaged file from a last run is offered as nothing, and the first write replaces it.
        QVERIFY(writeFile("{ damaged"));
        TTabKeeper keeper(path, [&open] { return open; });
        QVERIFY(keeper.lastRun().isEmpty());
        open = {{QStringLiteral("http://one.example/"), QStringLiteral("one")}};
        keeper.tabsChanged();
        // tabsChanged writes after a delay, so QTRY polls until the file shows the change.
        QTRY_COMPARE(read(), QStringList{"http://one.example/"});
        // The program dies here: the file stays.
    }
    {
        TTabKeeper keeper(path, [&open] { return open; });
        QCOMPARE(keeper.lastRun().size(), 1);
        open = {{QStringLiteral("http://two.example/"), QStringLiteral("two")}};
        keeper.tabsChanged();
        // While the offer is unanswered, the file holds the last run's tabs followed by the
        // current ones.
        QTRY_COMPARE(read(), (QStringList{"http://one.example/", "http://two.example/"}));
        keeper.offerAnswered();
        QTRY_COMPARE(read(), QStringList{"http://two.example/"});
        open.clear();
        // With no tabs open the file is removed rather than written empty.
        keeper.tabsChanged();
        QTRY_VERIFY(!QFile::exists(path));
        open = {{QStringLiteral("http://three.example/"), QStringLiteral("three")}};
        keeper.tabsChanged();
        QTRY_COMPARE(read(), QStringList{"http://three.example/"});
        // programEnding removes the file at once, so a plain QVERIFY is enough here.
        keeper.programEnding();
        QVERIFY(!QFile::exists(path));
        keeper.tabsChanged();
    }
    // A fresh keeper finding no last run shows that the tabsChanged after programEnding wrote
    // nothing back.
    TTabKeeper after(path, [] { return QList<TTabAddress>(); });
    QVERIFY(after.lastRun().isEmpty());
}

// Runs the tests without a GUI application, since nothing here needs a display.
QTEST_GUILESS_MAIN(DesktopRulesTest)
#include "tst_desktop_rules.moc"

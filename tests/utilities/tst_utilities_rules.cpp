// The utilities' rules: the connection verdict over the network's facts, the
// default routes read from the kernel's tables, and the launcher table run
// against stand-in programs on a test PATH.
#include "browser/utilities/ConnectionVerdict.h"
#include "browser/utilities/Launchers.h"
#include "platform/NetworkFacts.h"

#include <QTemporaryDir>
#include <QtTest>

using NetworkFacts::Facts;
using NetworkFacts::Interface;
using NetworkFacts::Reachability;
using NetworkFacts::Route;

// Q_DECLARE_METATYPE lets QTest data columns hold these types.
Q_DECLARE_METATYPE(NetworkFacts::Facts)
Q_DECLARE_METATYPE(QList<NetworkFacts::Route>)

namespace {

// The fields go in order: name, up, then a flag set here only for lo, then IPv4 address, then
// global IPv6 address.
Interface loopback() { return {QStringLiteral("lo"), true, true, false, false}; }
Interface eth(bool up, bool ipv4, bool ipv6Global) { return {QStringLiteral("eth0"), up, false, ipv4, ipv6Global}; }
// A route has an interface name and whether it is IPv6, the two fields sameRoutes compares.
Route v4(const QString &dev = QStringLiteral("eth0")) { return {dev, false}; }
Route v6(const QString &dev = QStringLiteral("eth0")) { return {dev, true}; }

// The system view defaults to Unknown, so unless a row says otherwise the interfaces and routes
// decide.
Facts facts(QList<Interface> interfaces, QList<Route> routes, Reachability system = Reachability::Unknown)
{
    Facts f;
    f.system = system;
    f.interfaces = interfaces;
    f.defaultRoutes = routes;
    return f;
}

// Compares in order, by interface name and address family only.
bool sameRoutes(const QList<Route> &a, const QList<Route> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).interfaceName != b.at(i).interfaceName || a.at(i).ipv6 != b.at(i).ipv6)
            return false;
    return true;
}

} // namespace

class UtilitiesRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
    void routesIPv4_data();
    void routesIPv4();
    void routesIPv6_data();
    void routesIPv6();
    void readingTheSystemNeverFails();
    void launcherStartsFirstProgramOnPath_data();
    void launcherStartsFirstProgramOnPath();
    void launcherWithoutProgramsDoesNothing();
};

// As the rows show, "connected" needs a default route over an interface that is up, is not
// loopback, and has an address of the route's family.
void UtilitiesRulesTest::verdict_data()
{
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<bool>("connected");

    const Interface lo = loopback();
    QTest::newRow("only loopback") << facts({lo}, {}) << false;
    QTest::newRow("only loopback, a default route over it") << facts({lo}, {v4(QStringLiteral("lo"))}) << false;
    QTest::newRow("up without an address") << facts({lo, eth(true, false, false)}, {v4(), v6()}) << false;
    QTest::newRow("address, no default route") << facts({lo, eth(true, true, true)}, {}) << false;
    QTest::newRow("default route over an interface that is down") << facts({lo, eth(false, true, true)}, {v4(), v6()})
                                                                  << false;
    QTest::newRow("IPv4 only") << facts({lo, eth(true, true, false)}, {v4()}) << true;
    QTest::newRow("IPv6 only") << facts({lo, eth(true, false, true)}, {v6()}) << true;
    QTest::newRow("both") << facts({lo, eth(true, true, true)}, {v4(), v6()}) << true;
    // The route and the address must be of the same family.
    QTest::newRow("IPv4 route, only an IPv6 address") << facts({lo, eth(true, false, true)}, {v4()}) << false;
    // Every IPv6 interface has a link address; it reaches no farther.
    QTest::newRow("IPv6 route, only a link address") << facts({lo, eth(true, false, false)}, {v6()}) << false;
    QTest::newRow("route over an interface that is gone") << facts({lo, eth(true, true, true)},
                                                                   {v4(QStringLiteral("wlan0"))})
                                                          << false;
    // eth0 is down, but the route names wlan0, which is up with an IPv4 address.
    QTest::newRow("route over the second interface")
        << facts({lo, eth(false, true, false), {QStringLiteral("wlan0"), true, false, true, false}},
                 {v4(QStringLiteral("wlan0"))})
        << true;

    // Where the system has a view, it decides.
    const Facts none = facts({lo}, {});
    const Facts wired = facts({lo, eth(true, true, true)}, {v4(), v6()});
    // Online counts as connected even with nothing seen on the interfaces.
    QTest::newRow("system online, no route seen") << facts(none.interfaces, none.defaultRoutes, Reachability::Online)
                                                  << true;
    QTest::newRow("system disconnected, a route seen")
        << facts(wired.interfaces, wired.defaultRoutes, Reachability::Disconnected) << false;
    QTest::newRow("system: local link only") << facts(wired.interfaces, wired.defaultRoutes, Reachability::Local)
                                             << false;
    // Local and Site both count as not connected, even with a default route seen.
    QTest::newRow("system: local network only") << facts(wired.interfaces, wired.defaultRoutes, Reachability::Site)
                                                << false;
    QTest::newRow("system unknown: the facts decide") << wired << true;
}

void UtilitiesRulesTest::verdict()
{
    QFETCH(Facts, facts);
    QFETCH(bool, connected);
    QCOMPARE(ConnectionVerdict::connected(facts), connected);
}

void UtilitiesRulesTest::routesIPv4_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QList<Route>>("routes");

    // The header of the kernel's IPv4 route table; the reader finds default routes among the rows
    // that follow it.
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    QTest::newRow("default and local")
        << header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        << QList<Route>{v4()};
    QTest::newRow("only a local network") << header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                          << QList<Route>{};
    // These rows differ from the default row only in Flags. 0002 lacks the up bit and 0201 sets
    // reject, so neither counts.
    QTest::newRow("default route that is down") << header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                                                << QList<Route>{};
    QTest::newRow("rejecting default route") << header + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n"
                                             << QList<Route>{};
    // Both defaults are returned in table order; the metrics 100 and 600 do not change that order.
    QTest::newRow("two defaults") << header + "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                              "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                  << QList<Route>{v4(), v4(QStringLiteral("wlan0"))};
    // Input with no header and no rows gives an empty list.
    QTest::newRow("empty") << QByteArray() << QList<Route>{};
    // A short line, a line of raw bytes and a line with non-hex fields are skipped, while the
    // valid line after them still counts.
    QTest::newRow("damaged lines skipped")
        << header + "eth0\t00000000\n\x01\x02\xff\n" + "eth0\tzzzzzzzz\t0\tzz\t0\t0\t0\t00000000\n"
               "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        << QList<Route>{v4()};
}

void UtilitiesRulesTest::routesIPv4()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<Route>, routes);
    QVERIFY(sameRoutes(NetworkFacts::defaultRoutesIPv4(table), routes));
}

void UtilitiesRulesTest::routesIPv6_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QList<Route>>("routes");

    // 32 hex digits make the all-zero 128-bit address of the kernel's IPv6 route table.
    const QByteArray zeros(32, '0');
    // Builds one row: destination, prefix length in hex, source and its length, next hop, metric,
    // reference count, use count, flags and device.
    auto line = [&](const QByteArray &dest, const char *len, const char *flags, const char *dev) {
        return dest + ' ' + len + ' ' + zeros + " 00 " + zeros + " 00000400 00000002 00000000 " + flags + "     "
            + dev + '\n';
    };
    // The kernel's unreachable default lies over lo, and the reader must not count it.
    const QByteArray unreachable = line(zeros, "00", "00200200", "lo");
    QTest::newRow("default over eth0, the kernel's unreachable one over lo")
        << line("fd000000000000000000000000000000", "40", "00000001", "eth0") + line(zeros, "00", "00000003", "eth0")
               + unreachable
        << QList<Route>{v6()};
    QTest::newRow("only the unreachable default") << unreachable << QList<Route>{};
    QTest::newRow("a /64 is no default") << line("fd000000000000000000000000000000", "40", "00000003", "eth0")
                                          << QList<Route>{};
    // A default needs both a zero destination and a zero prefix length.
    QTest::newRow("all-zero prefix of length 64 is no default") << line(zeros, "40", "00000003", "eth0")
                                                                << QList<Route>{};
    // A rejecting route is left out even when it is not over lo.
    QTest::newRow("rejecting default off loopback") << line(zeros, "00", "00000201", "eth0") << QList<Route>{};
    QTest::newRow("damaged lines skipped") << QByteArray("garbage\n0 0 0\n") + line(zeros, "00", "00000003", "wlan0")
                                           << QList<Route>{v6(QStringLiteral("wlan0"))};
}

void UtilitiesRulesTest::routesIPv6()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<Route>, routes);
    QVERIFY(sameRoutes(NetworkFacts::defaultRoutesIPv6(table), routes));
}

// Whatever this machine has (a backend or none, any routes), reading it works.
void UtilitiesRulesTest::readingTheSystemNeverFails()
{
    // Reads twice and compares only the number of interfaces, which holds steady between the two
    // reads.
    const Facts first = NetworkFacts::read();
    const Facts second = NetworkFacts::read();
    QCOMPARE(first.interfaces.size(), second.interfaces.size());
    // The verdict is not checked; the call only has to return.
    ConnectionVerdict::connected(first);
}

void UtilitiesRulesTest::launcherStartsFirstProgramOnPath_data()
{
    QTest::addColumn<QString>("item");
    // One row per entry of the launcher table, named by its menu item.
    for (const Launchers::Launcher &l : Launchers::table())
        QTest::newRow(qPrintable(l.item)) << l.item;
}

// Stand-ins for the second and the last program of the item's list: the
// second is started, anew on every click, with its arguments.
void UtilitiesRulesTest::launcherStartsFirstProgramOnPath()
{
    QFETCH(QString, item);
    const auto &table = Launchers::table();
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto &l) { return l.item == item; });
    QVERIFY(it != table.end());
    // With at least three programs, the second and the last are different ones, and the first
    // stays off the PATH.
    QVERIFY(it->programs.size() >= 3);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("started.log"));
    // Only the second and the last get scripts, so launch must skip the missing first program and
    // pick the second over the last.
    for (const Launchers::Program &p : {it->programs.at(1), it->programs.last()}) {
        QFile script(dir.filePath(p.executable));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each script logs its process id ($$), its name and its arguments, one line per start.
        script.write("#!/bin/sh\necho \"$$ " + p.executable.toUtf8() + " $*\" >> '" + log.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only the temporary folder, so the machine's own programs are never found.
    qputenv("PATH", QFile::encodeName(dir.path()));

    const QString first = Launchers::launch(item);
    const QString second = Launchers::launch(item);
    // PATH is put back before the checks, because a failing QCOMPARE returns from the test at
    // once.
    qputenv("PATH", oldPath);
    // launch returns the full path of the program it started.
    QCOMPARE(first, dir.filePath(it->programs.at(1).executable));
    QCOMPARE(second, first);

    auto lines = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    };
    // Polls because the started scripts may not have written their lines yet when launch returns.
    QTRY_COMPARE(lines().size(), 2);
    const QStringList started = lines();
    // trimmed drops the trailing space when the program takes no arguments.
    const QString expected = (it->programs.at(1).executable + QLatin1Char(' ')
                              + it->programs.at(1).arguments.join(QLatin1Char(' ')))
                                 .trimmed();
    for (const QString &line : started)
        QCOMPARE(line.section(QLatin1Char(' '), 1).trimmed(), expected);
    // Two processes, not one started twice.
    QVERIFY(started.at(0).section(QLatin1Char(' '), 0, 0) != started.at(1).section(QLatin1Char(' '), 0, 0));
}

void UtilitiesRulesTest::launcherWithoutProgramsDoesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    // With the PATH folder empty, every item returns an empty string, and so does an item that is
    // not in the table.
    for (const Launchers::Launcher &l : Launchers::table())
        QCOMPARE(Launchers::launch(l.item), QString());
    QCOMPARE(Launchers::launch(QStringLiteral("no such item")), QString());
    qputenv("PATH", oldPath);
}

QTEST_MAIN(UtilitiesRulesTest)
#include "tst_utilities_rules.moc"

/*
 * Gathers what the system reports about the network from three places: Qt's network-information
 * backend, Qt's interface list, and the kernel's routing tables under /proc. The route parsers
 * take the table text as bytes, so they can be fed any text, while read() supplies the real files.
 * A table that cannot be opened reads as empty bytes and so contributes no routes.
 */
#include "platform/NetworkFacts.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>

namespace NetworkFacts {

namespace {

// Route flags of the kernel (linux/route.h, linux/ipv6_route.h).
constexpr uint RouteUp = 0x0001;
constexpr uint RouteReject = 0x0200;

// Routing tables are small; a file longer than this is not one.
constexpr qint64 MaxTableBytes = 4 * 1024 * 1024;

bool usable(uint flags, const QByteArray &device)
{
    // A route counts only when it is up, does not reject, names a device and that device is not
    // the loopback "lo".
    return (flags & RouteUp) && !(flags & RouteReject) && !device.isEmpty() && device != "lo";
}

bool allZeros(const QByteArray &hex)
{
    // An empty field is not taken as all zeros, so a blank column never makes a default route.
    if (hex.isEmpty())
        return false;
    for (char c : hex)
        if (c != '0')
            return false;
    return true;
}

QByteArray readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most MaxTableBytes are read; an unreadable file gives empty bytes.
    return file.read(MaxTableBytes);
}

} // namespace

// Iface  Destination  Gateway  Flags  RefCnt  Use  Metric  Mask  MTU  Window  IRTT
QList<Route> defaultRoutesIPv4(const QByteArray &procNetRoute)
{
    QList<Route> routes;
    const QList<QByteArray> lines = procNetRoute.split('\n');
    for (const QByteArray &line : lines) {
        // simplified() collapses the tabs and runs of blanks between columns so split(' ') yields
        // one field per column. The header line is skipped because "Flags" does not parse as hex.
        // Example: "eth0 00000000 … 0003 … 00000000" has destination and mask all zeros and flags
        // 0x3, which include RouteUp and not RouteReject, giving a route on eth0.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool ok = false;
        const uint flags = f.at(3).toUInt(&ok, 16);
        if (!ok || f.at(1).size() != 8 || f.at(7).size() != 8)
            continue;
        if (allZeros(f.at(1)) && allZeros(f.at(7)) && usable(flags, f.at(0)))
            routes.append({QString::fromLocal8Bit(f.at(0)), false});
    }
    return routes;
}

// Destination PrefixLen Source PrefixLen NextHop Metric RefCnt Use Flags Iface
QList<Route> defaultRoutesIPv6(const QByteArray &procNetIpv6Route)
{
    QList<Route> routes;
    const QList<QByteArray> lines = procNetIpv6Route.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10)
            continue;
        bool ok = false;
        const uint flags = f.at(8).toUInt(&ok, 16);
        // The destination must be 32 hex digits; with it and the prefix length all zeros the line
        // is the ::/0 default route.
        if (!ok || f.at(0).size() != 32)
            continue;
        if (allZeros(f.at(0)) && allZeros(f.at(1)) && usable(flags, f.at(9)))
            routes.append({QString::fromLocal8Bit(f.at(9)), true});
    }
    return routes;
}

Reachability systemReachability()
{
    // One attempt per run: where no backend loads, asking again would only
    // repeat the search for plugins.
    static const bool loaded = QNetworkInformation::instance()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    // The backend is tried once per run by the static above, and only when no instance exists yet;
    // one loaded elsewhere is used as it is.
    const QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return Reachability::Unknown;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected: return Reachability::Disconnected;
    case QNetworkInformation::Reachability::Local: return Reachability::Local;
    case QNetworkInformation::Reachability::Site: return Reachability::Site;
    case QNetworkInformation::Reachability::Online: return Reachability::Online;
    case QNetworkInformation::Reachability::Unknown: break;
    }
    return Reachability::Unknown;
}

QList<Interface> interfaces()
{
    QList<Interface> list;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &ni : all) {
        Interface i;
        i.name = ni.name();
        // Both flags are needed: an interface that is up but has no carrier counts as down.
        i.up = ni.flags().testFlag(QNetworkInterface::IsUp) && ni.flags().testFlag(QNetworkInterface::IsRunning);
        i.loopback = ni.flags().testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = ni.addressEntries();
        for (const QNetworkAddressEntry &e : entries) {
            const QHostAddress a = e.ip();
            // Only loopback addresses are skipped, so an IPv4 link-local address still sets ipv4,
            // while an IPv6 one leaves ipv6Global unset.
            if (a.isLoopback())
                continue;
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                i.ipv4 = true;
            else if (a.protocol() == QAbstractSocket::IPv6Protocol && !a.isLinkLocal())
                i.ipv6Global = true;
        }
        list.append(i);
    }
    return list;
}

Facts read()
{
    Facts facts;
    facts.system = systemReachability();
    facts.interfaces = interfaces();
    // IPv4 routes come first in the list, then IPv6 routes.
    facts.defaultRoutes = defaultRoutesIPv4(readTable(QStringLiteral("/proc/net/route")))
        + defaultRoutesIPv6(readTable(QStringLiteral("/proc/net/ipv6_route")));
    return facts;
}

} // namespace NetworkFacts

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the system says about this computer's network: its own reachability
// verdict where a network-information backend loads, its interfaces and its
// default routes. Reading them contacts no host.
namespace NetworkFacts {

enum class Reachability {
    Unknown,      // no backend, or the backend has no answer
    Disconnected,
    Local,        // a link, no other hosts
    Site,         // a local network, not the Internet
    Online,
};

struct Interface {
    QString name;
    bool up = false;         // up and running (a carrier)
    bool loopback = false;
    bool ipv4 = false;       // holds an IPv4 address
    bool ipv6Global = false; // holds an IPv6 address beyond its own link
};

struct Route {
    QString interfaceName;
    bool ipv6 = false;
};

struct Facts {
    Reachability system = Reachability::Unknown;
    QList<Interface> interfaces;
    QList<Route> defaultRoutes;
};

// The usable default routes of the kernel's IPv4 routing table as
// /proc/net/route shows it (routes that are down or rejecting are left out).
// Lines that do not parse are skipped.
QList<Route> defaultRoutesIPv4(const QByteArray &procNetRoute);
// The same for /proc/net/ipv6_route.
QList<Route> defaultRoutesIPv6(const QByteArray &procNetIpv6Route);

// The system's reachability verdict; the backend is loaded on first use.
Reachability systemReachability();
// The network interfaces as the system lists them now.
QList<Interface> interfaces();
// Everything above, read now (the routes from /proc; none where it is missing).
Facts read();

} // namespace NetworkFacts

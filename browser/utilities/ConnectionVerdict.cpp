/*
 * Decides whether the computer is online: the system's own reachability verdict wins when it has
 * one, and otherwise default routes are matched against interfaces.
 */
#include "browser/utilities/ConnectionVerdict.h"

namespace ConnectionVerdict {

bool connected(const NetworkFacts::Facts &facts)
{
    using NetworkFacts::Reachability;
    // Any value other than Unknown decides alone, and only Online counts.
    if (facts.system != Reachability::Unknown)
        return facts.system == Reachability::Online;

    for (const NetworkFacts::Route &route : facts.defaultRoutes) {
        for (const NetworkFacts::Interface &i : facts.interfaces) {
            if (i.name != route.interfaceName || !i.up || i.loopback)
                continue;
            // An IPv6 route needs a global address; an IPv4 route needs any IPv4 address.
            if (route.ipv6 ? i.ipv6Global : i.ipv4)
                return true;
        }
    }
    return false;
}

} // namespace ConnectionVerdict

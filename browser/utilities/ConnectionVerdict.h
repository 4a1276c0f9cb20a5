#pragma once

#include "platform/NetworkFacts.h"

// Whether the computer is connected, as its system sees it: the system's own
// reachability where it has one ("Online" only); otherwise a default route
// over an interface other than loopback that is up and holds an address of
// the route's family (for IPv6 one beyond its own link).
namespace ConnectionVerdict {

bool connected(const NetworkFacts::Facts &facts);

} // namespace ConnectionVerdict

/*
 * Tests for the request-screening helpers: Host matching, cross-site detection, client address
 * behind a proxy, a per-key token bucket, and throttled refusal logging. LookupLimiter and
 * RefusalLog take a clock callback. The tests pass lambdas that capture a local time_point and
 * move it forward by hand, so the timings are exact and no test sleeps.
 */
#include "RequestGuard.h"

#include <gtest/gtest.h>

using namespace lzservice;

namespace {

struct HostCase {
    const char *host;
    bool answered;
};

TEST(RequestGuardTest, AnswersOnlyTheBoundAddressAndConfiguredNames)
{
    // Configured names match without case, and a trailing dot and a port are ignored. IPv6 must be
    // bracketed. Any extra text around the name, such as a longer suffix or an @ part, is refused.
    const std::vector<std::string> answered = {"127.0.0.1", "Fav.Example.com", "::1"};
    const HostCase cases[] = {
        {"127.0.0.1:8035", true},
        {"127.0.0.1", true},
        {"FAV.example.com", true},
        {"fav.example.com.:443", true},
        {"[::1]:8035", true},
        {"attacker.example", false},
        {"attacker.example:8035", false},
        {"127.0.0.1.attacker.example", false},
        {"", false},
        {"[::1", false},
        {"fav.example.com@evil", false},
        {"127.0.0.2:8035", false},
    };
    for (const HostCase &c : cases)
        EXPECT_EQ(isAnsweredHost(c.host, answered), c.answered) << c.host;
}

struct CrossSiteCase {
    const char *secFetchSite;
    const char *origin; // nullptr: no Origin header
    const char *host;
    bool crossSite;
};

TEST(RequestGuardTest, CrossSiteRequests)
{
    const CrossSiteCase cases[] = {
        {"", nullptr, "127.0.0.1:8035", false},               // our import: neither header
        {"none", nullptr, "127.0.0.1:8035", false},           // typed into the address bar
        {"same-origin", "http://127.0.0.1:8035", "127.0.0.1:8035", false},
        {"cross-site", nullptr, "127.0.0.1:8035", true},
        {"Cross-Site", "http://127.0.0.1:8035", "127.0.0.1:8035", true},
        {"", "http://attacker.example", "127.0.0.1:8035", true},
        {"", "null", "127.0.0.1:8035", true},
        {"", "http://127.0.0.1:9999", "127.0.0.1:8035", true},
        {"", "https://fav.example.com", "fav.example.com", false}, // behind a TLS proxy
        {"", "http://fav.example.com", "fav.example.com:80", false},
        {"", "https://fav.example.com", "fav.example.com:80", true},
    };
    // The last argument says whether Origin was sent, so an absent header differs from an empty
    // one. Origin is compared by scheme and port: https with no port matches a Host with no port
    // but not fav.example.com:80, which http matches.
    for (const CrossSiteCase &c : cases)
        EXPECT_EQ(isCrossSiteRequest(c.secFetchSite, c.origin ? c.origin : "", c.host, c.origin != nullptr),
                  c.crossSite)
            << c.secFetchSite << " | " << (c.origin ? c.origin : "(none)") << " | " << c.host;
}

struct ClientCase {
    const char *peer;
    const char *forwardedFor;
    const char *client;
};

TEST(RequestGuardTest, ClientAddressTrustsOnlyTheConfiguredProxy)
{
    // X-Forwarded-For is read only when the peer is the configured proxy, and then its last
    // non-empty entry is the client. A blank or comma-only header falls back to the peer, and any
    // other peer's header is ignored.
    const std::vector<std::string> proxies = {"10.0.0.2"};
    const ClientCase cases[] = {
        {"10.0.0.2", "203.0.113.7", "203.0.113.7"},
        {"10.0.0.2", "1.1.1.1, 203.0.113.7", "203.0.113.7"}, // the first is the client's own text
        {"10.0.0.2", "", "10.0.0.2"},
        {"10.0.0.2", " , ", "10.0.0.2"},
        {"192.0.2.9", "203.0.113.7", "192.0.2.9"},
    };
    for (const ClientCase &c : cases)
        EXPECT_EQ(clientAddress(c.peer, c.forwardedFor, proxies), c.client) << c.peer << " " << c.forwardedFor;
}

TEST(RequestGuardTest, LookupLimiterRefillsAtItsRate)
{
    auto now = std::chrono::steady_clock::time_point{};
    // Judging by the checks, 2.0 is the refill per second and 3.0 the bucket size: three calls
    // pass, the fourth fails, and key b has its own full bucket.
    LookupLimiter limiter(2.0, 3.0, [&now] { return now; });
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("a")) << i;
    EXPECT_FALSE(limiter.allow("a"));
    EXPECT_TRUE(limiter.allow("b"));
    // At 2 per second, 499 ms adds 0.998 of a token, just short of one. Another 2 ms reaches
    // 1.002, enough for exactly one call.
    now += std::chrono::milliseconds(499);
    EXPECT_FALSE(limiter.allow("a"));
    now += std::chrono::milliseconds(2);
    EXPECT_TRUE(limiter.allow("a"));
    EXPECT_FALSE(limiter.allow("a"));
    // A long pause fills the bucket to its size, not beyond.
    now += std::chrono::hours(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("a")) << i;
    EXPECT_FALSE(limiter.allow("a"));
}

} // namespace

namespace {

// One line per kind of refusal at most every 10 s, each saying how many of that kind
// went unlogged since the previous one.
TEST(RefusalLogTest, OneLinePerKindAndInterval)
{
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::vector<std::string> lines;
    RefusalLog log(std::chrono::seconds(10), [&now] { return now; },
                   [&lines](const std::string &line) { lines.push_back(line); });
    const struct {
        int atSecond;
        const char *kind;
    } refusals[] = {{0, "two Hosts"}, {1, "two Hosts"}, {2, "two Hosts"}, {3, "lookup rate"},
                    {9, "two Hosts"}, {10, "two Hosts"}, {11, "lookup rate"}, {14, "lookup rate"}};
    const auto start = now;
    for (const auto &r : refusals) {
        now = start + std::chrono::seconds(r.atSecond);
        log.refused(r.kind, "10.0.0.1");
    }
    // For two Hosts, second 0 is logged; 1, 2 and 9 fall within 10 s and are counted; 10 is logged
    // with 3 more. For lookup rate, second 3 is logged, 11 is counted, and 14 is logged with 1
    // more.
    const std::vector<std::string> expected = {
        "refused a request (two Hosts) from 10.0.0.1",
        "refused a request (lookup rate) from 10.0.0.1",
        "refused a request (two Hosts) from 10.0.0.1; 3 more of this kind since the last such line",
        "refused a request (lookup rate) from 10.0.0.1; 1 more of this kind since the last such line",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace

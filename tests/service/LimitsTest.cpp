// The service's limits and guards, tried on the real program: slow and greedy clients,
// oversized requests, HEAD on the filing page, cross-site filings, foreign host names and
// password guessing. Clients that must not share a per-address limit bind their own
// loopback address (127.0.0.x).
#include "QueryText.h"
#include "ServiceProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>

#include <functional>
#include <memory>
#include <random>

namespace {

using lzservice::percentEncode;

const char *const kFiling = "/Internet.asp?ss_Title=t&ss_Addr=http%3A%2F%2Fa.cn%2F&ss_Check=limits";

std::string statusOf(const HttpReply &reply)
{
    return reply.status ? std::to_string(reply.status) : reply.closed ? "closed" : "no reply";
}

std::string statusOf(int port, const std::string &target, const std::string &headers = "",
                     const std::string &method = "GET", const std::string &from = "127.0.0.1")
{
    return statusOf(httpRequest(port, target, headers, method, from));
}

// Lookups from one address, each status in turn.
std::string lookups(int port, int n, const std::string &from, const std::function<std::string(int)> &headers)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? " " : "") + statusOf(port, "/findSubmit.asp?strcheck=x", headers(i), "GET", from);
    return out;
}

struct LimitCase {
    const char *name;
    std::function<std::string(int port)> run;
    std::string expected;
};

class ServiceLimitsTest : public testing::TestWithParam<LimitCase> {
public:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        service_ = new ServiceProcess(dir_->file("limits.db"),
                                      {"--max-connections-per-address", "4", "--lookup-rate", "0.001",
                                       "--lookup-burst", "3", "--host-name", "Public.Example",
                                       "--trusted-proxy", "127.0.0.9", "--threads", "2"});
        port_ = service_->waitForPort();
    }
    static void TearDownTestSuite()
    {
        if (port_) {
            EXPECT_EQ(service_->stop(), 0);
        }
        delete service_;
        delete dir_;
    }

protected:
    static TempDir *dir_;
    static ServiceProcess *service_;
    static int port_;
};

TempDir *ServiceLimitsTest::dir_ = nullptr;
ServiceProcess *ServiceLimitsTest::service_ = nullptr;
int ServiceLimitsTest::port_ = 0;

std::vector<LimitCase> limitCases()
{
    return {
        {"SlowClientsDoNotStopOthers",
         [](int port) {
             // Each holds a connection with half a request line, from an address of its own.
             std::vector<std::unique_ptr<RawConnection>> slow;
             for (int i = 0; i < 60; ++i) {
                 slow.push_back(std::make_unique<RawConnection>(port, "127.0.0." + std::to_string(100 + i)));
                 slow.back()->send("G");
             }
             RawConnection other(port);
             other.request(port, "GET", "/Find.asp");
             return statusOf(other.read(5000));
         },
         "200"},
        {"HeadersOverTheLimit",
         [](int port) { return statusOf(port, "/Find.asp", "X-Pad: " + std::string(9000, 'a') + "\r\n"); },
         "431"},
        {"HeadersBeyondTheConnectionsMemory",
         [](int port) { return statusOf(port, "/Find.asp", "X-Pad: " + std::string(40000, 'a') + "\r\n"); },
         "431"},
        {"BodyRefusedUnreadAndConnectionClosed",
         [](int port) {
             RawConnection c(port, "127.0.0.2");
             c.request(port, "POST", "/Find.asp", "Content-Length: 500000000\r\n");
             c.send(std::string(1000, 'x'));
             const HttpReply reply = c.read();
             return statusOf(reply) + (c.closedWithoutReply() ? " closed" : " open");
         },
         "413 closed"},
        {"ChunkedBodyRefused",
         [](int port) { return statusOf(port, "/Find.asp", "Transfer-Encoding: chunked\r\n", "POST"); },
         "413"},
        {"TooManyConnectionsFromOneAddress",
         [](int port) {
             // Four kept-open connections, each surely accepted (it has had a reply).
             std::vector<std::unique_ptr<RawConnection>> held;
             for (int i = 0; i < 4; ++i) {
                 held.push_back(std::make_unique<RawConnection>(port, "127.0.0.3"));
                 held.back()->request(port, "GET", "/Find.asp");
                 if (held.back()->read().status != 200)
                     return std::string("not held");
             }
             // The fifth is told to come back, not left waiting.
             RawConnection fifth(port, "127.0.0.3");
             fifth.request(port, "GET", "/Find.asp");
             const HttpReply refused = fifth.read();
             return statusOf(refused) + " after " + refused.header("retry-after")
                 + (fifth.closedWithoutReply() ? " closed " : " open ")
                 + statusOf(port, "/Find.asp", "", "GET", "127.0.0.4");
         },
         "503 after 1 closed 200"},
        {"HeadOnTheFilingPageFilesNothing",
         [](int port) {
             const std::string head = statusOf(port, kFiling, "", "HEAD");
             const HttpReply found = httpRequest(port, "/findSubmit.asp?strcheck=limits", "", "GET", "127.0.0.5");
             return head + (found.body.find("http://a.cn/") == std::string::npos ? " none filed" : " filed");
         },
         "405 none filed"},
        {"OtherMethodsRefused", [](int port) { return statusOf(port, kFiling, "", "DELETE"); }, "405"},
        {"CrossSiteFilingRefused",
         [](int port) { return statusOf(port, kFiling, "Sec-Fetch-Site: cross-site\r\n"); }, "403"},
        {"FilingFromAForeignOriginRefused",
         [](int port) {
             return statusOf(port, kFiling, "Origin: http://attacker.example\r\n") + " "
                 + statusOf(port, kFiling, "Origin: null\r\n") + " "
                 + statusOf(port, kFiling, "Origin: http://127.0.0.1:1\r\n");
         },
         "403 403 403"},
        {"FilingFromTheServicesOwnPage",
         [](int port) {
             return statusOf(port, kFiling,
                             "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\nSec-Fetch-Site: same-origin\r\n");
         },
         "200"},
        {"PlainFilingAsOurImportSendsIt", [](int port) { return statusOf(port, kFiling); }, "200"},
        {"ForeignHostRefused",
         [](int port) {
             RawConnection c(port);
             c.send("GET /Find.asp HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port) + "\r\n\r\n");
             return statusOf(c.read());
         },
         "421"},
        {"ConfiguredHostNameAnswered",
         [](int port) {
             RawConnection c(port);
             c.send("GET /Find.asp HTTP/1.1\r\nHost: public.example\r\n\r\n");
             return statusOf(c.read());
         },
         "200"},
        {"HealthAnswersAnyHost",
         [](int port) {
             RawConnection c(port);
             c.send("GET /healthz HTTP/1.1\r\nHost: 10.0.0.7:8080\r\n\r\n");
             return statusOf(c.read());
         },
         "200"},
        {"LookupsBeyondTheRate",
         [](int port) {
             const auto none = [](int) { return std::string(); };
             return lookups(port, 4, "127.0.0.6", none) + " / " + lookups(port, 1, "127.0.0.7", none);
         },
         "200 200 200 429 / 200"},
        {"ForwardedForCountsOnlyFromTheTrustedProxy",
         [](int port) {
             const auto sameClient = [](int) { return std::string("X-Forwarded-For: 10.1.1.1\r\n"); };
             const auto newClients = [](int i) {
                 return "X-Forwarded-For: 10.2.2." + std::to_string(i) + "\r\n";
             };
             const auto spoofed = [](int i) {
                 return "X-Forwarded-For: 10.3.3." + std::to_string(i) + "\r\n";
             };
             return lookups(port, 4, "127.0.0.9", sameClient) + " / " + lookups(port, 4, "127.0.0.9", newClients)
                 + " / " + lookups(port, 4, "127.0.0.8", spoofed);
         },
         "200 200 200 429 / 200 200 200 200 / 200 200 200 429"},
    };
}

TEST_P(ServiceLimitsTest, Refuses)
{
    ASSERT_GT(port_, 0);
    EXPECT_EQ(GetParam().run(port_), GetParam().expected);
    // Whatever the case did, the service still answers.
    EXPECT_EQ(statusOf(port_, "/Find.asp", "", "GET", "127.0.0.10"), "200");
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceLimitsTest, testing::ValuesIn(limitCases()),
                         [](const testing::TestParamInfo<LimitCase> &info) { return info.param.name; });

TEST(ServiceLimitsTest, RefusedLookupSaysWhenToRetry)
{
    TempDir dir;
    ServiceProcess service(dir.file("retry.db"), {"--lookup-rate", "0.5", "--lookup-burst", "1"});
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    EXPECT_EQ(httpRequest(port, "/findSubmit.asp?strcheck=a").status, 200);
    const HttpReply refused = httpRequest(port, "/findSubmit.asp?strcheck=b");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.header("retry-after"), "2");
    EXPECT_NE(refused.body.find("查询太频繁"), std::string::npos);
    EXPECT_EQ(service.stop(), 0);
}

TEST(ServiceLimitsTest, TricklingRequestCutAtItsDeadline)
{
    TempDir dir;
    ServiceProcess service(dir.file("deadline.db"), {"--request-timeout", "1", "--connection-timeout", "5"});
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    // A byte every 100 ms never lets the idle time-out strike; the request's deadline does.
    RawConnection slow(port);
    const std::string request = "GET /Find.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
    bool cut = false;
    for (std::size_t i = 0; i < request.size() && !cut; ++i) {
        slow.send(request.substr(i, 1));
        cut = slow.closedWithoutReply(100);
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(httpRequest(port, "/Find.asp").status, 200);
    EXPECT_EQ(service.stop(), 0);
}

// SIGTERM at any moment from start to exit ends the service, before it listens as well
// as after.
TEST(ServiceStartStopTest, TerminationAtRandomMomentsAlwaysEnds)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    std::random_device seedSource;
    const unsigned seed = seedSource();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    for (int round = 0; round < 40; ++round) {
        ServiceProcess service(dir.file("startstop.db"));
        ASSERT_GT(service.pid(), 0);
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, service.pid(), 0));
        ASSERT_GE(pidfd, 0);
        const int delay = delayMicroseconds(random);
        usleep(static_cast<useconds_t>(delay));
        kill(service.pid(), SIGTERM);
        pollfd p{pidfd, POLLIN, 0};
        const bool ended = poll(&p, 1, 10000) == 1;
        close(pidfd);
        ASSERT_TRUE(ended) << "round " << round << ", SIGTERM after " << delay << " µs, seed " << seed;
        int status = 0;
        waitpid(service.pid(), &status, 0);
        // A signal before the program has blocked it ends the process the default way.
        EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    || (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
            << "round " << round << ", status " << status << ", seed " << seed;
        service.forget();
    }
}

} // namespace

namespace {

// Filings and lookups in flight on many connections; the clients of half of them leave
// before their reply, while their work waits for the one worker of each kind. Then
// SIGTERM, with work still queued in some rounds: the service ends, and answers the
// clients that stayed until then.
TEST(ServiceStartStopTest, ClientsLeavingAndTerminationWithWorkQueued)
{
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    for (int round = 0; round < 6; ++round) {
        ServiceProcess service(dir.file("leaving.db"),
                               {"--workers", "1", "--lookup-rate", "1e9", "--lookup-burst", "1e9"});
        const int port = service.waitForPort();
        ASSERT_GT(port, 0);
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < 24; ++i) {
            auto connection = std::make_unique<RawConnection>(port);
            ASSERT_TRUE(connection->connected());
            const std::string target = i % 2 ? "/findSubmit.asp?strcheck=leaving"
                                             : "/Internet.asp?ss_Title=t" + std::to_string(i)
                                                   + "&ss_Addr=http%3A%2F%2Fa.example%2F&ss_Check=leaving";
            ASSERT_TRUE(connection->request(port, "GET", target));
            connections.push_back(std::move(connection));
        }
        for (std::size_t i = 0; i < connections.size(); i += 2)
            connections[i].reset();
        // In half the rounds every client that stayed has its reply before the stop.
        if (round % 2 == 0) {
            for (std::size_t i = 1; i < connections.size(); i += 2)
                EXPECT_EQ(connections[i]->read().status, 200) << "round " << round << ", connection " << i;
        }
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, service.pid(), 0));
        ASSERT_GE(pidfd, 0);
        kill(service.pid(), SIGTERM);
        pollfd p{pidfd, POLLIN, 0};
        const bool ended = poll(&p, 1, 10000) == 1;
        close(pidfd);
        ASSERT_TRUE(ended) << "round " << round;
        int status = 0;
        waitpid(service.pid(), &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ", status " << status;
        service.forget();
    }
}

} // namespace

namespace {

// Raises this process's file limit to hold `connections` sockets; false when it cannot.
bool canHold(std::size_t connections)
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur >= connections + 100;
}

// Idle connections held open, from 64 loopback addresses (127.0.1.x).
std::vector<std::unique_ptr<RawConnection>> idleConnections(int port, int count, const std::string &firstBytes = "")
{
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < count; ++i) {
        held.push_back(std::make_unique<RawConnection>(port, "127.0.1." + std::to_string(1 + i % 64)));
        if (!firstBytes.empty())
            held.back()->send(firstBytes);
    }
    return held;
}

// A fresh lookup from an address of its own: its status and how long its answer took.
std::pair<std::string, std::chrono::milliseconds> timedLookup(int port)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string status = statusOf(port, "/findSubmit.asp?strcheck=fresh", "", "GET", "127.0.2.1");
    return {status, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
}

// 2,000 idle connections do not lock anyone out: with the default limits a fresh lookup
// is answered at once (within 1 s).
TEST(ServiceConnectionsTest, IdleFloodLeavesRoomForAFreshLookup)
{
    if (!canHold(2000))
        GTEST_SKIP() << "the file limit does not allow 2,000 sockets";
    TempDir dir;
    ServiceProcess service(dir.file("flood.db"));
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    const auto held = idleConnections(port, 2000);
    const auto [status, took] = timedLookup(port);
    EXPECT_EQ(status, "200");
    EXPECT_LT(took.count(), 1000);
    EXPECT_EQ(service.stop(), 0);
}

// At a small limit, idle connections make room, the oldest first: the fresh lookup is
// answered, the first idle connection is gone, the last one still serves.
TEST(ServiceConnectionsTest, OldestIdleConnectionsMakeRoom)
{
    TempDir dir;
    ServiceProcess service(dir.file("evict.db"), {"--max-connections", "200", "--threads", "1"});
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    auto held = idleConnections(port, 400);
    const auto [status, took] = timedLookup(port);
    EXPECT_EQ(status, "200");
    EXPECT_LT(took.count(), 1000);
    EXPECT_TRUE(held.front()->closedWithoutReply(2000));
    held.back()->request(port, "GET", "/Find.asp");
    EXPECT_EQ(statusOf(held.back()->read()), "200");
    EXPECT_EQ(service.stop(), 0);
}

// With every connection busy with a request still arriving, one more is told 503 with
// Retry-After and closed, not left in the kernel's queue.
TEST(ServiceConnectionsTest, BeyondTheLimitToldToRetry)
{
    TempDir dir;
    ServiceProcess service(dir.file("full.db"), {"--max-connections", "100", "--threads", "1"});
    const int port = service.waitForPort();
    ASSERT_GT(port, 0);
    const auto held = idleConnections(port, 100, "GET /Find.asp HTTP/1.1\r\n");
    // All are in the table once the last one has its reply; it then starts another request.
    held.back()->send("Host: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(statusOf(held.back()->read()), "200");
    held.back()->send("GET /Find.asp HTTP/1.1\r\n");
    RawConnection extra(port, "127.0.2.2");
    extra.request(port, "GET", "/Find.asp");
    const HttpReply refused = extra.read(2000);
    EXPECT_EQ(statusOf(refused), "503");
    EXPECT_EQ(refused.header("retry-after"), "1");
    EXPECT_TRUE(extra.closedWithoutReply(2000));
    EXPECT_EQ(service.stop(), 0);
}

} // namespace

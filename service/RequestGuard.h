// What the service asks of a request before any page sees it: is it meant for us, may
// it file, who sent it, and has that client looked up too often. Text in, answer out;
// the HTTP front only reads the headers and acts on the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lzservice {

// The host part of a Host header or an origin's authority: lower case, without the port,
// an IPv6 address without its brackets. Empty when the text is not a host.
std::string hostPart(std::string_view authority);

// True when the Host header names the bound address or one of the configured host names
// (the port does not count: a proxy may forward from another one). A missing Host is refused.
bool isAnsweredHost(std::string_view hostHeader, const std::vector<std::string> &answeredHosts);

// True when a browser says the request comes from another site: "Sec-Fetch-Site:
// cross-site", or an Origin whose host and port are not those of the Host header
// ("null" included). A request with neither header (our own import) is not cross-site.
bool isCrossSiteRequest(std::string_view secFetchSite, std::string_view origin,
                        std::string_view hostHeader, bool hasOrigin);

// The client's address: the connection's peer, or, when the peer is a trusted proxy and
// the request carries X-Forwarded-For, the last address in it (the one the proxy added;
// the ones before it are whatever the client wrote).
std::string clientAddress(const std::string &peer, std::string_view forwardedFor,
                          const std::vector<std::string> &trustedProxies);

// Lookups per client address: a token bucket of `burst` tokens refilled at `rate` per
// second. The counters live in this process only: with several instances each counts
// on its own.
class LookupLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LookupLimiter(double rate, double burst, Clock clock = std::chrono::steady_clock::now);

    // Takes one token for `client`; false (answer 429) when its bucket is empty.
    bool allow(const std::string &client);

    // Buckets kept at most; beyond it the full ones (clients quiet long enough) are dropped.
    static constexpr std::size_t kMaxClients = 100000;

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    void refill(Bucket &bucket, std::chrono::steady_clock::time_point now) const;
    void dropFullBuckets(std::chrono::steady_clock::time_point now);

    double rate_;
    double burst_;
    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// Refused requests, told to the operator: one line per class of refusal ("more than one
// Host", "connection limit") at most every `interval`, with the count of that class
// refused since the previous line, so an attack shows without flooding the log.
class RefusalLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sink = std::function<void(const std::string &line)>;

    // The default sink writes to standard error.
    explicit RefusalLog(std::chrono::seconds interval = std::chrono::seconds(10),
                        Clock clock = std::chrono::steady_clock::now, Sink sink = nullptr);

    void refused(const std::string &what, const std::string &peer);

private:
    struct Class {
        std::chrono::steady_clock::time_point logged;
        std::size_t unlogged = 0;
    };
    const std::chrono::seconds interval_;
    Clock clock_;
    Sink sink_;
    std::mutex mutex_;
    std::unordered_map<std::string, Class> classes_;
};

} // namespace lzservice

#include "RequestGuard.h"

#include "FavouritesStore.h"
#include "QueryText.h"

#include <algorithm>
#include <cctype>

namespace lzservice {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// "host:port" with a default port of 80 for comparison; empty when not an authority.
std::string normalisedAuthority(std::string_view authority, std::string_view defaultPort)
{
    const std::string host = hostPart(authority);
    if (host.empty())
        return {};
    std::string_view port;
    const std::size_t close = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close))
        port = authority.substr(colon + 1);
    if (port.empty())
        port = defaultPort;
    return host + ":" + std::string(port);
}

} // namespace

std::string hostPart(std::string_view authority)
{
    authority = trimmed(authority);
    if (authority.empty())
        return {};
    std::string_view host;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return {};
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return {};
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty())
        return {};
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || c == '.' || c == '-' || c == ':' || c == '_'))
            return {};
    }
    std::string out = lower(host);
    // "example.com." names the same host as "example.com".
    if (out.size() > 1 && out.back() == '.')
        out.pop_back();
    return out;
}

bool isAnsweredHost(std::string_view hostHeader, const std::vector<std::string> &answeredHosts)
{
    const std::string host = hostPart(hostHeader);
    if (host.empty())
        return false;
    for (const std::string &answered : answeredHosts) {
        if (hostPart(answered) == host || lower(answered) == host)
            return true;
    }
    return false;
}

bool isCrossSiteRequest(std::string_view secFetchSite, std::string_view origin,
                        std::string_view hostHeader, bool hasOrigin)
{
    if (equalsIgnoringCase(trimmed(secFetchSite), "cross-site"))
        return true;
    if (!hasOrigin)
        return false;
    origin = trimmed(origin);
    const std::size_t scheme = origin.find("://");
    if (scheme == std::string_view::npos)
        return true; // "null" (a sandboxed frame, a local file) or nonsense
    const std::string schemeName = lower(origin.substr(0, scheme));
    std::string_view authority = origin.substr(scheme + 3);
    if (!authority.empty() && authority.back() == '/')
        authority.remove_suffix(1);
    const std::string_view defaultPort = schemeName == "https" ? "443" : "80";
    const std::string from = normalisedAuthority(authority, defaultPort);
    // Behind a TLS proxy the Host header keeps no port: compare with the origin's default.
    return from.empty() || from != normalisedAuthority(hostHeader, defaultPort);
}

std::string clientAddress(const std::string &peer, std::string_view forwardedFor,
                          const std::vector<std::string> &trustedProxies)
{
    if (forwardedFor.empty()
        || std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return peer;
    const std::size_t comma = forwardedFor.rfind(',');
    const std::string_view last =
        trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
    if (last.empty() || last.size() > 64)
        return peer;
    return std::string(last);
}

LookupLimiter::LookupLimiter(double rate, double burst, Clock clock)
    : rate_(rate), burst_(burst), clock_(std::move(clock))
{
}

void LookupLimiter::refill(Bucket &bucket, std::chrono::steady_clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    if (seconds > 0) {
        bucket.tokens = std::min(burst_, bucket.tokens + seconds * rate_);
        bucket.updated = now;
    }
}

void LookupLimiter::dropFullBuckets(std::chrono::steady_clock::time_point now)
{
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        refill(it->second, now);
        it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
    }
}

bool LookupLimiter::allow(const std::string &client)
{
    const auto now = clock_();
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = buckets_.find(client);
    if (it == buckets_.end()) {
        if (buckets_.size() >= kMaxClients) {
            dropFullBuckets(now);
            // Every client is busy: the newcomer is not counted rather than anyone forgotten.
            if (buckets_.size() >= kMaxClients)
                return true;
        }
        it = buckets_.emplace(client, Bucket{burst_, now}).first;
    }
    refill(it->second, now);
    if (it->second.tokens < 1.0)
        return false;
    it->second.tokens -= 1.0;
    return true;
}

RefusalLog::RefusalLog(std::chrono::seconds interval, Clock clock, Sink sink)
    : interval_(interval), clock_(std::move(clock)), sink_(std::move(sink))
{
    if (!sink_)
        sink_ = logProblem;
}

void RefusalLog::refused(const std::string &what, const std::string &peer)
{
    const auto now = clock_();
    std::string line;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = classes_.find(what);
        if (found != classes_.end() && now - found->second.logged < interval_) {
            ++found->second.unlogged;
            return;
        }
        Class &c = classes_[what];
        line = "refused a request (" + what + ")" + (peer.empty() ? "" : " from " + peer);
        if (c.unlogged)
            line += "; " + std::to_string(c.unlogged) + " more of this kind since the last such line";
        c.logged = now;
        c.unlogged = 0;
    }
    sink_(line);
}

} // namespace lzservice

#include "HttpFront.h"

#include "FavouritesService.h"
#include "Pages.h"

#include <cmath>
#include <exception>

namespace lzservice {

namespace {

const char *const kStopping = "服务正在停止，请稍后再试。";

// Every reply's headers, the page's own besides.
HttpResponse toResponse(const Reply &reply)
{
    HttpResponse response;
    response.status = reply.status;
    response.body = reply.body;
    auto &h = response.headers;
    h.emplace_back("Content-Type", "text/html; charset=utf-8");
    h.emplace_back("X-Content-Type-Options", "nosniff");
    // The lookup page's own address carries the password: it is never sent on as a referrer.
    h.emplace_back("Referrer-Policy", "no-referrer");
    h.emplace_back("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' http: https:; "
                   "base-uri 'none'; frame-ancestors 'self'");
    // A page with favourites or a password's answer is kept by no cache, the browser's disk cache included.
    h.emplace_back("Cache-Control", reply.privateData ? "no-store" : "no-cache");
    if (!reply.location.empty())
        h.emplace_back("Location", reply.location);
    if (!reply.allow.empty())
        h.emplace_back("Allow", reply.allow);
    return response;
}

HttpResponse errorResponse(int status, const std::string &message)
{
    Reply reply;
    reply.status = status;
    reply.body = errorPage(status, message);
    return toResponse(reply);
}

} // namespace

HttpServerSettings serverSettings(const ServerOptions &options)
{
    HttpServerSettings settings;
    settings.host = options.host;
    settings.port = options.port;
    settings.threads = options.threads;
    settings.workers = options.workers;
    settings.maxConnections = options.maxConnections;
    settings.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    settings.idleTimeout = std::chrono::seconds(options.connectionTimeoutSeconds);
    settings.requestTimeout = std::chrono::seconds(options.requestTimeoutSeconds);
    return settings;
}

HttpFront::HttpFront(FavouritesService &service, const ServerOptions &options)
    : service_(service),
      options_(options),
      limiter_(options.lookupRate, options.lookupBurst),
      server_(*this, serverSettings(options))
{
    answeredHosts_.push_back(options.host);
    answeredHosts_.insert(answeredHosts_.end(), options.hostNames.begin(), options.hostNames.end());
}

HttpFront::~HttpFront()
{
    stop();
}

bool HttpFront::start(std::string &error)
{
    return server_.start(error);
}

void HttpFront::stop()
{
    server_.stop();
}

bool HttpFront::answer(const HttpRequest &request, HttpResponse &now, WorkerPool::Queue &lane)
{
    const RequestHead &head = request.head;
    const std::string &target = head.target;
    const auto refuse = [&](int status, const std::string &message, const char *what) {
        refused(what, request.peer);
        now = errorResponse(status, message);
        return true;
    };
    lane = WorkerPool::Lookups;
    // Load balancers probe this under whatever name they know us by.
    if (target == "/healthz")
        return false;

    const std::string host = head.header("Host");
    if (!isAnsweredHost(host, answeredHosts_))
        return refuse(421, "这个服务不为这个主机名提供网页。", "foreign Host");

    const PageKind kind = pageKind(target);
    if (kind == PageKind::Filing) {
        lane = WorkerPool::Filings;
        bool hasOrigin = false;
        const std::string origin = head.header("Origin", &hasOrigin);
        // Another site's page may make the user's browser send a filing; only the service's
        // own pages and programs that are no browser (our import) may file.
        if (isCrossSiteRequest(head.header("Sec-Fetch-Site"), origin, host, hasOrigin))
            return refuse(403, "不接受来自其他网站的收藏请求。", "cross-site filing");
    } else if (kind == PageKind::Lookup) {
        const std::string client = clientAddress(request.peer, head.header("X-Forwarded-For"), options_.trustedProxies);
        if (!limiter_.allow(client)) {
            refuse(429, "查询太频繁，请稍后再试。", "lookup rate");
            now.headers.emplace_back("Retry-After",
                                     std::to_string(static_cast<long>(std::ceil(1.0 / options_.lookupRate))));
            return true;
        }
    }
    return false;
}

HttpResponse HttpFront::serve(const HttpRequest &request)
{
    const std::string &target = request.head.target;
    try {
        return toResponse(target == "/healthz" ? service_.health() : service_.handle(request.head.method, target));
    } catch (const std::exception &e) {
        // The operator reads why on standard error, the user a page that asks to try again.
        logProblem(std::string("a request failed: ") + e.what());
        return errorResponse(500, "服务暂时无法处理这个请求，请稍后再试。");
    }
}

HttpResponse HttpFront::stopping()
{
    return errorResponse(503, kStopping);
}

HttpResponse HttpFront::refusal(int status, const std::string &message)
{
    return errorResponse(status, message);
}

void HttpFront::refused(const std::string &what, const std::string &peer)
{
    log_.refused(what, peer);
}

} // namespace lzservice

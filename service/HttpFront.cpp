#include "HttpFront.h"

#include "FavouritesService.h"
#include "Pages.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace lzservice {

namespace {

const char *const kHtml = "text/html; charset=utf-8";

std::string headerValue(MHD_Connection *connection, const char *name, bool *present = nullptr)
{
    const char *value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    if (present)
        *present = value != nullptr;
    return value ? value : "";
}

MHD_Result addHeaderBytes(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    auto *total = static_cast<std::size_t *>(cls);
    *total += std::strlen(key) + (value ? std::strlen(value) : 0) + 4; // ": " and CRLF
    return MHD_YES;
}

std::string peerAddress(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr *addr = info->client_addr;
    if (addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(addr)->sin_addr, text, sizeof text);
    else if (addr->sa_family == AF_INET6) {
        const in6_addr &v6 = reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_addr;
        // Bound to "::", IPv4 clients come as ::ffff:a.b.c.d; they are named as IPv4
        // everywhere else (--trusted-proxy, the lookup counters).
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

} // namespace

struct HttpFront::Answer {
    Reply reply;
    std::string retryAfter;
    // The request passed every guard; the reply is the service's, made off the event loop.
    bool forService = false;
};

namespace {

// What one request brings besides what libmicrohttpd parses: the raw target (the query
// exactly as sent, which the pages decode themselves), and the reply made for it by a
// worker while its connection was suspended.
struct RequestContext {
    enum State { Reading, Working, Ready, Answered };
    std::string target;
    bool seen = false; // the access handler has been called for it
    std::atomic<State> state{Reading};
    HttpFront::Answer prepared;
};

const char *const kStopping = "服务正在停止，请稍后再试。";

// A request the service could not answer: the operator reads why on standard error,
// the user a page that asks to try again.
Reply failedRequest(const std::exception &e)
{
    logProblem(std::string("a request failed: ") + e.what());
    Reply reply;
    reply.status = 500;
    reply.body = errorPage(500, "服务暂时无法处理这个请求，请稍后再试。");
    return reply;
}

} // namespace

// The C callbacks of libmicrohttpd, each forwarding to the front.
struct FrontCallbacks {
    // Called with the request line's target before libmicrohttpd splits and decodes it.
    static void *onUri(void *, const char *uri, MHD_Connection *)
    {
        auto *context = new (std::nothrow) RequestContext;
        if (context)
            context->target = uri ? uri : "";
        return context;
    }

    static void onCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
    {
        delete static_cast<RequestContext *>(*context);
        *context = nullptr;
        static_cast<HttpFront *>(cls)->deadlines_.replied(connection);
    }

    static void onConnection(void *cls, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode code)
    {
        auto *front = static_cast<HttpFront *>(cls);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            front->deadlines_.closed(connection);
            return;
        }
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (!info)
            return;
        // A reply must not wait for the client's delayed ACK of an earlier segment.
        const int on = 1;
        setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        front->deadlines_.opened(connection, info->connect_fd);
    }

    static MHD_Result onRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                                const char *, const char *, std::size_t *uploadDataSize, void **context)
    {
        auto *front = static_cast<HttpFront *>(cls);
        auto *request = static_cast<RequestContext *>(*context);
        if (!request)
            return MHD_NO; // no memory for the request: close the connection
        if (request->target.empty())
            request->target = url ? url : "/";
        if (!request->seen) {
            request->seen = true;
            front->deadlines_.requestRead(connection);
            // A body is refused before a byte of it is read; the connection then closes.
            if (announcesBody(connection)) {
                HttpFront::Answer answer;
                answer.reply.status = 413;
                answer.reply.body = errorPage(413, "这个服务的网页不接受请求正文。");
                request->state = RequestContext::Answered;
                return queue(connection, answer);
            }
            // Answered on the next call, once the request is complete: a reply queued
            // before that makes libmicrohttpd close the connection after it.
            return MHD_YES;
        }
        if (*uploadDataSize > 0) {
            *uploadDataSize = 0;
            return MHD_YES;
        }
        switch (request->state.load()) {
        case RequestContext::Reading:
            break;
        case RequestContext::Ready:
            // Resumed after the worker: the reply it made goes out now.
            request->state = RequestContext::Answered;
            return queue(connection, request->prepared);
        case RequestContext::Working:
        case RequestContext::Answered:
            return MHD_YES;
        }
        request->state = RequestContext::Answered;
        HttpFront::Answer answer;
        try {
            answer = front->answer(connection, request->target);
        } catch (const std::exception &e) {
            answer.reply = failedRequest(e);
        }
        if (!answer.forService)
            return queue(connection, answer);
        // The database may make the reply wait (a filing waits for its commit): the
        // connection is suspended meanwhile and the event loop serves the others.
        const std::string methodText = method ? method : "";
        const WorkerPool::Queue lane =
            pageKind(request->target) == PageKind::Filing ? WorkerPool::Filings : WorkerPool::Lookups;
        request->state = RequestContext::Working;
        const bool queued = front->workers_.submit(
            lane,
            [front, connection, request, methodText](bool abandoned) {
                if (abandoned) {
                    request->prepared.reply.status = 503;
                    request->prepared.reply.body = errorPage(503, kStopping);
                } else {
                    request->prepared = front->serve(methodText, request->target);
                }
                request->state = RequestContext::Ready;
                // From here on the connection is libmicrohttpd's again: it may close and
                // free the request before this returns, so nothing of it is touched after.
                MHD_resume_connection(connection);
            },
            [connection] { MHD_suspend_connection(connection); });
        if (queued)
            return MHD_YES;
        // The front is stopping and takes no more work: this one is told so, as the
        // queued ones are, rather than waiting for the database on the event loop.
        request->state = RequestContext::Answered;
        HttpFront::Answer stopping;
        stopping.reply.status = 503;
        stopping.reply.body = errorPage(503, kStopping);
        return queue(connection, stopping);
    }

    static bool announcesBody(MHD_Connection *connection)
    {
        bool chunked = false;
        headerValue(connection, "Transfer-Encoding", &chunked);
        const std::string length = headerValue(connection, "Content-Length");
        return chunked
            || (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > RequestLimits::bodyBytes);
    }

    static MHD_Result queue(MHD_Connection *connection, const HttpFront::Answer &answer)
    {
        const Reply &reply = answer.reply;
        MHD_Response *response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char *>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, "Content-Type", kHtml);
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        // The lookup page's own address carries the password: it is never sent on as a referrer.
        MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
        MHD_add_response_header(response, "Content-Security-Policy",
                                "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' http: https:; "
                                "base-uri 'none'; frame-ancestors 'self'");
        MHD_add_response_header(response, "Cache-Control", reply.privateData ? "no-store" : "no-cache");
        if (!reply.location.empty())
            MHD_add_response_header(response, "Location", reply.location.c_str());
        if (!reply.allow.empty())
            MHD_add_response_header(response, "Allow", reply.allow.c_str());
        if (!answer.retryAfter.empty())
            MHD_add_response_header(response, "Retry-After", answer.retryAfter.c_str());
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        return queued;
    }
};

HttpFront::HttpFront(FavouritesService &service, const ServerOptions &options)
    : service_(service),
      options_(options),
      limiter_(options.lookupRate, options.lookupBurst),
      deadlines_(std::chrono::seconds(options.requestTimeoutSeconds)),
      workers_(options.workers)
{
    answeredHosts_.push_back(options.host);
    answeredHosts_.insert(answeredHosts_.end(), options.hostNames.begin(), options.hostNames.end());
}

HttpFront::~HttpFront()
{
    stop();
}

HttpFront::Answer HttpFront::answer(MHD_Connection *connection, const std::string &target)
{
    Answer answer;
    Reply &reply = answer.reply;
    const auto refuse = [&reply](int status, const std::string &message) {
        reply.status = status;
        reply.body = errorPage(status, message);
    };

    std::size_t headerBytes = 0;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, addHeaderBytes, &headerBytes);
    if (headerBytes > RequestLimits::headerBytes) {
        refuse(431, "请求头太大（最多 " + std::to_string(RequestLimits::headerBytes) + " 字节）。");
        return answer;
    }
    // Load balancers probe this under whatever name they know us by.
    if (target == "/healthz") {
        answer.forService = true;
        return answer;
    }

    const std::string host = headerValue(connection, "Host");
    if (!isAnsweredHost(host, answeredHosts_)) {
        refuse(421, "这个服务不为这个主机名提供网页。");
        return answer;
    }

    const PageKind kind = pageKind(target);
    if (kind == PageKind::Filing) {
        bool hasOrigin = false;
        const std::string origin = headerValue(connection, "Origin", &hasOrigin);
        // Another site's page may make the user's browser send a filing; only the service's
        // own pages and programs that are no browser (our import) may file.
        if (isCrossSiteRequest(headerValue(connection, "Sec-Fetch-Site"), origin, host, hasOrigin)) {
            refuse(403, "不接受来自其他网站的收藏请求。");
            return answer;
        }
    } else if (kind == PageKind::Lookup) {
        const std::string client = clientAddress(peerAddress(connection),
                                                 headerValue(connection, "X-Forwarded-For"),
                                                 options_.trustedProxies);
        if (!limiter_.allow(client)) {
            refuse(429, "查询太频繁，请稍后再试。");
            answer.retryAfter = std::to_string(static_cast<long>(std::ceil(1.0 / options_.lookupRate)));
            return answer;
        }
    }
    answer.forService = true;
    return answer;
}

HttpFront::Answer HttpFront::serve(const std::string &method, const std::string &target)
{
    Answer answer;
    try {
        answer.reply = target == "/healthz" ? service_.health() : service_.handle(method, target);
    } catch (const std::exception &e) {
        answer.reply = failedRequest(e);
    }
    return answer;
}

bool HttpFront::start(std::string &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(options_.port);
    const int rc = getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0 || !found) {
        error = "cannot resolve " + options_.host + ": " + gai_strerror(rc);
        return false;
    }
    // Requests wait for the database suspended, off the event loop.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    // Bound to "::", IPv4 clients are answered as well.
    if (found->ai_family == AF_INET6)
        flags |= MHD_USE_DUAL_STACK;
    const unsigned threads = std::max(1u, options_.threads);
    const unsigned connections = std::max(options_.maxConnections, threads);

    workers_.start();
    errno = 0;
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr,
        &FrontCallbacks::onRequest, this,
        MHD_OPTION_SOCK_ADDR, found->ai_addr,
        MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
        MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_LIMIT, connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, options_.maxConnectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.connectionTimeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(RequestLimits::connectionMemory),
        MHD_OPTION_URI_LOG_CALLBACK, &FrontCallbacks::onUri, this,
        MHD_OPTION_NOTIFY_COMPLETED, &FrontCallbacks::onCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &FrontCallbacks::onConnection, this,
        MHD_OPTION_END);
    const int why = errno;
    freeaddrinfo(found);
    if (!daemon_) {
        workers_.stop();
        error = "cannot listen on " + options_.host + ":" + port + (why ? std::string(": ") + std::strerror(why) : "");
        return false;
    }
    deadlines_.start();
    const MHD_DaemonInfo *info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options_.port;
    return true;
}

void HttpFront::stop()
{
    deadlines_.stop();
    // Every suspended connection is resumed before the server stops: queued work is
    // answered "stopping", running work ends, and later requests are answered in place.
    workers_.stop();
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

} // namespace lzservice

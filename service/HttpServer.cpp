/*
 * Runs an HTTP/1.1 server on several event-loop threads. Each loop has its own listening socket on
 * the same port, its own epoll set and a share of the connection limit. A loop reads a request
 * head and asks the handler whether it answers at once; if not, it hands a Job to the worker pool,
 * whose complete call queues the job and wakes the loop through an eventfd so the loop writes the
 * reply. A Connection moves Reading, Working, Writing, then back to Reading or, when closing,
 * Draining. The only state the loops share is the per-address counts, kept under a mutex.
 */
#include "HttpServer.h"

#include "ServerOptions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>

namespace lzservice {

namespace {

using Clock = std::chrono::steady_clock;

// epoll keys besides the connections' own ids.
constexpr std::uint64_t kListenKey = 0;
// Connection ids start at 2 (nextId_), so no connection's key collides with the listening socket's
// 0 or the eventfd's 1.
constexpr std::uint64_t kWakeKey = 1;

// How long a closed connection's socket keeps reading what the client still sends, so
// that the client reads the reply instead of a reset.
constexpr auto kDrainTime = std::chrono::seconds(1);
// A draining connection is closed early once the client has sent more than these 64 KiB after the
// reply.
constexpr std::size_t kDrainBytes = 64 * 1024;
// How often the time-outs are checked.
constexpr auto kSweepInterval = std::chrono::milliseconds(200);

// A status that is not listed gets the phrase Unknown; its number is still sent.
const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

// gmtime_r keeps the formatting thread-safe; the time is given in GMT, as HTTP's Date header uses
// it.
std::string httpDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// An address family other than IPv4 or IPv6 gives an empty text, since the buffer starts zeroed.
std::string peerText(const sockaddr_storage &addr)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(addr).sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        const in6_addr &v6 = reinterpret_cast<const sockaddr_in6 &>(addr).sin6_addr;
        // Bound to "::", IPv4 clients come as ::ffff:a.b.c.d; they are named as IPv4
        // everywhere else (--trusted-proxy, the lookup counters, the per-address limit).
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            inet_ntop(AF_INET, v6.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

// Owned by its loop's connections_ map. idle_ points at it directly, while a Job names it only by
// id, so a connection closed meanwhile is simply not found again.
struct Connection {
    enum State { Reading, Working, Writing, Draining };
    int fd = -1;
    std::uint64_t id = 0;
    std::string peer;
    bool regular = true;       // counts against the loop's share (not a 503 on its way out)
    bool addressCounted = false;
    State state = Reading;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    std::size_t drained = 0;
    bool closeAfter = false;
    bool peerClosed = false;
    bool headOnly = false;
    std::uint32_t events = 0;
    Clock::time_point activity;     // last byte moved
    Clock::time_point requestSince; // opened, or last reply sent
    // idleAt is valid only while idle is true; it lets the connection leave idle_ in constant
    // time.
    bool idle = false;
    std::list<Connection *>::iterator idleAt;
};

} // namespace

// Shared between the loop and a worker. It names its connection by id rather than by pointer,
// because the connection may be closed before the worker ends.
struct HttpServer::Job {
    Loop *loop;
    std::uint64_t id;
    HttpRequest request;
    HttpResponse response;
};

class HttpServer::Loop {
public:
    // A share of 0 is raised to 1, so a loop can always hold one connection.
    Loop(HttpServer &server, unsigned share) : server_(server), share_(std::max(1u, share)) {}
    ~Loop()
    {
        // Closes what the loop still owns, including the descriptors of an open that failed
        // partway.
        for (auto &[id, connection] : connections_)
            ::close(connection->fd);
        for (const int fd : {listen_, epoll_, wake_, reserve_})
            if (fd >= 0)
                ::close(fd);
    }

    bool open(const addrinfo &address, int &port, std::string &error)
    {
        listen_ = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listen_ < 0)
            return fail(error, "socket");
        const int on = 1;
        const int off = 0;
        // SO_REUSEADDR lets a restarted server bind while old connections linger in TIME_WAIT.
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // One listening socket a loop: the kernel spreads new connections over them.
        setsockopt(listen_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        if (address.ai_family == AF_INET6)
            setsockopt(listen_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off); // IPv4 clients too
        sockaddr_storage bound{};
        std::memcpy(&bound, address.ai_addr, address.ai_addrlen);
        // The port is written into the resolved address. With 0 the kernel picks one, which
        // getsockname reads back below and which goes out through port, so the next loop binds the
        // same one.
        if (bound.ss_family == AF_INET)
            reinterpret_cast<sockaddr_in &>(bound).sin_port = htons(static_cast<uint16_t>(port));
        else
            reinterpret_cast<sockaddr_in6 &>(bound).sin6_port = htons(static_cast<uint16_t>(port));
        if (::bind(listen_, reinterpret_cast<sockaddr *>(&bound), address.ai_addrlen) != 0)
            return fail(error, "bind");
        if (::listen(listen_, 1024) != 0)
            return fail(error, "listen");
        socklen_t length = sizeof bound;
        getsockname(listen_, reinterpret_cast<sockaddr *>(&bound), &length);
        port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in &>(bound).sin_port
                                                : reinterpret_cast<sockaddr_in6 &>(bound).sin6_port);
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // Kept for the moment the process runs out of file descriptors: closed, it lets
        // one connection be accepted and closed rather than left waiting in the queue.
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // The reserve descriptor may fail to open without failing the loop; acceptAll then gives
        // up on EMFILE.
        if (epoll_ < 0 || wake_ < 0)
            return fail(error, "epoll");
        watch(listen_, kListenKey, EPOLLIN, EPOLL_CTL_ADD);
        watch(wake_, kWakeKey, EPOLLIN, EPOLL_CTL_ADD);
        return true;
    }

    void start() { thread_ = std::thread(&Loop::run, this); }

    // Stops accepting new connections.
    void stopAccepting()
    {
        // The loop thread reads the flag; wake makes it look at once rather than after its 100 ms
        // wait.
        stopAccepting_ = true;
        wake();
    }
    // Sends the replies still due, closes everything and ends the thread.
    void finish()
    {
        finishing_ = true;
        wake();
        if (thread_.joinable())
            thread_.join();
    }

    // From a worker: the reply to a job is ready.
    void complete(std::shared_ptr<Job> job)
    {
        {
            // Called on a worker thread, so done_ is guarded; the eventfd write makes the loop's
            // epoll_wait return and take the job.
            std::lock_guard<std::mutex> lock(doneMutex_);
            done_.push_back(std::move(job));
        }
        wake();
    }

private:
    bool fail(std::string &error, const char *what)
    {
        error = std::string(what) + ": " + std::strerror(errno);
        return false;
    }

    void wake()
    {
        const std::uint64_t one = 1;
        // Each write adds 1 to the eventfd's counter, and one read by the loop clears any number
        // of wakes.
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }

    void watch(int fd, std::uint64_t key, std::uint32_t events, int op)
    {
        epoll_event event{};
        event.events = events;
        event.data.u64 = key;
        epoll_ctl(epoll_, op, fd, &event);
    }

    void setEvents(Connection &c, std::uint32_t events)
    {
        // Skips the epoll_ctl system call when the events are unchanged.
        if (c.events == events)
            return;
        c.events = events;
        watch(c.fd, c.id, events, EPOLL_CTL_MOD);
    }

    // True at three quarters of the share or more: with a share of 100, from 75 regular
    // connections on. While it holds, sweep gives connections with nothing buffered the shorter
    // pressure idle time-out.
    bool pressure() const { return regular_ * 4 >= share_ * 3; }

    void run()
    {
        epoll_event events[256];
        Clock::time_point lastSweep = Clock::now();
        Clock::time_point finishBy{};
        bool acceptingClosed = false;
        for (;;) {
            if (stopAccepting_ && !acceptingClosed) {
                epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
                acceptingClosed = true;
            }
            if (finishing_) {
                // The deadline is set once, two seconds after the first pass that sees finishing_;
                // replies not sent by then are cut off when the loop breaks.
                if (finishBy == Clock::time_point{})
                    finishBy = Clock::now() + std::chrono::seconds(2);
                // Completions are taken before the closing, so a reply that is ready still goes
                // out.
                takeCompletions();
                closeUnlessReplying();
                if (connections_.empty() || Clock::now() > finishBy)
                    break;
            }
            // The 100 ms time-out means the flags and the sweep are checked even when no events
            // arrive.
            const int n = epoll_wait(epoll_, events, 256, 100);
            for (int i = 0; i < n; ++i) {
                const std::uint64_t key = events[i].data.u64;
                if (key == kListenKey) {
                    if (!acceptingClosed)
                        acceptAll();
                } else if (key == kWakeKey) {
                    std::uint64_t count;
                    [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
                    takeCompletions();
                } else {
                    const auto it = connections_.find(key);
                    if (it != connections_.end())
                        onEvent(*it->second, events[i].events);
                }
            }
            const Clock::time_point now = Clock::now();
            if (now - lastSweep >= kSweepInterval) {
                lastSweep = now;
                sweep(now);
            }
        }
        // The ids are gathered first, because close erases from connections_.
        std::vector<std::uint64_t> ids;
        for (auto &[id, connection] : connections_)
            ids.push_back(id);
        for (const std::uint64_t id : ids)
            close(*connections_[id]);
    }

    void acceptAll()
    {
        // At most 64 accepts per wake, so other events are served between bursts; the
        // level-triggered listening socket is reported again while connections wait.
        for (int round = 0; round < 64; ++round) {
            sockaddr_storage addr{};
            socklen_t length = sizeof addr;
            const int fd = accept4(listen_, reinterpret_cast<sockaddr *>(&addr), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors, the reserve is closed to free one, the waiting connection is
                // accepted and closed at once, and the reserve is opened again. Otherwise that
                // connection would stay queued and keep waking the loop.
                if ((errno == EMFILE || errno == ENFILE) && reserve_ >= 0) {
                    ::close(reserve_);
                    const int dropped = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (dropped >= 0)
                        ::close(dropped);
                    reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    server_.handler_.refused("out of file descriptors", "");
                    continue;
                }
                // EAGAIN, an empty queue, ends the round, as does any other error.
                return;
            }
            const int on = 1;
            // A reply must not wait for the client's delayed ACK of an earlier segment.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            admit(fd, peerText(addr));
        }
    }

    void admit(int fd, std::string peer)
    {
        // Near the limit the connections waiting idle make room, the oldest first; one
        // whose request has arrived unread is not idle.
        while (regular_ >= share_ && !idle_.empty()) {
            Connection &oldest = *idle_.front();
            int pending = 0;
            // FIONREAD shows bytes waiting in the socket. Such a connection only leaves idle_ and
            // still counts, and the loop goes on to the next oldest.
            if (ioctl(oldest.fd, FIONREAD, &pending) == 0 && pending > 0)
                becomeBusy(oldest);
            else
                close(oldest);
        }
        auto owned = std::make_unique<Connection>();
        Connection &c = *owned;
        c.fd = fd;
        c.id = nextId_++;
        c.peer = std::move(peer);
        c.activity = c.requestSince = Clock::now();
        std::string refusal;
        // The loop's share is checked before the address, so admitAddress, which counts, runs only
        // for a connection that will be regular.
        if (regular_ >= share_) {
            refusal = "connection limit";
        } else if (!server_.admitAddress(c.peer)) {
            refusal = "connection limit of one address";
        } else {
            c.addressCounted = true;
        }
        // Beyond the limit a connection is told so; beyond that again, with the table
        // full of 503s on their way out, it is closed at once.
        if (!refusal.empty() && overflow_ >= share_ / 8 + 16) {
            server_.handler_.refused(refusal, c.peer);
            ::close(fd);
            return;
        }
        // The counter raised here must be the one close lowers, which regular decides.
        c.regular = refusal.empty();
        (c.regular ? regular_ : overflow_) += 1;
        c.events = EPOLLIN | EPOLLRDHUP;
        watch(fd, c.id, c.events, EPOLL_CTL_ADD);
        connections_.emplace(c.id, std::move(owned));
        if (!refusal.empty()) {
            server_.handler_.refused(refusal, c.peer);
            HttpResponse busy = server_.handler_.refusal(503, "服务器连接已满，请稍后再试。");
            busy.headers.emplace_back("Retry-After", "1");
            busy.close = true;
            // drive writes the 503 at once; the connection never enters idle_.
            respond(c, std::move(busy));
            drive(c);
            return;
        }
        // A new regular connection is idle until bytes arrive, so it can be evicted to make room.
        becomeIdle(c);
    }

    void becomeIdle(Connection &c)
    {
        if (c.idle)
            return;
        c.idle = true;
        // The iterator is kept so that becomeBusy removes the entry without searching.
        c.idleAt = idle_.insert(idle_.end(), &c);
    }
    void becomeBusy(Connection &c)
    {
        if (!c.idle)
            return;
        c.idle = false;
        idle_.erase(c.idleAt);
    }

    void close(Connection &c)
    {
        // Leaving idle_ first keeps the list free of a pointer to the freed connection; after
        // close the caller must not touch c.
        becomeBusy(c);
        epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
        // Only a connection that admitAddress counted is released, so the per-address counts stay
        // even.
        if (c.addressCounted)
            server_.releaseAddress(c.peer);
        (c.regular ? regular_ : overflow_) -= 1;
        connections_.erase(c.id); // frees c
    }

    void onEvent(Connection &c, std::uint32_t events)
    {
        // Errors and hang-ups close the connection at once, even when a reply is pending.
        if (events & (EPOLLERR | EPOLLHUP)) {
            close(c);
            return;
        }
        if ((events & (EPOLLIN | EPOLLRDHUP)) && !readFrom(c))
            return;
        drive(c);
    }

    // Reads what the socket holds; false when the connection was closed.
    bool readFrom(Connection &c)
    {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.activity = Clock::now();
                if (c.state == Connection::Draining) {
                    c.drained += static_cast<std::size_t>(n);
                    // Draining discards the input but counts it; past 64 KiB the connection is
                    // closed rather than waited on.
                    if (c.drained > kDrainBytes) {
                        close(c);
                        return false;
                    }
                    continue;
                }
                c.in.append(buffer, static_cast<std::size_t>(n));
                // What follows a request unread waits until its reply is sent.
                if (c.in.size() >= RequestLimits::connectionMemory)
                    break;
                // A read shorter than the 16 KiB buffer is taken to mean the socket is empty for
                // now, which saves one recv that would only give EAGAIN.
                if (static_cast<std::size_t>(n) < sizeof buffer)
                    break;
                continue;
            }
            if (n == 0) {
                // End of stream while draining, or with nothing buffered, closes; with a request
                // buffered, the reply is still owed.
                if (c.state == Connection::Draining || (c.state == Connection::Reading && c.in.empty())) {
                    close(c);
                    return false;
                }
                // A client that has sent its request and shut its side still gets the reply.
                c.peerClosed = true;
                break;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            // Any other recv error closes the connection.
            close(c);
            return false;
        }
        return true;
    }

    // Moves the connection on as far as it can go without waiting.
    void drive(Connection &c)
    {
        // Each pass either changes state and goes round again or stops where it must wait, so
        // after one reply is sent the next buffered request is taken at once.
        for (;;) {
            switch (c.state) {
            case Connection::Writing:
                if (!writeOut(c))
                    return;
                break;
            case Connection::Reading:
                if (!readRequest(c))
                    return;
                break;
            case Connection::Working:
                // Nothing is read while a worker holds the request, so a following request waits
                // in the socket until the reply comes.
                setEvents(c, 0);
                return;
            case Connection::Draining:
                // A draining connection only waits for input to discard, or for its end.
                setEvents(c, EPOLLIN | EPOLLRDHUP);
                return;
            }
        }
    }

    // Takes the next request from the buffer; false when nothing more can happen now.
    bool readRequest(Connection &c)
    {
        // With nothing buffered, the connection closes if the client has shut its side, and
        // otherwise waits idle for the next request.
        if (c.in.empty()) {
            if (c.peerClosed) {
                close(c);
                return false;
            }
            becomeIdle(c);
            setEvents(c, c.in.size() >= RequestLimits::connectionMemory ? 0 : EPOLLIN | EPOLLRDHUP);
            return false;
        }
        becomeBusy(c);
        HeadReading reading = readRequestHead(c.in);
        HttpHandler &handler = server_.handler_;
        // An incomplete head waits for more bytes, unless the client has shut its side and no more
        // can come.
        if (reading.state == HeadReading::Incomplete) {
            if (c.peerClosed) {
                close(c);
                return false;
            }
            setEvents(c, EPOLLIN | EPOLLRDHUP);
            return false;
        }
        if (reading.state == HeadReading::Refused) {
            // What follows a malformed head cannot be told apart from a request: the
            // connection ends after the one reply.
            handler.refused(reading.refusal, c.peer);
            HttpResponse response = handler.refusal(reading.status, reading.message);
            response.close = true;
            c.in.clear();
            respond(c, std::move(response));
            return true;
        }
        // Only the consumed head leaves the buffer; bytes after it stay for the next request.
        c.in.erase(0, reading.consumed);
        HttpRequest request{std::move(reading.head), c.peer};
        c.headOnly = request.head.method == "HEAD";
        // The connection closes after this reply when the request asks for it, the client has shut
        // its side or the server is stopping.
        c.closeAfter = !request.head.keepAlive() || c.peerClosed || finishing_;
        std::string refusal;
        std::string message;
        // A nonzero status refuses the target without a worker; the connection stays open unless
        // closeAfter is already set.
        if (const int status = checkQueryLimits(request.head.target, refusal, message)) {
            handler.refused(refusal, c.peer);
            respond(c, handler.refusal(status, message));
            return true;
        }
        HttpResponse now;
        WorkerPool::Queue lane = WorkerPool::Lookups;
        // The handler may answer at once with a refusal, and it chooses the worker lane; Lookups
        // is the default.
        if (handler.answer(request, now, lane)) {
            respond(c, std::move(now));
            return true;
        }
        auto job = std::make_shared<Job>();
        job->loop = this;
        job->id = c.id;
        job->request = std::move(request);
        c.state = Connection::Working;
        // The lambda keeps the job alive through its shared_ptr; abandoned work still gets the
        // handler's stopping page, so the connection does not stay Working.
        const bool queued = server_.workers_.submit(
            lane,
            [job, &handler](bool abandoned) {
                if (abandoned) {
                    job->response = handler.stopping();
                } else {
                    try {
                        // Any exception from serve becomes a 500 page, so complete is still
                        // called.
                        job->response = handler.serve(job->request);
                    } catch (...) {
                        job->response = handler.refusal(500, "服务暂时无法处理这个请求，请稍后再试。");
                    }
                }
                job->loop->complete(job);
            },
            nullptr);
        // When the pool refuses the job, the stopping page is sent at once.
        if (!queued)
            respond(c, handler.stopping());
        return true;
    }

    void respond(Connection &c, HttpResponse response)
    {
        // Once closeAfter is set, no later reply on this connection clears it.
        c.closeAfter = c.closeAfter || response.close || finishing_;
        std::string &out = c.out;
        out.clear();
        out.reserve(256 + response.body.size());
        out += "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
        out += "Date: " + httpDate() + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        // Content-Length is the body's size even for HEAD, where the body is left out, so HEAD
        // reports the length GET would send.
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        if (c.closeAfter)
            out += "Connection: close\r\n";
        out += "\r\n";
        if (!c.headOnly)
            out += response.body;
        c.sent = 0;
        c.state = Connection::Writing;
    }

    // Sends the reply; true once it is all sent and the connection goes on.
    bool writeOut(Connection &c)
    {
        while (c.sent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n > 0) {
                c.sent += static_cast<std::size_t>(n);
                c.activity = Clock::now();
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Only EPOLLOUT is watched while a reply is stuck, so no further request is read
                // until it is sent.
                setEvents(c, EPOLLOUT);
                return false;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                close(c);
                return false;
            }
        }
        c.out.clear();
        // shrink_to_fit gives back a large reply's buffer before the connection waits for its next
        // request.
        c.out.shrink_to_fit();
        c.headOnly = false;
        if (c.closeAfter) {
            // The client reads the reply before it learns of the close.
            ::shutdown(c.fd, SHUT_WR);
            c.state = Connection::Draining;
            c.in.clear();
            // activity restarts here, so the one-second drain counts from the shutdown.
            c.activity = Clock::now();
            return true;
        }
        c.state = Connection::Reading;
        // The request deadline restarts after each reply, so each request on a kept-alive
        // connection gets a full requestTimeout.
        c.requestSince = Clock::now();
        return true;
    }

    void takeCompletions()
    {
        std::vector<std::shared_ptr<Job>> done;
        {
            std::lock_guard<std::mutex> lock(doneMutex_);
            // Swapping under the lock holds it only briefly; respond and drive run without it.
            done.swap(done_);
        }
        for (auto &job : done) {
            const auto it = connections_.find(job->id);
            if (it == connections_.end() || it->second->state != Connection::Working)
                continue; // the client left meanwhile
            Connection &c = *it->second;
            respond(c, std::move(job->response));
            drive(c);
        }
    }

    void closeUnlessReplying()
    {
        std::vector<Connection *> ending;
        // Connections that are reading or draining are closed; Working and Writing ones stay so
        // their replies can still go out before the deadline.
        for (auto &[id, connection] : connections_)
            if (connection->state == Connection::Reading || connection->state == Connection::Draining)
                ending.push_back(connection.get());
        for (Connection *c : ending)
            close(*c);
    }

    void sweep(Clock::time_point now)
    {
        const HttpServerSettings &settings = server_.settings_;
        // Pressure is judged once, before any expired connection is closed.
        const bool squeezed = pressure();
        std::vector<Connection *> expired;
        for (auto &[id, connection] : connections_) {
            Connection &c = *connection;
            bool late = false;
            switch (c.state) {
            case Connection::Reading:
                // The idle time-out restarts with every byte; the request's deadline does
                // not, so a client trickling bytes cannot keep its connection for ever.
                late = now - c.requestSince > settings.requestTimeout
                    || now - c.activity > (c.in.empty() && squeezed
                                               ? std::chrono::duration_cast<Clock::duration>(settings.pressureIdleTimeout)
                                               : std::chrono::duration_cast<Clock::duration>(settings.idleTimeout));
                break;
            case Connection::Writing:
                // A stuck write gets the idle time-out, counted from its last byte sent.
                late = now - c.activity > settings.idleTimeout;
                break;
            case Connection::Draining:
                late = now - c.activity > kDrainTime;
                break;
            // A connection waiting on a worker has no time-out here.
            case Connection::Working:
                break;
            }
            if (late)
                expired.push_back(&c);
        }
        // They are closed after the scan, because close erases from connections_.
        for (Connection *c : expired)
            close(*c);
    }

    HttpServer &server_;
    const unsigned share_;
    int listen_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    int reserve_ = -1;
    std::atomic<bool> stopAccepting_{false};
    std::atomic<bool> finishing_{false};
    std::thread thread_;
    std::uint64_t nextId_ = 2;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::list<Connection *> idle_; // connections waiting for a request, the longest waiting first
    // regular_ counts admitted connections against share_; overflow_ counts refused ones still
    // sending their 503.
    unsigned regular_ = 0;
    unsigned overflow_ = 0;
    std::mutex doneMutex_;
    std::vector<std::shared_ptr<Job>> done_;
};

HttpServer::HttpServer(HttpHandler &handler, const HttpServerSettings &settings)
    : handler_(handler), settings_(settings), workers_(settings.workers)
{
}

HttpServer::~HttpServer()
{
    // stop returns at once when no loops exist, so an explicit stop followed by the destructor
    // does no harm.
    stop();
}

bool HttpServer::start(std::string &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    // Only the first address that getaddrinfo returns is used, and every loop binds it.
    const int rc = getaddrinfo(settings_.host.c_str(), std::to_string(settings_.port).c_str(), &hints, &found);
    if (rc != 0 || !found) {
        error = "cannot resolve " + settings_.host + ": " + gai_strerror(rc);
        return false;
    }
    const unsigned threads = std::max(1u, settings_.threads);
    int port = settings_.port;
    for (unsigned i = 0; i < threads; ++i) {
        // maxConnections is spread over the loops, the first ones taking the remainder: 10 over 3
        // loops gives 4, 3 and 3.
        const unsigned share = settings_.maxConnections / threads + (i < settings_.maxConnections % threads ? 1 : 0);
        loops_.push_back(std::make_unique<Loop>(*this, share));
        std::string why;
        // open rewrites port with the bound one, so when settings_.port is 0 the later loops reuse
        // the first loop's pick through SO_REUSEPORT.
        if (!loops_.back()->open(*found, port, why)) {
            error = "cannot listen on " + settings_.host + ":" + std::to_string(settings_.port) + ": " + why;
            // Clearing destroys the loops opened so far and closes their sockets; no thread has
            // been started yet.
            loops_.clear();
            freeaddrinfo(found);
            return false;
        }
    }
    freeaddrinfo(found);
    port_ = port;
    // The workers start before the loops, so the first request can be submitted as soon as it
    // arrives.
    workers_.start();
    for (auto &loop : loops_)
        loop->start();
    return true;
}

void HttpServer::stop()
{
    if (loops_.empty())
        return;
    // Every loop stops accepting before the workers stop, so no new connection arrives while
    // queued work is answered.
    for (auto &loop : loops_)
        loop->stopAccepting();
    // Queued work is answered "stopping", running work ends; then the loops send what
    // is due and close.
    workers_.stop();
    for (auto &loop : loops_)
        loop->finish();
    loops_.clear();
}

bool HttpServer::admitAddress(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(addressesMutex_);
    // Every loop's thread uses this map, hence the mutex; operator[] starts an address not seen
    // before at zero.
    unsigned &count = addresses_[peer];
    if (count >= settings_.maxConnectionsPerAddress)
        return false;
    ++count;
    return true;
}

void HttpServer::releaseAddress(const std::string &peer)
{
    std::lock_guard<std::mutex> lock(addressesMutex_);
    const auto it = addresses_.find(peer);
    // An address's entry goes when its last connection closes, so the map holds only addresses
    // that are connected.
    if (it != addresses_.end() && --it->second == 0)
        addresses_.erase(it);
}

} // namespace lzservice

// A small HTTP/1.1 server on epoll: it reads request heads strictly (RequestSyntax),
// answers GET and HEAD without bodies, keeps connections open, and hands the work of a
// request to a worker pool so its event loops never wait for a database.
//
// Each event-loop thread has a listening socket of its own on the same port (the kernel
// spreads new connections over them) and its share of the connection limit. Near that
// share, connections waiting idle for a request are closed, oldest first, and the idle
// time-out shortens while the pressure lasts; a connection beyond it is accepted, told
// 503 with Retry-After and closed, never left in the kernel's queue.
#pragma once

#include "RequestSyntax.h"
#include "WorkerPool.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lzservice {

struct HttpRequest {
    RequestHead head;
    std::string peer; // the client's address, IPv4 written as such
};

struct HttpResponse {
    int status = 200;
    std::string body;
    // Besides Content-Length, Date and Connection, which the server writes.
    std::vector<std::pair<std::string, std::string>> headers;
    // Close the connection after this reply.
    bool close = false;
};

// What the server asks of the program serving it.
class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // On the event loop: answers at once (returns true with `now` set), or says which
    // worker queue serves the request (returns false with `lane` set).
    virtual bool answer(const HttpRequest &request, HttpResponse &now, WorkerPool::Queue &lane) = 0;
    // On a worker.
    virtual HttpResponse serve(const HttpRequest &request) = 0;
    // The reply when the server stops before a worker took the request.
    virtual HttpResponse stopping() = 0;
    // A reply the server itself makes (a refused request, a full server).
    virtual HttpResponse refusal(int status, const std::string &message) = 0;
    // A request was refused for `what` (a class of fault, from `peer`).
    virtual void refused(const std::string &what, const std::string &peer) = 0;
};

struct HttpServerSettings {
    std::string host = "127.0.0.1";
    int port = 0;
    unsigned threads = 2;
    unsigned workers = 2;
    unsigned maxConnections = 1000;
    unsigned maxConnectionsPerAddress = 32;
    std::chrono::seconds idleTimeout{10};
    // A request must arrive whole within this time of the connection's start or of the
    // previous reply.
    std::chrono::seconds requestTimeout{30};
    // The idle time-out while a loop's connections are near its share of the limit.
    std::chrono::milliseconds pressureIdleTimeout{1000};
};

class HttpServer {
public:
    HttpServer(HttpHandler &handler, const HttpServerSettings &settings);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    bool start(std::string &error);
    int port() const { return port_; }
    // Stops accepting, answers queued work "stopping", sends what is ready and closes
    // every connection.
    void stop();

    class Loop;
    struct Job;

private:
    friend class Loop;
    bool admitAddress(const std::string &peer);
    void releaseAddress(const std::string &peer);

    HttpHandler &handler_;
    HttpServerSettings settings_;
    WorkerPool workers_;
    std::vector<std::unique_ptr<Loop>> loops_;
    std::mutex addressesMutex_;
    std::unordered_map<std::string, unsigned> addresses_;
    int port_ = 0;
};

} // namespace lzservice

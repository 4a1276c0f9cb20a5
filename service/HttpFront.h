// The HTTP front of the favourites service: libmicrohttpd in epoll mode, a few event-loop
// threads, so a slow or greedy client holds at most a connection, never a worker. It
// guards every request (limits, host, cross-site filings, lookup rate) and hands the rest
// to FavouritesService; it knows nothing of the store.
#pragma once

#include "RequestDeadlines.h"
#include "RequestGuard.h"
#include "ServerOptions.h"
#include "WorkerPool.h"

#include <string>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace lzservice {

class FavouritesService;

class HttpFront {
public:
    struct Answer;
    HttpFront(FavouritesService &service, const ServerOptions &options);
    ~HttpFront();
    HttpFront(const HttpFront &) = delete;
    HttpFront &operator=(const HttpFront &) = delete;

    // Binds options.host:options.port and answers requests from then on. On failure
    // returns false with the reason in `error`.
    bool start(std::string &error);
    // The bound port (the one picked when options.port is 0).
    int port() const { return port_; }
    // Stops answering and closes every connection; waits for requests in progress.
    void stop();

private:
    friend struct FrontCallbacks;
    // The guards, on the event loop; an answer `forService` still needs serve().
    Answer answer(MHD_Connection *connection, const std::string &target);
    // The service's reply, on a worker.
    Answer serve(const std::string &method, const std::string &target);

    FavouritesService &service_;
    ServerOptions options_;
    std::vector<std::string> answeredHosts_;
    LookupLimiter limiter_;
    RequestDeadlines deadlines_;
    WorkerPool workers_;
    MHD_Daemon *daemon_ = nullptr;
    int port_ = 0;
};

} // namespace lzservice

// The HTTP front of the favourites service, on HttpServer (strict request syntax, a few
// event-loop threads, the database's work on workers, so a slow or greedy client holds
// at most a connection, never a worker). It guards every request (host, cross-site
// filings, lookup rate) and hands the rest to FavouritesService; it knows nothing of the
// store.
#pragma once

#include "HttpServer.h"
#include "RequestGuard.h"
#include "ServerOptions.h"

#include <string>
#include <vector>

namespace lzservice {

class FavouritesService;

class HttpFront : private HttpHandler {
public:
    HttpFront(FavouritesService &service, const ServerOptions &options);
    ~HttpFront() override;
    HttpFront(const HttpFront &) = delete;
    HttpFront &operator=(const HttpFront &) = delete;

    // Binds options.host:options.port and answers requests from then on. On failure
    // returns false with the reason in `error`.
    bool start(std::string &error);
    // The bound port (the one picked when options.port is 0).
    int port() const { return server_.port(); }
    // Stops answering and closes every connection; waits for requests in progress.
    void stop();

private:
    bool answer(const HttpRequest &request, HttpResponse &now, WorkerPool::Queue &lane) override;
    HttpResponse serve(const HttpRequest &request) override;
    HttpResponse stopping() override;
    HttpResponse refusal(int status, const std::string &message) override;
    void refused(const std::string &what, const std::string &peer) override;

    FavouritesService &service_;
    ServerOptions options_;
    std::vector<std::string> answeredHosts_;
    LookupLimiter limiter_;
    RefusalLog log_;
    HttpServer server_;
};

// The server's settings from the command line's options.
HttpServerSettings serverSettings(const ServerOptions &options);

} // namespace lzservice

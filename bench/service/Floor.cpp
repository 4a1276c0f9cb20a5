// lzservice_floor: the service's HTTP front (the same server, threads and worker hand-off)
// answering every request with one fixed page of the lookup page's size. Run beside
// lzservice at the same load, its latency is the floor the front and the machine set;
// the service's over it is what the pages and the database add.
//
//   lzservice_floor [--port N] [--threads N] [--workers N]
#include "HttpServer.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>

namespace {

using namespace lzservice;

class FixedPage : public HttpHandler {
public:
    FixedPage() : page_("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>收藏</title></head><body>"
                        + std::string(1800, 'x') + "</body></html>")
    {
    }
    bool answer(const HttpRequest &, HttpResponse &, WorkerPool::Queue &lane) override
    {
        lane = WorkerPool::Lookups;
        return false;
    }
    HttpResponse serve(const HttpRequest &) override
    {
        HttpResponse response;
        response.body = page_;
        response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        response.headers.emplace_back("Cache-Control", "no-store");
        return response;
    }
    HttpResponse stopping() override { return refusal(503, "stopping"); }
    HttpResponse refusal(int status, const std::string &message) override
    {
        HttpResponse response;
        response.status = status;
        response.body = message;
        return response;
    }
    void refused(const std::string &, const std::string &) override {}

private:
    std::string page_;
};

} // namespace

int main(int argc, char *argv[])
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The service's defaults, so that the two are measured alike.
    HttpServerSettings settings;
    settings.threads = 4;
    settings.workers = 4;
    settings.maxConnections = 10000;
    settings.maxConnectionsPerAddress = 10000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const unsigned value = static_cast<unsigned>(std::stoul(argv[i + 1]));
        if (name == "--port")
            settings.port = static_cast<int>(value);
        else if (name == "--threads")
            settings.threads = value;
        else if (name == "--workers")
            settings.workers = value;
    }
    FixedPage page;
    HttpServer server(page, settings);
    std::string error;
    if (!server.start(error)) {
        std::cerr << "lzservice_floor: " << error << '\n';
        return 1;
    }
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}

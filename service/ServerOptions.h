// Command line of lzservice.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lzservice {

// Limits of the HTTP front that are fixed: nothing the service serves needs more.
struct RequestLimits {
    // Request headers (names and values, without the request line). Beyond it: 431.
    static constexpr std::size_t headerBytes = 8 * 1024;
    // No page takes a body. A request that announces one gets 413 before it is read.
    static constexpr std::size_t bodyBytes = 0;
    // Memory of one connection: request line, headers and the reply's headers. A request
    // that does not fit is refused by the server itself (414 or 431) before the service sees it.
    static constexpr std::size_t connectionMemory = 32 * 1024;
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8035;            // 0: any free port, printed at start
    std::string dataFile;       // empty: "lzservice.db" beside the program
    // "postgresql://…": the favourites live in PostgreSQL instead of the SQLite file.
    std::string database;
    // Connections to PostgreSQL at most (each serves one request at a time); 0: one for
    // each database worker (see connectionsToDatabase()).
    unsigned databaseConnections = 0;
    // A file with the secret that keys the password hashes, instead of the database's own.
    std::string secretFile;
    // Moves this SQLite data file into `database` and ends.
    std::string migrateFrom;
    bool help = false;

    // Host names answered besides the bound address (the public name behind a proxy).
    std::vector<std::string> hostNames;
    // Addresses whose X-Forwarded-For names the client (a reverse proxy in front of us).
    std::vector<std::string> trustedProxies;

    // Connections: all together, from one client address, and the idle time-out.
    unsigned maxConnections = 1000;
    unsigned maxConnectionsPerAddress = 32;
    unsigned connectionTimeoutSeconds = 10;
    // A request must arrive whole within this time of the connection's start or of the
    // previous reply, however steadily its bytes trickle in.
    unsigned requestTimeoutSeconds = 30;
    // Threads of the event loop (each with its own epoll set).
    unsigned threads = 4;
    // Database workers for lookups, and as many again for filings.
    unsigned workers = 4;

    // The connections to PostgreSQL: as given, or one for each worker of both queues,
    // so that lookups never wait for a connection behind filings.
    unsigned connectionsToDatabase() const { return databaseConnections ? databaseConnections : 2 * workers; }

    // Lookups per client address: a bucket of `lookupBurst` that refills `lookupRate` per second.
    double lookupRate = 2.0;
    double lookupBurst = 20.0;
};

// Reads the options of usageText() (also "--opt=value"). On a bad command line returns
// false with the reason in `error`.
bool parseOptions(const std::vector<std::string> &args, ServerOptions &options, std::string &error);

std::string usageText();

// "lzservice.db" in the folder of the running program, or in the current folder when
// that folder cannot be found.
std::string defaultDataFile();

} // namespace lzservice

// Command line of lzservice.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lzservice {

// Limits of the HTTP front that are fixed: nothing the service serves needs more.
struct RequestLimits {
    // The request line's target (path and query, percent-encoded). Beyond it: 414.
    static constexpr std::size_t targetBytes = 16 * 1024;
    // Request headers (names and values, without the request line). Beyond it: 431.
    static constexpr std::size_t headerBytes = 8 * 1024;
    // Header lines of one request. Beyond it: 431.
    static constexpr std::size_t headerFields = 64;
    // No page takes a body. A request that announces one gets 413 before it is read.
    static constexpr std::size_t bodyBytes = 0;
    // Parameters of one query ("a=1&b=2" has two); no page reads more. Beyond it: 400,
    // before any of them is decoded.
    static constexpr std::size_t queryParameters = 32;
    // One parameter's name and value as sent (percent-encoded). Beyond either: 414.
    static constexpr std::size_t queryKeyBytes = 64;
    static constexpr std::size_t queryValueBytes = 12 * 1024;
    // Bytes one connection holds at most: a request head at its limits and what follows
    // it unread. With the reply, what a connection costs at most, which sizes the
    // default connection limit.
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

    // Connections: all together (0: sized to the file limit, see defaultMaxConnections()),
    // from one client address, and the idle time-out.
    unsigned maxConnections = 0;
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

// Connections held at most when --max-connections is not given: one file descriptor each,
// and RequestLimits::connectionMemory at most, so no more than kConnectionsByMemory;
// `reservedFiles` descriptors stay for the database, the log and the 503s on their way out.
constexpr unsigned kConnectionsByMemory = 16384; // 512 MB of connections at most
unsigned defaultMaxConnections(unsigned long long fileLimit, unsigned reservedFiles);

// Reads the options of usageText() (also "--opt=value"). On a bad command line returns
// false with the reason in `error`.
bool parseOptions(const std::vector<std::string> &args, ServerOptions &options, std::string &error);

std::string usageText();

// "lzservice.db" in the folder of the running program, or in the current folder when
// that folder cannot be found.
std::string defaultDataFile();

} // namespace lzservice

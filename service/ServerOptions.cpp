#include "ServerOptions.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace lzservice {

namespace {

bool readCount(const std::string &value, unsigned min, unsigned max, unsigned &out)
{
    char *end = nullptr;
    errno = 0;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || n < min || n > max)
        return false;
    out = static_cast<unsigned>(n);
    return true;
}

bool readRate(const std::string &value, double &out)
{
    char *end = nullptr;
    const double n = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(n) || n <= 0 || n > 1e9)
        return false;
    out = n;
    return true;
}

} // namespace

bool parseOptions(const std::vector<std::string> &args, ServerOptions &options, std::string &error)
{
    static const char *const valued[] = {
        "--host", "--port", "--data", "--host-name", "--trusted-proxy", "--max-connections",
        "--max-connections-per-address", "--connection-timeout", "--request-timeout", "--threads", "--workers", "--lookup-rate",
        "--lookup-burst", "--database", "--database-connections", "--secret-file", "--migrate-from"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const std::size_t eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "-h" || name == "--help") {
            options.help = true;
            continue;
        }
        bool known = false;
        for (const char *v : valued)
            known = known || name == v;
        if (!known) {
            error = "unknown option: " + args[i];
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "missing value for " + name;
                return false;
            }
            value = args[++i];
        }
        bool ok = true;
        if (name == "--host") {
            ok = !value.empty();
            options.host = value;
        } else if (name == "--port") {
            unsigned port = 0;
            ok = readCount(value, 0, 65535, port);
            options.port = static_cast<int>(port);
        } else if (name == "--data") {
            ok = !value.empty();
            options.dataFile = value;
        } else if (name == "--host-name") {
            ok = !value.empty();
            options.hostNames.push_back(value);
        } else if (name == "--trusted-proxy") {
            ok = !value.empty();
            options.trustedProxies.push_back(value);
        } else if (name == "--max-connections") {
            ok = readCount(value, 1, 1000000, options.maxConnections);
        } else if (name == "--max-connections-per-address") {
            ok = readCount(value, 1, 1000000, options.maxConnectionsPerAddress);
        } else if (name == "--connection-timeout") {
            ok = readCount(value, 1, 3600, options.connectionTimeoutSeconds);
        } else if (name == "--request-timeout") {
            ok = readCount(value, 1, 3600, options.requestTimeoutSeconds);
        } else if (name == "--threads") {
            ok = readCount(value, 1, 256, options.threads);
        } else if (name == "--workers") {
            ok = readCount(value, 1, 256, options.workers);
        } else if (name == "--lookup-rate") {
            ok = readRate(value, options.lookupRate);
        } else if (name == "--lookup-burst") {
            ok = readRate(value, options.lookupBurst) && options.lookupBurst >= 1;
        } else if (name == "--database") {
            ok = value.rfind("postgresql://", 0) == 0 || value.rfind("postgres://", 0) == 0;
            options.database = value;
        } else if (name == "--database-connections") {
            ok = readCount(value, 1, 1000, options.databaseConnections);
        } else if (name == "--secret-file") {
            ok = !value.empty();
            options.secretFile = value;
        } else if (name == "--migrate-from") {
            ok = !value.empty();
            options.migrateFrom = value;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    if (!options.database.empty() && !options.dataFile.empty()) {
        error = "--data and --database exclude each other";
        return false;
    }
    if (!options.migrateFrom.empty() && options.database.empty()) {
        error = "--migrate-from needs --database postgresql://…";
        return false;
    }
    if (!options.migrateFrom.empty() && !options.secretFile.empty()) {
        error = "--migrate-from moves the data file's own secret; leave out --secret-file";
        return false;
    }
    return true;
}

std::string usageText()
{
    return "usage: lzservice [OPTION]...\n"
           "  --host ADDRESS        address to listen on (default 127.0.0.1)\n"
           "  --port N              port to listen on (default 8035; 0 picks a free port)\n"
           "  --data FILE           SQLite data file (default lzservice.db beside the program)\n"
           "  --database postgresql://USER@HOST/DB\n"
           "                        keep the favourites in PostgreSQL instead (the PG* environment\n"
           "                        variables fill in what the address leaves out); any number of\n"
           "                        instances may serve one database\n"
           "  --database-connections N\n"
           "                        connections to PostgreSQL at most (default: twice --workers)\n"
           "  --secret-file FILE    key the password hashes with the secret in FILE (64 hex digits,\n"
           "                        openssl rand -hex 32) instead of the one kept in the database\n"
           "  --migrate-from FILE   move the SQLite data file FILE, its secret included, into the\n"
           "                        --database, then end; safe to run again; stop the instances\n"
           "                        serving that database first (they keep its old secret)\n"
           "  --host-name NAME      a Host answered besides ADDRESS (repeatable; the public name\n"
           "                        behind a proxy)\n"
           "  --trusted-proxy ADDR  take the client's address from X-Forwarded-For on requests\n"
           "                        from ADDR (repeatable)\n"
           "  --max-connections N   open connections at most (default: from the file limit, ulimit -n,\n"
           "                        at most 16384); beyond it a connection is told 503 and closed\n"
           "  --max-connections-per-address N\n"
           "                        open connections from one address at most (default 32)\n"
           "  --connection-timeout S  close a connection idle for S seconds (default 10; 1 while the\n"
           "                        connections near their limit)\n"
           "  --request-timeout S   close a connection whose request has not arrived whole S seconds\n"
           "                        after it opened or after the previous reply (default 30)\n"
           "  --threads N           event-loop threads (default 4)\n"
           "  --workers N           database threads for lookups, and as many for filings (default 4)\n"
           "  --lookup-rate R       lookups per second and client address (default 2)\n"
           "  --lookup-burst B      lookups one client address may make at once (default 20)\n"
           "On start it prints \"listening on ADDRESS:PORT\" once it answers requests;\n"
           "SIGINT or SIGTERM ends it.\n";
}

unsigned defaultMaxConnections(unsigned long long fileLimit, unsigned reservedFiles)
{
    if (fileLimit <= reservedFiles + 16)
        return 16;
    // An eighth more may be open at once: connections told 503 on their way out.
    const unsigned long long byFiles = (fileLimit - reservedFiles) * 8 / 9;
    return static_cast<unsigned>(std::min<unsigned long long>(byFiles, kConnectionsByMemory));
}

std::string defaultDataFile()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        const std::string exe(buffer, static_cast<std::size_t>(n));
        const std::size_t slash = exe.rfind('/');
        if (slash != std::string::npos)
            return exe.substr(0, slash + 1) + "lzservice.db";
    }
    return "lzservice.db";
}

} // namespace lzservice

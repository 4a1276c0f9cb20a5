// lzservice: the favourites service of 岚舟Browser.
#include "FavouritesService.h"
#include "HttpFront.h"
#include "PostgresStore.h"
#include "ServerOptions.h"
#include "SqliteStore.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>

namespace {

using namespace lzservice;

// The SQLite file unless --database names PostgreSQL; the PG* environment variables
// alone never switch a run away from the file.
std::unique_ptr<FavouritesStore> openStore(const ServerOptions &options)
{
    std::optional<std::string> secret;
    if (!options.secretFile.empty())
        secret = readSecretFile(options.secretFile);
    if (!options.database.empty())
        return std::make_unique<PostgresFavouritesStore>(options.database, options.connectionsToDatabase(), secret);
    return std::make_unique<SqliteFavouritesStore>(options.dataFile, secret);
}

// Raises the soft file limit to the hard one (each connection takes a descriptor) and,
// unless --max-connections says otherwise, sizes the connection limit to it.
void sizeConnectionLimit(ServerOptions &options)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        files.rlim_cur = files.rlim_max = 1024;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (options.maxConnections != 0)
        return;
    // The database's connections, the standard streams and a few files, and the 503s on
    // their way out (16 a thread beyond an eighth of the limit).
    const unsigned reserved = 64 + options.connectionsToDatabase() + 16 * options.threads;
    options.maxConnections =
        defaultMaxConnections(files.rlim_cur == RLIM_INFINITY ? (1ull << 20) : files.rlim_cur, reserved);
}

int migrate(const ServerOptions &options)
{
    SqliteSource source(options.migrateFrom);
    const MigrationReport report = migrateToPostgres(source, options.database);
    std::cout << "moved " << report.moved << " favourites from " << options.migrateFrom << " ("
              << report.alreadyThere << " were there already)" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // SIGINT and SIGTERM are blocked before anything else, and so in every thread made
    // later: one that comes while the store opens or the server starts stays pending and
    // is taken by the sigwait below, so no stop request is ever lost.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServerOptions options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "lzservice: " << error << '\n' << usageText();
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.dataFile.empty())
        options.dataFile = defaultDataFile();

    try {
        if (!options.migrateFrom.empty())
            return migrate(options);
        const std::unique_ptr<FavouritesStore> store = openStore(options);
        sizeConnectionLimit(options);
        FavouritesService service(*store, localDate);
        HttpFront front(service, options);
        if (!front.start(error)) {
            std::cerr << "lzservice: " << error << '\n';
            return 1;
        }
        // Said only now: the server's threads run and answer from here on.
        std::cout << "listening on " << options.host << ':' << front.port() << std::endl;

        int signal = 0;
        sigwait(&stopSignals, &signal);
        front.stop();
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "lzservice: " << e.what() << '\n';
        return 1;
    }
}

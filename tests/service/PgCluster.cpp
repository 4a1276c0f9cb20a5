/*
 * Builds, starts and removes a throwaway PostgreSQL cluster for the test program. The constructor
 * finds the server binaries and makes a temporary folder. It then runs initdb and pg_ctl through
 * run(), which prefixes runuser when the process is root. Any failure stores a message in error_
 * and returns early. shared() creates one instance on first use, and the file-level pointer
 * started is set only after the server is up, so the global test environment stops it once all
 * tests end. newDatabase, dropDatabase and query talk to the server through libpq over the socket
 * in the cluster folder.
 */
#include "PgCluster.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Set by the constructor only once the server has started, and cleared by stop(). The shared()
// instance is allocated with new and never deleted, so its destructor does not run at exit; this
// pointer is how TearDown reaches it.
PgCluster *started = nullptr;

// Stops the cluster once every test has run.
class StopCluster : public testing::Environment {
public:
    // Runs after every test. If the cluster never started or was already stopped, started is null
    // and nothing happens.
    void TearDown() override
    {
        if (started)
            started->stop();
    }
};
// Registered during static initialisation; googletest takes ownership of the environment. The
// pointer itself is never read.
[[maybe_unused]] testing::Environment *const stopCluster = testing::AddGlobalTestEnvironment(new StopCluster);

// Runs the command through the shell and returns its whole standard output with trailing newlines
// and spaces removed, so "/x/bin\n" becomes "/x/bin" and can be joined with "/initdb". If popen
// fails, the result is empty.
std::string commandOutput(const char *command)
{
    std::string out;
    if (FILE *pipe = popen(command, "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The server's own folder: pg_config's, or the newest /usr/lib/postgresql/*/bin.
std::string serverBinaries()
{
    // Standard error is discarded, so a missing pg_config simply gives an empty string and the
    // search below takes over.
    const std::string named = commandOutput("pg_config --bindir 2>/dev/null");
    if (!named.empty() && fs::exists(named + "/initdb"))
        return named;
    std::string best;
    std::error_code ignored;
    // The error_code overload leaves the loop empty instead of throwing when the folder is
    // missing; best then stays empty and the constructor reports that no server was found.
    for (const auto &entry : fs::directory_iterator("/usr/lib/postgresql", ignored)) {
        const std::string bin = entry.path().string() + "/bin";
        // The greater string wins, so of .../15/bin and .../16/bin the second is kept.
        if (fs::exists(bin + "/initdb") && bin > best)
            best = bin;
    }
    return best;
}

// Wraps the text in single quotes and turns each ' into '\'' (close, escaped quote, reopen). For
// example, it's becomes 'it'\''s', which the shell reads as one word.
std::string shellQuoted(const std::string &text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Constructed on the first call only. A failed start is not retried: later calls return the same
// object with error_ still set.
PgCluster &PgCluster::shared()
{
    static PgCluster *cluster = new PgCluster;
    return *cluster;
}

PgCluster::PgCluster()
{
    bin_ = serverBinaries();
    if (bin_.empty()) {
        error_ = "no PostgreSQL server: install Debian's postgresql (scripts/install-deps does)";
        return;
    }
    // mkdtemp overwrites the trailing XXXXXX in place, which is why pattern is a mutable string
    // passed through data().
    std::string pattern = (fs::temp_directory_path() / "lzservice-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make a folder for the cluster";
        return;
    }
    folder_ = pattern;
    // As root, initdb and pg_ctl run as postgres through run(), so that user must own the folder
    // to create data/ and the log files in it.
    asRoot_ = geteuid() == 0;
    if (asRoot_) {
        const passwd *user = getpwnam("postgres");
        if (!user || chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "as root the cluster runs as the user postgres, which is missing";
            return;
        }
    }
    const std::string data = folder_ + "/data";
    // -A trust lets any local connection in as lzservice without a password, which uri() and
    // query() depend on. The output goes to initdb.log, whose text becomes the error on failure.
    if (run(bin_ + "/initdb -D " + shellQuoted(data)
            + " -U lzservice -A trust -E UTF8 --locale=C --no-sync --no-instructions >"
            + shellQuoted(folder_ + "/initdb.log") + " 2>&1")
        != 0) {
        error_ = "initdb failed: " + readAll(folder_ + "/initdb.log");
        return;
    }
    // No TCP at all: only the socket in our folder. The tests kill services, never the
    // server, so it need not survive a crash of its own.
    std::ofstream(data + "/postgresql.conf", std::ios::app)
        << "listen_addresses = ''\n"
        << "unix_socket_directories = '" << folder_ << "'\n"
        << "fsync = off\nfull_page_writes = off\n"
        << "max_connections = 100\nshared_buffers = 16MB\n";
    // -w with -t 60 waits up to 60 s for the server to accept connections, so a zero exit means it
    // is ready. On failure the server's own log is reported.
    if (run(bin_ + "/pg_ctl -D " + shellQuoted(data) + " -l " + shellQuoted(folder_ + "/server.log") + " -w -t 60 start >"
            + shellQuoted(folder_ + "/pg_ctl.log") + " 2>&1")
        != 0) {
        error_ = "the server did not start: " + readAll(folder_ + "/server.log");
        return;
    }
    // started is set only here, so TearDown never touches a cluster that failed partway.
    running_ = true;
    started = this;
}

PgCluster::~PgCluster()
{
    stop();
}

int PgCluster::run(const std::string &command)
{
    // From the cluster's folder: the postgres user may not enter the test's own.
    const std::string user = asRoot_ ? "runuser -u postgres -- " : "";
    // Returns std::system's status unchanged; every caller only tests it against 0.
    return std::system(("cd " + shellQuoted(folder_) + " && " + user + command).c_str());
}

std::string PgCluster::uri(const std::string &database) const
{
    return "postgresql:///" + database + "?host=" + folder_ + "&user=lzservice";
}

std::string PgCluster::newDatabase()
{
    if (!ok())
        return {};
    // Names run lz1, lz2, … from a per-object counter. The counter advances even when creation
    // then fails.
    const std::string name = "lz" + std::to_string(++databases_);
    // Issued through the postgres database that initdb creates. query() reports failure with a
    // leading "ERROR", and rfind(…, 0) tests only for that prefix.
    const std::string created = query(uri("postgres"), "CREATE DATABASE " + name);
    if (created.rfind("ERROR", 0) == 0) {
        error_ = created;
        return {};
    }
    return uri(name);
}

std::string PgCluster::query(const std::string &uri, const std::string &sql)
{
    // Opens a fresh connection for each call and closes it before returning, so nothing carries
    // over between calls. When several statements are sent, PQexec reports on the last one.
    PGconn *conn = PQconnectdb(uri.c_str());
    std::string out;
    if (PQstatus(conn) != CONNECTION_OK) {
        out = std::string("ERROR: ") + PQerrorMessage(conn);
    } else {
        PGresult *result = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        // For example, SELECT 1 gives "1", while a SELECT with no rows or a CREATE gives "".
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
            out = PQgetvalue(result, 0, 0);
        else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            out = std::string("ERROR: ") + PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(conn);
    return out;
}

void PgCluster::dropDatabase(const std::string &databaseUri)
{
    const std::size_t from = databaseUri.find("///") + 3;
    const std::string name = databaseUri.substr(from, databaseUri.find('?') - from);
    // WITH (FORCE) ends other sessions on that database before dropping it. The result is ignored.
    query(uri("postgres"), "DROP DATABASE " + name + " WITH (FORCE)");
}

bool PgCluster::restart()
{
    // Tried only while the server is running. -m fast disconnects clients and -w waits for the
    // server to come back, so true means it accepts connections again.
    return running_
        && run(bin_ + "/pg_ctl -D " + shellQuoted(folder_ + "/data") + " -l " + shellQuoted(folder_ + "/server.log")
               + " -m fast -w -t 60 restart >/dev/null 2>&1")
        == 0;
}

void PgCluster::stop()
{
    if (running_) {
        // -m immediate skips a clean shutdown, which the deletion of the whole folder right after
        // makes harmless.
        run(bin_ + "/pg_ctl -D " + shellQuoted(folder_ + "/data") + " -m immediate -w stop >/dev/null 2>&1");
        running_ = false;
    }
    // This does not depend on running_, so a cluster that failed after mkdtemp still has its
    // folder removed. Clearing folder_ makes a second stop() do nothing here.
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        folder_.clear();
    }
    started = nullptr;
}

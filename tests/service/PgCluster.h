// A private PostgreSQL cluster for the tests: made in a temporary folder on first use,
// reachable only through the Unix socket in that folder, stopped and removed when the
// test program ends. Debian keeps initdb and pg_ctl outside PATH (pg_config --bindir
// names their folder), and the server refuses to run as root: as root it runs as the
// "postgres" user on a folder given to that user.
#pragma once

#include <string>

class PgCluster {
public:
    // The cluster of this test program, started on the first call (once per program).
    static PgCluster &shared();

    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }

    // A new, empty database; returns its address ("postgresql:///NAME?host=…"), or ""
    // with the reason in error().
    std::string newDatabase();
    // Runs SQL (one or more statements) as the superuser in the database at `uri`; returns
    // the first column of the first row, or "ERROR: …".
    static std::string query(const std::string &uri, const std::string &sql);

    // Ends every connection to the database at `uri` and drops it.
    void dropDatabase(const std::string &uri);

    // Restarts the server, ending every connection; false when it did not come back.
    bool restart();

    void stop();

private:
    PgCluster();
    ~PgCluster();
    std::string uri(const std::string &database) const;
    int run(const std::string &command);

    std::string folder_;
    std::string bin_;
    bool asRoot_ = false;
    bool running_ = false;
    int databases_ = 0;
    std::string error_;
};

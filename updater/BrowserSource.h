// Where the updater gets the new browser: an FTP server laid out as the
// update check expects, or (for trying and for tests) a local folder laid out
// the same way.
#pragma once

#include <QString>

struct UpdateServer {
    QString host;  // "host" (port 21) or "host:port", "[v6-address]:port"
    QString user;
    QString password;
};

struct FetchResult {
    enum class Failure {
        None,
        Network,  // not reached, refused, missing file, cut or short transfer
        Disk,     // the local file could not be written (disk full)
    };
    Failure failure = Failure::None;
    QString detail;
    bool ok() const { return failure == Failure::None; }
};

class TBrowserSource
{
public:
    virtual ~TBrowserSource() = default;
    // Fetches remotePath (relative to the account's start folder) to
    // localFile, replacing it. Succeeds only when the whole file arrived (its
    // size equals the server's). Runs on a worker thread.
    virtual FetchResult fetch(const UpdateServer &server, const QString &remotePath, const QString &localFile) = 0;
};

// A folder standing in for the server's start folder: remotePath is taken
// below it. Host, user and password are ignored.
class TFolderSource : public TBrowserSource
{
public:
    explicit TFolderSource(QString root) : m_root(std::move(root)) {}
    FetchResult fetch(const UpdateServer &server, const QString &remotePath, const QString &localFile) override;

private:
    QString m_root;
};

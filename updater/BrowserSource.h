// Where the updater gets the new browser: the update server (FTP), or for
// trying and for tests a local folder laid out the same way. Either way the
// file takes its local name only when it is complete and its signature holds.
#pragma once

#include "store/ProgramFiles.h"
#include "platform/FtpClient.h"
#include "platform/Signature.h"

#include <QString>

#include <functional>
#include <optional>

struct UpdateServer {
    QString host;  // "host" (port 21) or "host:port", "[v6-address]:port"
    QString user;
    QString password;
};

struct FetchResult {
    enum class Failure {
        None,
        Network,  // not reached, refused, missing file, cut or short transfer
        Check,    // the signature is missing or does not hold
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
    // Fetches "web/LzBrowser/LzBrowser.dll" and its signature to localFile,
    // executable and on the disk before it takes that name. On failure no
    // file of the download is left. Runs on a worker thread.
    virtual FetchResult fetchBrowser(const UpdateServer &server, const QString &localFile) = 0;

    static QString remoteBrowser() { return ProgramFiles::remoteFolder + ProgramFiles::download; }
    static QString signedName() { return ProgramFiles::download; }
};

// The update server, with the publisher's key.
class TFtpSource : public TBrowserSource
{
public:
    TFtpSource(std::optional<Signature::PublicKey> key, FtpTimeouts timeouts = FtpTimeouts::defaults())
        : m_key(key), m_timeouts(timeouts) {}
    FetchResult fetchBrowser(const UpdateServer &server, const QString &localFile) override;

private:
    std::optional<Signature::PublicKey> m_key;
    FtpTimeouts m_timeouts;
};

// A folder standing in for the server's start folder; check decides whether
// the signature text signs the file.
class TFolderSource : public TBrowserSource
{
public:
    using Check = std::function<bool(const QString &file, const QByteArray &signature)>;
    TFolderSource(QString root, Check check) : m_root(std::move(root)), m_check(std::move(check)) {}
    FetchResult fetchBrowser(const UpdateServer &server, const QString &localFile) override;

private:
    QString m_root;
    Check m_check;
};

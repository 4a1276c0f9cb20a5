#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

#include <sys/types.h>

struct CurlLibrary;

// An FTP client on libcurl for small programs that fetch a few files from one
// server: log in on connect, active data connections, binary transfers, no
// proxy. It blocks the calling thread, so callers with a window run it on a
// worker thread. One client is one control connection, kept between calls
// until disconnect() (or the destructor) closes it.

// Where to connect: "host" or "address" (port 21), "host:port",
// "[IPv6 address]" or "[IPv6 address]:port", or a bare IPv6 address.
struct FtpAddress {
    QString host;  // without brackets; an IDN host in its ASCII form
    int port = 21;
    bool valid = false;

    // The address as it appears in an ftp:// URL: "host:port", "[v6]:port".
    QString authority() const;
    static FtpAddress parse(const QString &text);
};

// How long the client waits before it gives up, instead of waiting forever.
// The defaults are the ones users get; tests shorten them.
struct FtpTimeouts {
    int connectMs = 20000;       // the connection and the login
    int acceptMs = 20000;        // the server's connection to our active data port
    int stallSeconds = 30;       // no byte moving on a transfer, or no reply
    static FtpTimeouts defaults();
    static void setDefaults(const FtpTimeouts &timeouts);  // for tests
};

class FtpClient
{
public:
    enum class Error {
        None,
        BadAddress,     // the host text is not an address
        Connect,        // no connection to the server (refused, unknown host, time-out)
        Login,          // the server refused the user name or password
        RemoteMissing,  // no such file on the server
        Transfer,       // the transfer broke off, stalled, or was short
        TooLarge,       // the file is larger than the caller allows
        LocalFile,      // the local file could not be written or renamed
        Rejected,       // the caller's check of the downloaded file failed
        Aborted,        // abort() was called
    };

    // Called with the finished temporary file before it is renamed into
    // place; returns false (and a reason) to throw the file away instead.
    using Check = std::function<bool(const QString &temporaryPath, QString *reason)>;
    // Bytes done and expected (-1 when unknown) while a file comes in.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    explicit FtpClient(const FtpTimeouts &timeouts = FtpTimeouts::defaults());
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void setHost(const QString &address);
    void setUser(const QString &user, const QString &password);
    // Whatever downloads exceed this many bytes fail with TooLarge.
    void setMaxFileSize(qint64 bytes) { m_maxFileSize = bytes; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Connects and logs in; true when logged in.
    bool connectToServer();
    bool isConnected() const { return m_connected; }
    // Sends QUIT and closes the connection; the next call connects afresh.
    void disconnect();

    // The size of a remote file in bytes, or -1 (see error()).
    qint64 remoteSize(const QString &remotePath);
    // Fetches remotePath (relative to the folder the login starts in) to a
    // temporary file beside localPath and renames it to localPath, replacing
    // any file of that name, only when the transfer is complete, its size is
    // the server's and check (when given) accepts it; the file is on the
    // disk, with permissions mode, before it takes the name (DurableFile).
    // On any failure no file of the download is left and localPath is
    // untouched, but when flushing the folder failed after the rename.
    bool download(const QString &remotePath, const QString &localPath, const Check &check = {},
                  mode_t mode = 0644);
    // Fetches a small remote file into memory (at most maxBytes).
    bool fetch(const QString &remotePath, QByteArray *content, qint64 maxBytes);

    // Makes a running call end soon with Aborted, and every later call fail
    // with it at once; safe from any thread.
    void abort() { m_abort = true; }
    bool aborted() const { return m_abort; }

    Error error() const { return m_error; }
    // What went wrong, in English, naming the server and the file.
    QString errorString() const { return m_errorString; }

    // Internal: where the bytes of one transfer go; the progress report.
    struct Transfer;
    bool reportProgress(qint64 done, qint64 total);

private:
    bool perform(const QString &remotePath, Transfer &transfer, bool bodyless);
    void fail(Error error, const QString &text);
    QByteArray urlFor(const QString &remotePath) const;

    FtpTimeouts m_timeouts;
    const CurlLibrary *m_library = nullptr;  // loaded at the first transfer
    void *m_curl = nullptr;                  // CURL*, made by m_library
    FtpAddress m_address;
    QString m_user, m_password;
    qint64 m_maxFileSize = qint64(1) << 32;
    Progress m_progress;
    bool m_connected = false;
    std::atomic<bool> m_abort{false};
    Error m_error = Error::None;
    QString m_errorString;
};

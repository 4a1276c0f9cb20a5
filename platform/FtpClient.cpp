#include "platform/FtpClient.h"

#include "platform/CurlLibrary.h"
#include "platform/DurableFile.h"

#include <QFile>
#include <QMutex>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <cstring>

namespace {

QMutex defaultsMutex;
FtpTimeouts currentDefaults;

bool isHostNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.')
        || c == QLatin1Char('_');
}

bool isIpv6Text(const QString &text)
{
    if (text.size() < 2 || text.size() > 45 || !text.contains(QLatin1Char(':')))
        return false;
    for (QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')) && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// A port is 1 to 65535 in decimal digits only (no sign, no blanks).
int parsePort(const QString &text)
{
    if (text.isEmpty() || text.size() > 5)
        return -1;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int port = text.toInt();
    return (port >= 1 && port <= 65535) ? port : -1;
}

QString hostNameAscii(const QString &name)
{
    if (name.isEmpty() || name.size() > 253)
        return {};
    bool ascii = true;
    for (QChar c : name) {
        if (c.unicode() >= 128)
            ascii = false;
        else if (!isHostNameChar(c))
            return {};
    }
    if (ascii)
        return name;
    const QString ace = QString::fromLatin1(QUrl::toAce(name));
    for (QChar c : ace)
        if (!isHostNameChar(c))
            return {};
    return ace;
}

} // namespace

FtpAddress FtpAddress::parse(const QString &raw)
{
    FtpAddress a;
    const QString text = raw.trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return a;
        const QString inner = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!isIpv6Text(inner))
            return a;
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return a;
            a.port = parsePort(rest.mid(1));
            if (a.port < 0)
                return a;
        }
        a.host = inner;
        a.valid = true;
        return a;
    }
    if (text.count(QLatin1Char(':')) >= 2) {  // a bare IPv6 address
        if (!isIpv6Text(text))
            return a;
        a.host = text;
        a.valid = true;
        return a;
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        a.port = parsePort(text.mid(colon + 1));
        if (a.port < 0)
            return a;
    }
    a.host = hostNameAscii(name);
    a.valid = !a.host.isEmpty();
    return a;
}

QString FtpAddress::authority() const
{
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

FtpTimeouts FtpTimeouts::defaults()
{
    QMutexLocker lock(&defaultsMutex);
    return currentDefaults;
}

void FtpTimeouts::setDefaults(const FtpTimeouts &timeouts)
{
    QMutexLocker lock(&defaultsMutex);
    currentDefaults = timeouts;
}

// Where the bytes of one transfer go, and what went wrong on our side.
struct FtpClient::Transfer {
    DurableFile::Writer *file = nullptr;
    QByteArray *memory = nullptr;
    qint64 limit = 0;
    qint64 received = 0;
    bool tooLarge = false;
    QString writeError;
    FtpClient *client = nullptr;
};

namespace {

size_t writeData(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<FtpClient::Transfer *>(user);
    const qint64 n = qint64(size * count);
    if (t->received + n > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    if (t->file) {
        const DurableFile::Outcome written = t->file->write(data, n);
        if (!written) {
            t->writeError = written.errorString();
            return 0;
        }
    } else if (t->memory) {
        t->memory->append(data, n);
    }
    t->received += n;
    return size_t(n);
}

} // namespace

FtpClient::FtpClient(const FtpTimeouts &timeouts)
    : m_timeouts(timeouts)
{
}

FtpClient::~FtpClient()
{
    disconnect();
}

void FtpClient::setHost(const QString &address)
{
    disconnect();
    m_address = FtpAddress::parse(address);
}

void FtpClient::setUser(const QString &user, const QString &password)
{
    disconnect();
    m_user = user;
    m_password = password;
}

void FtpClient::disconnect()
{
    // Cleaning up the handle sends QUIT on a live control connection.
    if (m_curl)
        m_library->easy_cleanup(static_cast<CURL *>(m_curl));
    m_curl = nullptr;
    m_connected = false;
}

void FtpClient::fail(Error error, const QString &text)
{
    m_error = error;
    m_errorString = text;
}

QByteArray FtpClient::urlFor(const QString &remotePath) const
{
    // The path is relative to the login folder; each part is escaped so a
    // name cannot add commands or leave the path.
    QByteArray path;
    const QStringList parts = remotePath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            path += '/';
        path += QUrl::toPercentEncoding(parts.at(i));
    }
    return "ftp://" + m_address.authority().toLatin1() + '/' + path;
}

extern "C" {
static int ftpProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<FtpClient::Transfer *>(user);
    return t->client->reportProgress(dlnow, dltotal) ? 0 : 1;
}
}

bool FtpClient::reportProgress(qint64 done, qint64 total)
{
    if (m_abort)
        return false;
    if (m_progress && done > 0)
        m_progress(done, total > 0 ? total : -1);
    return true;
}

bool FtpClient::perform(const QString &remotePath, Transfer &t, bool bodyless)
{
    if (m_abort) {
        fail(Error::Aborted, QStringLiteral("stopped"));
        return false;
    }
    if (!m_address.valid) {
        fail(Error::BadAddress, QStringLiteral("not a server address"));
        return false;
    }
    if (!m_curl) {
        // libcurl is loaded by the first transfer, not at start-up.
        QString why;
        m_library = CurlLibrary::get(&why);
        if (!m_library) {
            fail(Error::Connect, why);
            return false;
        }
        m_curl = m_library->easy_init();
        if (!m_curl) {
            fail(Error::Connect, QStringLiteral("the FTP library could not start"));
            return false;
        }
    }
    CURL *c = static_cast<CURL *>(m_curl);
    // Through the loaded function libcurl's compile-time check of each option's
    // value is gone: every value below is exactly the type its option reads
    // (long, char *, curl_off_t, a callback or a data pointer).
    const auto setopt = m_library->easy_setopt;
    const QByteArray url = urlFor(remotePath);
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    t.client = this;

    setopt(c, CURLOPT_URL, url.constData());
    setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    setopt(c, CURLOPT_USERNAME, user.constData());
    setopt(c, CURLOPT_PASSWORD, password.constData());
    setopt(c, CURLOPT_PROXY, "");
    setopt(c, CURLOPT_NOPROXY, "*");
    // Active mode: the server connects back to the address our control
    // connection comes from.
    setopt(c, CURLOPT_FTPPORT, "-");
    setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    setopt(c, CURLOPT_NOSIGNAL, 1L);
    setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.connectMs));
    setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(m_timeouts.acceptMs));
    setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_timeouts.stallSeconds));
    setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_timeouts.stallSeconds));
    setopt(c, CURLOPT_NOBODY, bodyless ? 1L : 0L);
    setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limit));
    setopt(c, CURLOPT_WRITEFUNCTION, writeData);
    setopt(c, CURLOPT_WRITEDATA, &t);
    setopt(c, CURLOPT_NOPROGRESS, 0L);
    setopt(c, CURLOPT_XFERINFOFUNCTION, ftpProgress);
    setopt(c, CURLOPT_XFERINFODATA, &t);
    // Large reads from the data connection: with the default 16 KB every small
    // read becomes a write of its own, which slows a fast local link.
    setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024L);

    const CURLcode code = m_library->easy_perform(c);
    if (code == CURLE_OK) {
        m_connected = true;
        m_error = Error::None;
        m_errorString.clear();
        return true;
    }

    const QString where = QString::fromLatin1(url);
    // libcurl's error buffer keeps the first complaint of the transfer, which
    // may be a harmless one from before the failure; its code's text and the
    // server's last reply say what ended it.
    QString detail = QString::fromUtf8(m_library->easy_strerror(code));
    long reply = 0;
    if (m_library->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply > 0)
        detail += QStringLiteral(" (server reply %1)").arg(reply);
    if (m_abort || code == CURLE_ABORTED_BY_CALLBACK) {
        fail(Error::Aborted, where + QStringLiteral(": stopped"));
        return false;
    }
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        fail(Error::TooLarge, where + QStringLiteral(": larger than %1 bytes").arg(t.limit));
        return false;
    }
    if (!t.writeError.isEmpty()) {
        fail(Error::LocalFile, where + QStringLiteral(": cannot write the local file: ") + t.writeError);
        return false;
    }
    switch (code) {
    case CURLE_LOGIN_DENIED:
        m_connected = false;
        fail(Error::Login, where + QStringLiteral(": login refused: ") + detail);
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:  // a missing folder on the way
        fail(Error::RemoteMissing, where + QStringLiteral(": no such file on the server: ") + detail);
        break;
    case CURLE_URL_MALFORMAT:
        m_connected = false;
        fail(Error::BadAddress, where + QStringLiteral(": ") + detail);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        m_connected = false;
        fail(Error::Connect, where + QStringLiteral(": ") + detail);
        break;
    default:
        // Anything else ends the connection: the next call starts afresh.
        m_connected = false;
        fail(Error::Transfer, where + QStringLiteral(": ") + detail);
        break;
    }
    return false;
}

bool FtpClient::connectToServer()
{
    Transfer t;
    t.limit = 0;
    // A body-less request for the login folder: connect, log in, nothing more.
    if (perform(QString(), t, true))
        return true;
    if (m_error != Error::Login && m_error != Error::Aborted && m_error != Error::BadAddress)
        m_error = Error::Connect;
    disconnect();
    return false;
}

qint64 FtpClient::remoteSize(const QString &remotePath)
{
    Transfer t;
    t.limit = m_maxFileSize;
    if (!perform(remotePath, t, true))
        return -1;
    curl_off_t size = -1;
    m_library->easy_getinfo(static_cast<CURL *>(m_curl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (size < 0) {
        fail(Error::RemoteMissing, QString::fromLatin1(urlFor(remotePath))
                 + QStringLiteral(": the server gives no size for this file"));
        return -1;
    }
    return qint64(size);
}

bool FtpClient::fetch(const QString &remotePath, QByteArray *content, qint64 maxBytes)
{
    content->clear();
    Transfer t;
    t.memory = content;
    t.limit = maxBytes;
    if (!perform(remotePath, t, false)) {
        content->clear();
        return false;
    }
    curl_off_t size = -1;
    m_library->easy_getinfo(static_cast<CURL *>(m_curl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (size >= 0 && size != t.received) {
        content->clear();
        fail(Error::Transfer, QString::fromLatin1(urlFor(remotePath))
                 + QStringLiteral(": received %1 of %2 bytes").arg(t.received).arg(qint64(size)));
        return false;
    }
    return true;
}

bool FtpClient::download(const QString &remotePath, const QString &localPath, const Check &check, mode_t mode)
{
    const QString where = QString::fromLatin1(urlFor(remotePath));
    // A fixed temporary name beside the target (DurableFile's): a download
    // killed half-way leaves at most this one file, which the next download
    // overwrites, and nothing that could pass for the complete file.
    DurableFile::Writer file(localPath, mode);
    DurableFile::Outcome local = file.open();
    if (!local) {
        fail(Error::LocalFile, local.errorString());
        return false;
    }
    Transfer t;
    t.file = &file;
    t.limit = m_maxFileSize;
    if (!perform(remotePath, t, false))
        return false;
    curl_off_t size = -1;
    m_library->easy_getinfo(static_cast<CURL *>(m_curl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (size < 0) {
        fail(Error::Transfer, where + QStringLiteral(": the server gives no size for this file"));
        return false;
    }
    if (size != t.received) {
        fail(Error::Transfer, where + QStringLiteral(": received %1 of %2 bytes").arg(t.received).arg(qint64(size)));
        return false;
    }
    if (!(local = file.finish())) {
        fail(Error::LocalFile, local.errorString());
        return false;
    }
    if (check) {
        QString reason;
        if (!check(file.temporaryPath(), &reason)) {
            fail(Error::Rejected, where + QStringLiteral(": ") + reason);
            return false;
        }
    }
    if (!(local = file.commit())) {
        // After a failed flush of the folder the new file has the name, but
        // may lose it in a crash: a failure all the same.
        fail(Error::LocalFile, local.errorString());
        return false;
    }
    return true;
}

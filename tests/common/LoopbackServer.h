// A small HTTP server on 127.0.0.1 and a free port, run by the test's own event
// loop. It serves fixed pages by path, or asks a handler, and remembers every
// request it answered.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <utility>

class QTcpSocket;

class LoopbackServer : public QObject
{
    Q_OBJECT
public:
    struct Reply {
        Reply(QByteArray body = {}, QByteArray contentType = "text/html; charset=utf-8", QByteArray headers = {},
              QByteArray status = "200 OK")
            : body(std::move(body)), contentType(std::move(contentType)), headers(std::move(headers)),
              status(std::move(status))
        {
        }
        QByteArray body;
        QByteArray contentType;
        // Further header lines, each ending in "\r\n".
        QByteArray headers;
        QByteArray status;
    };
    // Answers a request whose path has no fixed page.
    using Handler = std::function<Reply(const QUrl &target)>;

    explicit LoopbackServer(QObject *parent = nullptr);

    bool start();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:port" followed by pathAndQuery.
    QString url(const QString &pathAndQuery) const;
    QString site() const { return url(QString()); }

    // path (without query) -> HTML page.
    void setPage(const QString &path, const QByteArray &html) { m_pages.insert(path, Reply(html)); }
    void setReply(const QString &path, const Reply &reply) { m_pages.insert(path, reply); }
    // Everything else; without a handler it is answered 404.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Every request line's target (path and query) in the order received.
    QStringList requests() const { return m_requests; }
    bool wasRequested(const QString &pathAndQuery) const { return m_requests.contains(pathAndQuery); }
    int timesRequested(const QString &pathAndQuery) const { return m_requests.count(pathAndQuery); }

signals:
    void requested(const QString &pathAndQuery);

private:
    void accept();
    void read(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Reply> m_pages;
    Handler m_handler;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
};

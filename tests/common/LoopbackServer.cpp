/*
 * Serves HTTP on loopback from the test's event loop: each accepted socket's bytes gather in a
 * per-socket buffer until the headers end, then one reply, from a fixed page, the handler or a
 * 404, is written and the connection closed.
 */
#include "tests/common/LoopbackServer.h"

#include <QHostAddress>
#include <QTcpSocket>

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
}

bool LoopbackServer::start()
{
    // Port 0 lets the system pick a free port; an already listening server is left as it is.
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackServer::url(const QString &pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery);
}

void LoopbackServer::accept()
{
    // Drains every connection queued since the signal.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { m_buffers.remove(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackServer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Only the headers are awaited; a request body is never read.
    if (buffer.indexOf("\r\n\r\n") < 0)
        return;
    // "GET /a?b=1 HTTP/1.1" gives target "/a?b=1" and path "/a".
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    m_buffers.remove(socket);
    const QString target = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    const QUrl url(target);
    const QString path = url.path();

    // The engine's own icon request is not the test's business.
    const bool icon = path == QLatin1String("/favicon.ico");
    // Stays the answer for the icon, and for unknown paths when no handler is set.
    Reply reply(QByteArray(), "text/html; charset=utf-8", QByteArray(), "404 Not Found");
    if (!icon) {
        m_requests.append(target);
        if (m_pages.contains(path))
            reply = m_pages.value(path);
        else if (m_handler)
            reply = m_handler(url);
    }
    socket->write("HTTP/1.1 " + reply.status + "\r\n"
                  "Content-Type: " + reply.contentType + "\r\n"
                  + reply.headers
                  + "Cache-Control: no-store\r\n"
                    "Connection: close\r\n"
                    "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n"
                  + reply.body);
    // One request per connection.
    socket->disconnectFromHost();
    if (!icon)
        emit requested(target);
}

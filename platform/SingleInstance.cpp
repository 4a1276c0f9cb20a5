#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The first line of every request, and the primary's answer.
const QByteArray Greeting = QByteArrayLiteral("single-instance-request/1\n");
const QByteArray Answer = QByteArrayLiteral("ok\n");

// The user on the other end of a connected local socket is this one.
bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0
        || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

QByteArray requestOf(const QStringList &lines)
{
    QByteArray request = Greeting;
    int count = 0;
    for (const QString &line : lines) {
        const QByteArray bytes = line.toUtf8();
        if (bytes.isEmpty() || bytes.size() > SingleInstance::MaxLineBytes || bytes.contains('\n')
            || bytes.contains('\0'))
            continue;
        if (count == SingleInstance::MaxLines
            || request.size() + bytes.size() + 2 > SingleInstance::MaxRequestBytes)
            break;
        request += bytes + '\n';
        ++count;
    }
    return request + '\n';
}

// The lines of a whole request (greeting, lines, an empty line); false for
// anything else.
bool linesOf(const QByteArray &request, QStringList *lines)
{
    if (!request.startsWith(Greeting) || !request.endsWith('\n'))
        return false;
    const QByteArray body = request.mid(Greeting.size());
    if (body == "\n")
        return true;
    if (!body.endsWith("\n\n"))
        return false;
    const QList<QByteArray> parts = body.chopped(2).split('\n');
    if (parts.size() > SingleInstance::MaxLines)
        return false;
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.size() > SingleInstance::MaxLineBytes || part.contains('\0'))
            return false;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = utf8.decode(part);
        if (utf8.hasError())
            return false;
        lines->append(line);
    }
    return true;
}

} // namespace

QString SingleInstance::socketPath(const QString &program, const QString &key)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    // Only a folder of this user that no one else may enter keeps the
    // socket from others (and from being replaced by theirs).
    struct stat folder = {};
    if (::stat(QFile::encodeName(runtime).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)
        || folder.st_uid != ::getuid() || (folder.st_mode & 077) != 0)
        return QString();
    const QFileInfo keyInfo(key);
    const QString canonical = keyInfo.exists() ? keyInfo.canonicalFilePath() : QDir::cleanPath(keyInfo.absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString path = QDir(runtime).filePath(
        QStringLiteral("%1-%2-%3").arg(program).arg(::getuid()).arg(QString::fromLatin1(digest)));
    if (QFile::encodeName(path).size() >= int(sizeof(sockaddr_un::sun_path)))
        return QString();
    return path;
}

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath)
{
}

SingleInstance::~SingleInstance()
{
    // The socket's file goes with the server, before the lock that guards it.
    delete m_server;
    m_server = nullptr;
}

SingleInstance::Role SingleInstance::start(const QStringList &lines)
{
    if (m_path.isEmpty())
        return m_role = Role::Alone;
    const QByteArray request = requestOf(lines);
    const QDeadlineTimer deadline(AnswerTimeoutMs);
    do {
        const DurableFile::Outcome locked = m_lock.acquire(m_path + QStringLiteral(".lock"));
        if (locked.ok()) {
            if (listen())
                return m_role = Role::Primary;
            m_lock.release();
            return m_role = Role::Alone;
        }
        if (locked.failedStep != DurableFile::Step::Lock)
            return m_role = Role::Alone;
        if (ask(request, int(deadline.remainingTime())))
            return m_role = Role::Delivered;
        // The holder may not listen yet (it is starting), or be busy with
        // others' connections, or be ending: ask again shortly.
        if (!deadline.hasExpired())
            QThread::msleep(qMin<qint64>(50, deadline.remainingTime()));
    } while (!deadline.hasExpired());
    return m_role = Role::Unanswered;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    // The socket's file is made readable and writable by its owner alone.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder gets here: a socket on the path was left by a
    // holder that is gone.
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path)) {
        qWarning("cannot listen on %s: %s", qPrintable(m_path), qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

bool SingleInstance::ask(const QByteArray &request, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(int(deadline.remainingTime())) || !peerIsThisUser(socket.socketDescriptor()))
        return false;
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (socket.bytesAvailable() == 0
            && (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))))
            return false;
        answer += socket.read(Answer.size() - answer.size());
        if (answer.size() >= Answer.size())
            break;
    }
    return answer == Answer;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A crowd of silent connections must not keep a real start out: the
        // one that has waited longest makes room for the newcomer.
        if (m_reading.size() >= MaxConnections) {
            QLocalSocket *oldest = m_reading.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        m_reading.append(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_reading.removeOne(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that is slow or silent loses its connection.
        QTimer::singleShot(ReadTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    QByteArray request = socket->property("request").toByteArray();
    const auto drop = [socket] {
        socket->setProperty("request", QVariant());
        socket->abort();
        socket->deleteLater();
    };
    while (socket->bytesAvailable() > 0) {
        request += socket->read(qMin<qint64>(64 * 1024, MaxRequestBytes + 1 - request.size()));
        if (request.size() > MaxRequestBytes)
            return drop();
    }
    // What does not begin as a request is none.
    if (!request.startsWith(Greeting.left(request.size())))
        return drop();
    const int end = request.indexOf("\n\n", Greeting.size() - 1);
    if (end < 0) {
        socket->setProperty("request", request);
        return;
    }
    QStringList lines;
    if (end + 2 != request.size() || !linesOf(request, &lines))
        return drop();
    socket->setProperty("request", QVariant());
    socket->write(Answer);
    socket->disconnectFromServer();
    emit received(lines);
}

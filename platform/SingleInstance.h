// One running program per key (a profile folder): the first start on a key
// serves a local socket in the user's runtime folder; a later start hands
// that first one its request, a few lines of text, and ends.
//
// The socket is this user's alone: it lives in the private runtime folder,
// its file is made for the owner only, and a peer of another user id is
// turned away on both ends. Who serves a key is decided by a lock beside the
// socket, which the system lets go of when the holder ends however it ends,
// so a socket left behind by a crashed program is taken over by the next
// start. A request is bounded in size, in lines and in time; anything else
// that arrives is dropped without an answer.
#pragma once

#include "platform/DurableFile.h"

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        // This process serves the key and receives later starts' requests.
        Primary,
        // The primary took this start's request.
        Delivered,
        // A primary holds the key but gave no answer in time (hung, stopped).
        Unanswered,
        // No private runtime folder or no socket: nobody can be asked, and
        // nothing listens.
        Alone,
    };

    // How long a later start waits for the primary's answer, all in all.
    static constexpr int AnswerTimeoutMs = 2000;
    // A request: at most this many lines, each at most MaxLineBytes of
    // UTF-8, at most MaxRequestBytes in all, complete within ReadTimeoutMs.
    static constexpr int MaxLines = 64;
    static constexpr int MaxLineBytes = 256 * 1024;
    static constexpr int MaxRequestBytes = 1024 * 1024;
    static constexpr int ReadTimeoutMs = 1000;
    // Requests read at the same time; a connection beyond them closes the
    // one that has waited longest.
    static constexpr int MaxConnections = 16;

    // The socket for program and key in the user's runtime folder:
    // "<runtime>/<program>-<user id>-<digest of key>". Empty when the
    // runtime folder is missing, not this user's own, open to others, or
    // its path too long for a socket.
    static QString socketPath(const QString &program, const QString &key);

    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Becomes the primary for the key, or hands lines to the primary and
    // waits (blocking, at most AnswerTimeoutMs) for its answer. Empty lines,
    // lines with a line break or a NUL, too long lines and lines beyond
    // MaxLines are not sent.
    Role start(const QStringList &lines);
    Role role() const { return m_role; }
    QString socketPath() const { return m_path; }

signals:
    // (Primary) a later start's request, as its lines.
    void received(const QStringList &lines);

private:
    bool listen();
    bool ask(const QByteArray &request, int timeoutMs);
    void accept();
    void read(QLocalSocket *socket);

    QString m_path;
    Role m_role = Role::Alone;
    DurableFile::Lock m_lock;
    QLocalServer *m_server = nullptr;
    // The connections being read, oldest first.
    QList<QLocalSocket *> m_reading;
};

// A real FTP server on a free loopback port for the tests (pyftpdlib through
// tests/common/ftpserver.py), serving a folder to one account.
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class FtpTestServer
{
public:
    // Starts the server; cuts are "NAME:BYTES", extra further options (see
    // ftpserver.py). False when it did not come up (error() says why).
    bool start(const QString &root, const QString &user, const QString &password,
               const QStringList &cuts = {}, const QStringList &extra = {})
    {
        stop();
        QStringList args{script(), QStringLiteral("--root"), root, QStringLiteral("--user"), user,
                         QStringLiteral("--password"), password};
        for (const QString &cut : cuts)
            args << QStringLiteral("--cut") << cut;
        args << extra;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(10000)) {
            m_error = m_process.errorString();
            return false;
        }
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(15000)) {
                m_error = QString::fromLocal8Bit(m_process.readAllStandardError());
                return false;
            }
        }
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("ready ")) {
            m_error = QString::fromLocal8Bit(line + m_process.readAllStandardError());
            return false;
        }
        m_port = line.mid(6).toInt();
        return m_port > 0;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();  // the server ends when its input closes
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        m_port = 0;
    }

    ~FtpTestServer() { stop(); }

    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString error() const { return m_error; }

    // A loopback port on which nothing listens (as good as it gets: the
    // port was free a moment ago).
    static int deadPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    static QString script()
    {
        return QDir(QString::fromLocal8Bit(qgetenv("LZ_SOURCE_DIR"))).filePath(QStringLiteral("tests/common/ftpserver.py"));
    }

    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

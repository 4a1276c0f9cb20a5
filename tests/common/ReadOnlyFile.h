// A file made read-only for the length of a test, also for root.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Makes a file read-only even for root (whom file modes do not stop) and
// writable again when it goes. Off when the file system will not.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &file) : m_file(QFile::encodeName(file))
    {
        if (geteuid() != 0) {
            m_on = QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            return;
        }
        m_on = setImmutable(true);
    }
    ~ReadOnlyFile()
    {
        if (m_on && geteuid() == 0)
            setImmutable(false);
    }
    bool isOn() const { return m_on; }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(m_file.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QByteArray m_file;
    bool m_on = false;
};

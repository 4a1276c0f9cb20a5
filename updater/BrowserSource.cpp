#include "updater/BrowserSource.h"

#include <QFile>

#include <cerrno>
#include <cstring>

FetchResult TFolderSource::fetch(const UpdateServer &, const QString &remotePath, const QString &localFile)
{
    QFile in(m_root + '/' + remotePath);
    if (!in.open(QIODevice::ReadOnly))
        return {FetchResult::Failure::Network, in.errorString()};
    QFile out(localFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {FetchResult::Failure::Disk, out.errorString()};
    QByteArray buffer;
    while (!(buffer = in.read(1 << 16)).isEmpty()) {
        if (out.write(buffer) != buffer.size() || !out.flush())
            return {FetchResult::Failure::Disk, out.errorString()};
    }
    if (in.error() != QFileDevice::NoError)
        return {FetchResult::Failure::Network, in.errorString()};
    return {};
}

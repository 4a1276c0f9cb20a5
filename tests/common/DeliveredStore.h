#pragma once

#include <QFile>
#include <QString>

// The store the build delivers, in the built program folder (LZ_APP_DIR).
inline QString deliveredStore()
{
    return qEnvironmentVariable("LZ_APP_DIR") + QStringLiteral("/lzdat.dll");
}

// Copies the delivered store into folder (with or without a trailing
// separator) as "lzdat.dll", writable by its owner; false when it cannot.
inline bool copyDeliveredStore(const QString &folder)
{
    const QString copy = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                       + QStringLiteral("lzdat.dll");
    return QFile::copy(deliveredStore(), copy)
        && QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

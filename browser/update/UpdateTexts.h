// What went wrong in an update, in the words the user reads: the second line
// of a message, naming the server and the file where they are known. The FTP
// client and the signature check keep English texts of their own for logs.
#pragma once

#include "platform/FtpClient.h"
#include "platform/Signature.h"

#include <QString>

namespace UpdateTexts {

// What the caller knows about a transfer.
struct Transfer {
    QString server;      // the address as the store holds it ("host:port")
    QString remotePath;  // "web/LzBrowser/lzup.dll"; empty for connecting
    QString localPath;   // where the file was to go
    qint64 limit = -1;   // the largest file allowed, in bytes
};

// The server as an ftp:// address: "ftp://host:port/".
QString serverUrl(const QString &server);

// One phrase for each error of the FTP client; empty for None.
QString ftpError(FtpClient::Error error, const Transfer &transfer);

// One phrase for each kind of failed signature; file is the signed file's
// name. Empty for None.
QString signatureError(Signature::Error error, const QString &file);

// A system error number (errno) in Chinese words, with its number.
QString systemError(int error);

} // namespace UpdateTexts

// The program folder's layout as the browser's update check and the updater
// both see it: the names of its files, the update server's folder and the
// signatures' suffix. Named here once, so the check and the updater cannot
// come to disagree on where one leaves a file for the other.
#pragma once

#include <QString>

namespace ProgramFiles {

// The update server's folder, relative to where the login starts.
inline const QString remoteFolder = QStringLiteral("web/LzBrowser/");
// A signed file's signature: its name with this suffix, on the server and
// beside the file in the program folder.
inline const QString signatureSuffix = QStringLiteral(".minisig");

inline const QString browser = QStringLiteral("岚舟浏览器.exe");
// The server's version file, left by the check for the updater.
inline const QString versionFile = QStringLiteral("lzini.ini");
inline const QString versionSignature = versionFile + signatureSuffix;
// The updater as the server has it and the folder keeps it, and the name
// the check starts it under.
inline const QString updaterKept = QStringLiteral("lzup.dll");
inline const QString updaterRunning = QStringLiteral("lzup.exe");
// The new browser as the server has it (also the name its signature
// signs), and locally, complete and checked, until it takes the browser's
// name; the name it comes in under.
inline const QString download = QStringLiteral("LzBrowser.dll");
inline const QString downloadPart = download + QStringLiteral(".part");

// The updater's own files while it runs.
// The old browser, kept until the new one is in place and recorded.
inline const QString backup = browser + QStringLiteral(".bak");
inline const QString backupCopy = backup + QStringLiteral(".part");
// What a run is installing: the new file's hash and version, written before
// the backup is made and removed after it is gone.
inline const QString journal = QStringLiteral("lzup.journal");
inline const QString journalPart = journal + QStringLiteral(".part");
inline const QString lock = QStringLiteral("lzup.lock");

} // namespace ProgramFiles

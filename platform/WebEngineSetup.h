#pragma once

#include <QString>

class QWebEngineProfile;
class QObject;

namespace WebEngineSetup {

// Sets the Chromium flags once, before the application object exists.
// --no-sandbox is added only when the process runs as root, where the
// sandbox cannot start. Flags already in the environment are kept.
void prepareFlags();

// A named profile whose cookies, cache and storage live under folder and so
// survive a restart (an unnamed profile forgets everything). One engine at a
// time uses a profile folder: the profile holds a lock on a file in it for
// its life, which ends with the process however it ends. When another
// process (or another profile of this one) holds that lock, or the folder
// cannot be locked, the result is an in-memory profile of its own for this
// run, and nothing is said.
QWebEngineProfile *persistentProfile(const QString &name, const QString &folder, QObject *parent = nullptr);

// A profile that keeps everything in memory and forgets it at its end, with
// the settings of a persistent one.
QWebEngineProfile *memoryProfile(QObject *parent = nullptr);

// The file that marks a profile folder as in use.
QString profileLockPath(const QString &folder);

} // namespace WebEngineSetup

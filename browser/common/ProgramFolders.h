#pragma once

#include <QString>

// Where the browser keeps what it writes. The program folder is
// self-contained: the browser runs portable, with its web profile and its
// store beside the program, whenever it may write there. An installed
// package's folder is not writable; then both live in the user's data folder,
// the store as a copy of the one delivered with the program.
namespace ProgramFolders {

// The folder (with a trailing separator) that holds the web profile and the
// store in use: the program folder when writable, else the user's data
// folder. Both arguments end with a separator.
QString dataFolder(const QString &programFolder, bool programFolderWritable, const QString &userDataFolder);

// Whether this user may create files in folder.
bool isWritable(const QString &folder);

// The user's data folder for the browser, with a trailing separator.
QString userDataFolder();

// The web profile's folder inside the data folder.
QString profileFolder(const QString &dataFolder);

// Copies the delivered store of programFolder into dataFolder unless the data
// folder has one already (or is the program folder). The copy is made under
// a temporary name, flushed to the disk and renamed into place, so an
// interrupted copy or a power cut never leaves a part of a store. False, with a message in *error, when it failed; a
// missing delivered store is not copied and not an error (the window says
// the program is damaged).
bool copyDeliveredStore(const QString &programFolder, const QString &dataFolder, QString *error);

// All of the above at start: the data folder for the program folder, with the
// store copied into it when it is the user's. A failed copy is reported in
// *error; the data folder is still the answer.
QString prepare(const QString &programFolder, QString *error);

} // namespace ProgramFolders

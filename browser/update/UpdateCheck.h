// The network half of the online update check: it asks the update server for
// its version file and, when the installed version differs, fetches the
// updater. It runs on a worker thread and never touches the store or a
// window; the window reads reg before and acts on the answer after.
#pragma once

#include "store/ProgramFiles.h"
#include "platform/FtpClient.h"
#include "platform/Signature.h"

#include <QString>

struct UpdateCheckRequest {
    QString ip, yhm, mm, ser;  // reg, read before the check
    QString appPath;            // the program folder, with a trailing separator
    Signature::PublicKey key;   // update files must be signed with it
};

struct UpdateCheckResult {
    enum class Outcome {
        NetworkProblem,  // no connection or no login
        ServerMoved,     // the version file names another address (maybe empty)
        UpToDate,        // reg.ser equals the server's version
        UpdaterReady,    // a signed lzup.dll lies in the program folder
        BadSignature,    // a signature is missing or does not hold
        Failed,          // a transfer or a local file failed; errorText says how
        Stopped,         // abandoned (the window is closing)
    };
    Outcome outcome = Outcome::Failed;
    QString newAddress;  // ServerMoved
    // Failed: the message box's text. NetworkProblem, BadSignature: what
    // went wrong, in Chinese words, naming the server or the file.
    QString errorText;
};

// The check's network steps in order: connect and log in, fetch and verify
// the version file, compare the address and the version, fetch and verify the
// updater when needed. ftp is the caller's so it can abort() it; it is
// disconnected at the end whatever the outcome, so an address the window
// records takes effect at the next check.
UpdateCheckResult runUpdateCheck(const UpdateCheckRequest &request, FtpClient &ftp);

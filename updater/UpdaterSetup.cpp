/*
 * Builds the updater's settings for one program folder: the browser's process name, the window
 * timings, and a source that checks updates against the built-in public key within the FTP
 * timeouts. The fault-point build lets environment variables change these values.
 */
#include "updater/UpdaterSetup.h"

#include "UpdateKey.h"
#include "updater/FaultPoints.h"
#include "updater/ProgramFolder.h"

#ifdef LZUP_FAULT_POINTS
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#endif

UpdaterSetup UpdaterSetup::forFolder(const QString &folder)
{
    UpdaterSetup s;
    s.job.folder = folder;
    s.job.processName = ProgramFiles::browser;
    FtpTimeouts timeouts = FtpTimeouts::defaults();
#ifdef LZUP_FAULT_POINTS
    // The tests end stand-in browsers by their full path, never a browser of
    // the real name that someone is using.
    if (qEnvironmentVariableIsSet("LZUP_TEST_PROCESS_NAME"))
        s.job.processName = qEnvironmentVariable("LZUP_TEST_PROCESS_NAME");
    if (qEnvironmentVariableIsSet("LZUP_TEST_FAST")) {
        s.timings = {200, 30, 100};
        s.job.ending = {300, 2000};
        timeouts = {3000, 3000, 3};
    }
#endif
    s.source = std::make_shared<TFtpSource>(Signature::parsePublicKey(QByteArray(kUpdatePublicKey)), timeouts);
    return s;
}

#ifdef LZUP_FAULT_POINTS
void FaultPoints::reach(const char *point)
{
    const char *wanted = std::getenv("LZUP_FAULT");
    // SIGKILL cannot be caught, so the process ends at once with no cleanup, at exactly the point
    // LZUP_FAULT names; an unset variable never matches.
    if (wanted && std::strcmp(wanted, point) == 0)
        ::kill(::getpid(), SIGKILL);
}
#endif

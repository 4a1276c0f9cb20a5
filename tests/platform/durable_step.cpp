// The fault tests' helper: one change of a file through DurableFile, in a
// process of its own so that a test can end it between two steps, or limit
// the size of the files it may write, or run it as a user without rights.
//
//   lzdurablestep write TARGET SIZE [STEP [AS_NOBODY]]   content: SIZE bytes 'n'
//   lzdurablestep copy  TARGET SOURCE [STEP [AS_NOBODY]]
//   lzdurablestep lock  PATH                              holds it until stdin closes
//
// STEP names the step after which the process kills itself ("-": none).
// Prints "ok" or the outcome's error and exits 0 or 1.
#include "platform/DurableFile.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <grp.h>
#include <unistd.h>

namespace {

DurableFile::Step killAfter = DurableFile::Step::None;

DurableFile::Step stepNamed(const char *name)
{
    using S = DurableFile::Step;
    const struct { const char *name; S step; } steps[] = {
        {"open", S::Open}, {"write", S::Write}, {"sync-file", S::SyncFile},
        {"rename", S::Rename}, {"sync-folder", S::SyncFolder},
    };
    for (const auto &s : steps) {
        if (std::strcmp(s.name, name) == 0)
            return s.step;
    }
    return S::None;
}

void hook(DurableFile::Step done, const QString &)
{
    if (done == killAfter)
        ::raise(SIGKILL);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QByteArray what = argv[1];
    const QString target = QString::fromLocal8Bit(argv[2]);
    // "File too large" as an error, as the programs that write files see it.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 5 && ::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    if (argc > 4) {
        killAfter = stepNamed(argv[4]);
        DurableFile::setStepHook(hook);
    }

    DurableFile::Outcome o;
    if (what == "write" && argc > 3) {
        o = DurableFile::write(target, QByteArray(QByteArray(argv[3]).toInt(), 'n'));
    } else if (what == "copy" && argc > 3) {
        o = DurableFile::copy(QString::fromLocal8Bit(argv[3]), target);
    } else if (what == "lock") {
        DurableFile::Lock lock;
        o = lock.acquire(target, true);
        std::printf("%s\n", o ? "held" : qPrintable(o.errorString()));
        std::fflush(stdout);
        char c;
        while (o && ::read(0, &c, 1) > 0) {
        }
        return o ? 0 : 1;
    } else {
        return 2;
    }
    std::printf("%s\n", o ? "ok" : qPrintable(o.errorString()));
    return o ? 0 : 1;
}

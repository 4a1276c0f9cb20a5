#include "platform/ProcessList.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <unistd.h>

namespace ProcessList {

namespace {

const char deletedSuffix[] = " (deleted)";

QString readExecutable(pid_t pid)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return {};  // gone, a kernel thread, or another user's process
    target.truncate(n);
    // A program whose file was replaced or deleted while it runs still counts
    // as that file.
    if (target.endsWith(deletedSuffix))
        target.chop(int(sizeof deletedSuffix) - 1);
    return QFile::decodeName(target);
}

// Identity of a live process: its start time in clock ticks since boot, or 0
// when it is gone or a zombie (it has exited; only its parent's wait is left).
unsigned long long liveStartTime(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks and ')': fields start
    // after the last ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is the state (field 3); the start time is field 22.
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return 0;
    return fields[19].toULongLong();
}

QChar foldLatin(QChar c)
{
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}

bool equalsFoldingLatin(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldLatin(a[i]) != foldLatin(b[i]))
            return false;
    return true;
}

} // namespace

std::vector<Process> running()
{
    std::vector<Process> list;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return list;
    const pid_t self = ::getpid();
    while (dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        QString exe = readExecutable(pid_t(pid));
        if (!exe.isEmpty())
            list.push_back({pid_t(pid), exe});
    }
    ::closedir(proc);
    std::sort(list.begin(), list.end(), [](const Process &a, const Process &b) { return a.pid < b.pid; });
    return list;
}

bool matchesFileName(const QString &executable, const QString &name)
{
    if (name.isEmpty())
        return false;
    const QStringView whole(executable);
    const QStringView fileName = whole.mid(executable.lastIndexOf(u'/') + 1);
    return equalsFoldingLatin(fileName, name) || equalsFoldingLatin(whole, name);
}

EndResult endProcesses(const QString &name, const EndOptions &options)
{
    struct Target {
        pid_t pid;
        unsigned long long start;
    };
    std::vector<Target> targets;
    EndResult result;
    for (const Process &p : running()) {
        if (!matchesFileName(p.executable, name))
            continue;
        ++result.matched;
        const unsigned long long start = liveStartTime(p.pid);
        if (start == 0)
            continue;  // exited since the walk
        result.result = ::kill(p.pid, SIGTERM) == 0 ? 1 : 0;
        if (result.result)
            targets.push_back({p.pid, start});
    }

    auto alive = [](const Target &t) { return liveStartTime(t.pid) == t.start; };
    auto waitGone = [&](int ms) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            targets.erase(std::remove_if(targets.begin(), targets.end(), [&](const Target &t) { return !alive(t); }),
                          targets.end());
            if (targets.empty() || deadline.hasExpired())
                return;
            QThread::msleep(20);
        }
    };

    waitGone(options.graceMs);
    // A program that ignores the polite request is ended outright.
    for (const Target &t : targets)
        ::kill(t.pid, SIGKILL);
    if (!targets.empty())
        waitGone(options.waitMs);
    result.stillAlive = int(targets.size());
    return result;
}

} // namespace ProcessList

int EndProcessesByFileName(const QString &name)
{
    return ProcessList::endProcesses(name).result;
}

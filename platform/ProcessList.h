#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

// The running processes of the system, read from /proc.
namespace ProcessList {

struct Process {
    pid_t pid = 0;
    QString executable;  // the path of its program file, without " (deleted)"
};

// Every process whose program file can be read, in ascending pid order. The
// calling process is left out.
std::vector<Process> running();

// True when executable matches name: its file-name part (after the last '/')
// or the whole path equals name, ignoring the case of the Latin letters a-z
// only; every other character compares exactly.
bool matchesFileName(const QString &executable, const QString &name);

struct EndOptions {
    int graceMs = 1500;  // from SIGTERM to SIGKILL
    int waitMs = 3000;   // after SIGKILL, until the processes are gone
};

struct EndResult {
    int result = 0;       // of the last termination attempted: 1 sent, 0 refused; 0 when none matched
    int matched = 0;      // processes that matched
    int stillAlive = 0;   // matched processes still there when the wait ended
};

// Ends every process (but the caller) whose program file matches name: SIGTERM,
// then SIGKILL for those still alive after the grace, then waits, bounded, until
// they are gone. A process counts as gone when it has exited (a zombie too) or
// its pid now belongs to another process.
EndResult endProcesses(const QString &name, const EndOptions &options = {});

} // namespace ProcessList

// The result of the last termination attempted (non-zero for success), 0 when
// no process matched. Returns only once the matched processes are gone or the
// bounded wait is over.
int EndProcessesByFileName(const QString &name);

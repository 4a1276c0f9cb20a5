// Programs a test starts beside itself: children that go when the test goes,
// and an X display of the test's own with a window manager on it.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts a program; its standard output goes to out (when given), and what
// it says to the file log (when given).
inline pid_t startChild(const std::vector<std::string> &args, int out = -1, const std::string &log = {})
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The child goes when the test goes, even when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (out >= 0)
            dup2(out, STDOUT_FILENO);
        if (!log.empty()) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                if (out < 0)
                    dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
            }
        }
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The first line a child writes to the pipe's read end fd, without its end;
// empty when the child ended first. Closes fd.
inline std::string readLine(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    close(fd);
    return line;
}

inline void stopChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Xvfb on a free display with openbox on it. The test's windows, and the
// programs it starts, run on xcb there, never on a desktop's own session.
class XvfbDesktop
{
public:
    XvfbDesktop() = default;
    XvfbDesktop(const XvfbDesktop &) = delete;
    XvfbDesktop &operator=(const XvfbDesktop &) = delete;
    ~XvfbDesktop()
    {
        stopChild(m_openbox);
        stopChild(m_xvfb);
    }

    // Before QApplication. False, with the reason on standard error, when
    // Xvfb does not start.
    bool start(const char *screen = "1024x768x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_xvfb = fork();
        if (m_xvfb == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the display's number once it accepts connections.
        const std::string number = readLine(fds[0]);
        if (number.empty()) {
            fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
        unsetenv("XDG_CURRENT_DESKTOP");
        m_openbox = startChild({"openbox", "--sm-disable"});
        return true;
    }

    // After QApplication: waits until the window manager is up, which it is
    // once it names its check window on the root (10 s at the most).
    static void waitForWindowManager()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(3000);
            if (xprop.readAllStandardOutput().contains("window id"))
                return;
            QTest::qWait(100);
        }
    }

private:
    pid_t m_xvfb = -1;
    pid_t m_openbox = -1;
};

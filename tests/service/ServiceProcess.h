// The real lzservice, started on a free loopback port, and a small HTTP client that
// speaks to it over raw sockets (so a test controls every byte, the client's own
// address and how long it waits).
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

extern char **environ;

// The program, started with "--port 0" and the given options; ended with SIGTERM.
// `store` is its SQLite data file or its PostgreSQL database ("postgresql://…").
class ServiceProcess {
public:
    explicit ServiceProcess(const std::string &store, const std::vector<std::string> &options = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<std::string> args = {LZSERVICE_PROGRAM, "--host", "127.0.0.1", "--port", "0",
                                         store.rfind("postgresql://", 0) == 0 ? "--database" : "--data", store};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, LZSERVICE_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }

    ~ServiceProcess()
    {
        if (pid_ > 0 && !stopped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }

    pid_t pid() const { return pid_; }
    // The test has reaped the process itself.
    void forget() { stopped_ = true; }

    // Waits (up to 20 s) for "listening on 127.0.0.1:PORT"; returns the port or 0.
    int waitForPort()
    {
        std::string line;
        while (pid_ > 0 && line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                return 0;
            char buffer[256];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0)
            return 0;
        return std::stoi(line.substr(prefix.size()));
    }

    // Sends SIGTERM and returns the exit status (-1 when it did not exit normally).
    int stop()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        stopped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool stopped_ = false;
};

// Runs the program to its end with `args`; its exit status (-1: it did not exit) and
// everything it printed.
inline std::pair<int, std::string> runProgram(const std::vector<std::string> &args)
{
    std::string command = LZSERVICE_PROGRAM;
    for (const auto &arg : args) {
        command += " '";
        for (const char c : arg)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    std::string output;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, ""};
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct HttpReply {
    int status = 0;                              // 0: no reply (closed or timed out)
    bool closed = false;                         // the server closed the connection
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string header(const std::string &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// One TCP connection to the service, from 127.0.0.1 or another loopback address.
class RawConnection {
public:
    RawConnection(int port, const std::string &from = "127.0.0.1")
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || connect(fd_, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
            if (fd_ >= 0)
                close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return fd_ >= 0; }

    // Sends all of `text`; false when the server has closed the connection.
    bool send(const std::string &text)
    {
        std::size_t done = 0;
        while (fd_ >= 0 && done < text.size()) {
            const ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return fd_ >= 0;
    }

    // Reads one reply, waiting at most `timeoutMs` for each piece of it.
    HttpReply read(int timeoutMs = 10000)
    {
        HttpReply reply;
        std::size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill(timeoutMs, reply))
                return reply;
        }
        std::size_t lineEnd = buffer_.find("\r\n");
        const std::string statusLine = buffer_.substr(0, lineEnd);
        if (statusLine.size() >= 12)
            reply.status = std::atoi(statusLine.c_str() + 9);
        while (lineEnd < headEnd) {
            const std::size_t next = buffer_.find("\r\n", lineEnd + 2);
            const std::string line = buffer_.substr(lineEnd + 2, next - lineEnd - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                reply.headers[name] = value;
            }
            lineEnd = next;
        }
        buffer_.erase(0, headEnd + 4);
        const std::size_t length = static_cast<std::size_t>(std::atoll(reply.header("content-length").c_str()));
        const bool bodyless = headOnly_ || reply.status == 304 || reply.status == 204;
        while (!bodyless && buffer_.size() < length) {
            HttpReply ignored;
            if (!fill(timeoutMs, ignored))
                break;
        }
        if (!bodyless) {
            reply.body = buffer_.substr(0, length);
            buffer_.erase(0, std::min(length, buffer_.size()));
        }
        return reply;
    }

    // True when the server closes the connection (within `timeoutMs`) without a reply.
    bool closedWithoutReply(int timeoutMs = 10000)
    {
        HttpReply reply;
        while (fill(timeoutMs, reply)) {
        }
        return reply.closed && buffer_.empty();
    }

    // Everything the server sends from now until it closes the connection, or until
    // nothing comes for `timeoutMs`; closed says which.
    std::string readUntilClosed(int timeoutMs, bool &closed)
    {
        HttpReply reply;
        while (fill(timeoutMs, reply)) {
        }
        closed = reply.closed;
        std::string bytes;
        bytes.swap(buffer_);
        return bytes;
    }

    // A request with the service's own Host header and the given extra header lines.
    bool request(int port, const std::string &method, const std::string &target,
                 const std::string &extraHeaders = "")
    {
        headOnly_ = method == "HEAD";
        return send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"
                    + extraHeaders + "\r\n");
    }

private:
    // Reads what is there; false on close (reply.closed), time-out or error.
    bool fill(int timeoutMs, HttpReply &reply)
    {
        if (fd_ < 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char chunk[16384];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            reply.closed = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool headOnly_ = false;
};

// One GET (or other method) on a connection of its own.
inline HttpReply httpRequest(int port, const std::string &target, const std::string &extraHeaders = "",
                             const std::string &method = "GET", const std::string &from = "127.0.0.1")
{
    RawConnection connection(port, from);
    if (!connection.connected() || !connection.request(port, method, target, extraHeaders))
        return {};
    return connection.read();
}

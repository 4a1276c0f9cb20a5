// A stand-in browser for the updater's tests. Copies of this file carry a
// mark at their end ("\nLZMARK:<text>\n") that tells one build from another.
//   (no argument)    appends its mark to "started.txt" beside itself, ends
//   --wait           prints "ready" and waits to be ended
//   --ignore-term    the same, but ignores SIGTERM
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

static std::string selfPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

static std::string mark(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "\nLZMARK:";
    const size_t at = content.rfind(key);
    if (at == std::string::npos)
        return "unmarked";
    const size_t end = content.find('\n', at + key.size());
    return content.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

int main(int argc, char **argv)
{
    const std::string self = selfPath();
    if (argc > 1 && (std::strcmp(argv[1], "--wait") == 0 || std::strcmp(argv[1], "--ignore-term") == 0)) {
        if (std::strcmp(argv[1], "--ignore-term") == 0)
            std::signal(SIGTERM, SIG_IGN);
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    std::ofstream out(folder + "started.txt", std::ios::app);
    out << mark(self) << '\n';
    return 0;
}

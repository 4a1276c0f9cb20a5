// Download speed of our FTP client beside the curl command: a 100 MB file
// from a pyftpdlib server on a loopback port, both in active mode (the mode
// the updater uses), each into a file in the same folder (our client
// syncs the file before naming it; curl is timed without and with sync(1)). Runs alternate
// after one warm-up each; medians and their ratio are printed.
//
//   bench_ftp [runs] [megabytes]        defaults: 5 runs, 100 MB
#include "platform/FtpClient.h"
#include "tests/common/FtpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("LZ_SOURCE_DIR"))
        qputenv("LZ_SOURCE_DIR", LZ_SOURCE_DIR);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    const qint64 size = megabytes * 1024 * 1024;

    QTemporaryDir dir;
    const QString root = dir.filePath("server");
    QDir().mkpath(root);
    {
        QFile big(root + "/big.bin");
        big.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        QRandomGenerator rng(42);
        for (qint64 done = 0; done < size; done += chunk.size()) {
            rng.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            big.write(chunk);
        }
    }
    FtpTestServer server;
    if (!server.start(root, "bench", "bench")) {
        std::fprintf(stderr, "FTP server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }

    const QString ours = dir.filePath("ours.bin");
    const QString theirs = dir.filePath("curl.bin");
    const QString url = QStringLiteral("ftp://bench:bench@%1/big.bin").arg(server.address());

    auto runOurs = [&]() -> double {
        QFile::remove(ours);
        QElapsedTimer t;
        t.start();
        FtpClient ftp;
        ftp.setHost(server.address());
        ftp.setUser("bench", "bench");
        if (!ftp.connectToServer() || !ftp.download("big.bin", ours)) {
            std::fprintf(stderr, "our client failed: %s\n", qPrintable(ftp.errorString()));
            std::exit(1);
        }
        ftp.disconnect();
        return t.nsecsElapsed() / 1e9;
    };
    auto runCurl = [&](bool durable) -> double {
        QFile::remove(theirs);
        QElapsedTimer t;
        t.start();
        QProcess curl;
        curl.start("curl", {"-sS", "--ftp-port", "-", "-o", theirs, url});
        if (!curl.waitForFinished(300000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            std::exit(1);
        }
        if (durable) {
            // Our client puts the file on the disk before it names it; so
            // does this run of curl's, through sync(1).
            QProcess sync;
            sync.start("sync", {theirs});
            sync.waitForFinished(300000);
        }
        return t.nsecsElapsed() / 1e9;
    };

    runOurs();
    runCurl(false);
    std::vector<double> a, b, c;
    for (int i = 0; i < runs; ++i) {
        a.push_back(runOurs());
        b.push_back(runCurl(false));
        c.push_back(runCurl(true));
        std::printf("run %d: ours %.3f s, curl %.3f s, curl + sync %.3f s\n", i + 1, a.back(), b.back(), c.back());
    }
    if (QFileInfo(ours).size() != size || QFileInfo(theirs).size() != size) {
        std::fprintf(stderr, "a download is short\n");
        return 1;
    }
    const double mb = double(size) / (1024 * 1024);
    const double oursS = median(a), curlS = median(b), durableS = median(c);
    std::printf("\n%lld MB, %d runs, medians:\n", qint64(megabytes), runs);
    std::printf("  our FtpClient  %.3f s  %.0f MB/s\n", oursS, mb / oursS);
    std::printf("  curl command   %.3f s  %.0f MB/s\n", curlS, mb / curlS);
    std::printf("  curl + sync    %.3f s  %.0f MB/s\n", durableS, mb / durableS);
    std::printf("  ours / curl speed: %.2f; ours / (curl + sync): %.2f\n", curlS / oursS, durableS / oursS);
    return 0;
}

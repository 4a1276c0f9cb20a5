// What one capture costs in memory: the process's resident size before and
// after a whole-screen capture, a second one, a region capture and a region
// cut, on the screen the program runs on (run.sh: a 3840 × 2160 Xvfb).
#include "browser/capture/CaptureCommands.h"
#include "browser/capture/CapturePicture.h"
#include "browser/capture/qy.h"
#include "browser/capture/tbSave.h"
#include "tests/common/FakeMainHost.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <functional>

namespace {

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Runs the event loop for the full ms, not just until idle, so deferred work such as paints and
// pending deletions finishes before the next reading.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Polls done() between event batches for at most 10 seconds; the final call to done() lets a
// condition met on the last pass still count as success.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Memory the program's allocations hold now (not what the allocator keeps
// for later).
double liveMiB()
{
    // uordblks counts bytes in use in the heap arenas and hblkhd counts blocks malloc mapped
    // directly, so large image buffers show up here even though they never sit in an arena.
    const struct mallinfo2 m = mallinfo2();
    return (m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Resident memory of the writable segments shared with the X server: the
// windows' backing stores and the grab's transfer buffer.
double windowBuffersMiB()
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    double kib = 0;
    bool shared = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A mapping's header line starts with its address range, such as "7f00-7f80 rw-s ...", and
        // its permissions decide whether the Rss: lines that follow are counted; attribute lines
        // such as "Rss:" end in ':' and so never reset the flag.
        if (fields.size() >= 2 && fields[0].contains('-') && !fields[0].endsWith(':'))
            shared = fields[1] == "rw-s";
        else if (shared && line.startsWith("Rss:"))
            kib += fields.value(1).toDouble();
    }
    return kib / 1024.0;
}

// For a 32-bit image of 3840 × 2160 this is 3840 × 2160 × 4 = 33,177,600 bytes, about 31.6 MiB.
double pictureMiB(const QImage &picture)
{
    return picture.sizeInBytes() / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FakeMainHost host;
    host.resize(800, 600);
    host.show();
    TCaptureCommands commands(host, &host);
    // The baseline is taken only after a second of settling, so the window's own start-up is not
    // charged to the first capture.
    settle(1000);
    const double start = residentMiB();
    std::printf("screen %dx%d, at rest: %.1f MiB resident, allocated %.1f MiB, window buffers %.1f MiB\n", host.screen()->geometry().width(),
                host.screen()->geometry().height(), start, liveMiB(), windowBuffersMiB());

    auto preview = [&host] {
        // Only direct children of host are searched, so a preview owned by the region window
        // cannot be mistaken for this one.
        return host.findChild<TfrmtbSave *>(QStringLiteral("frmtbSave"), Qt::FindDirectChildrenOnly);
    };
    for (int round = 1; round <= 2; ++round) {
        commands.MenuItem7Click();
        if (!waitFor([&] { return preview() && preview()->isVisible(); }))
            return 1;
        settle(1000);
        std::printf("whole screen #%d: picture %.1f MiB, resident %.1f MiB (+%.1f), allocated %.1f MiB, window buffers %.1f MiB\n", round,
                    pictureMiB(preview()->imgTbSave->picture()), residentMiB(), residentMiB() - start, liveMiB(), windowBuffersMiB());
        // The preview is hidden rather than destroyed, so the second round runs with the first
        // preview still alive.
        preview()->hide();
        settle(300);
    }

    auto frmQy = [&host] { return host.findChild<TfrmQy *>(QStringLiteral("frmQy"), Qt::FindDirectChildrenOnly); };
    for (int round = 1; round <= 2; ++round) {
        commands.MenuItem8Click();
        if (!waitFor([&] { return frmQy() && frmQy()->isVisible(); }))
            return 1;
        settle(1000);
        std::printf("region window #%d: picture %.1f MiB, resident %.1f MiB (+%.1f), allocated %.1f MiB, window buffers %.1f MiB\n", round,
                    pictureMiB(frmQy()->Image1->picture()), residentMiB(), residentMiB() - start, liveMiB(), windowBuffersMiB());
        // Two presses at (100, 100) and (1100, 900) mark opposite corners; the region is 1100 −
        // 100 = 1000 wide and 900 − 100 = 800 tall, as the printed label says.
        frmQy()->Image1MouseDown(Qt::LeftButton, 100, 100);
        frmQy()->Image1MouseDown(Qt::LeftButton, 1100, 900);
        settle(1000);
        // This search has no FindDirectChildrenOnly flag, so it finds the cut's preview anywhere
        // under frmQy.
        auto *cut = frmQy()->findChild<TfrmtbSave *>(QStringLiteral("frmtbSave"));
        std::printf("region cut #%d (1000x800): picture %.1f MiB, resident %.1f MiB (+%.1f), allocated %.1f MiB, window buffers %.1f MiB\n", round,
                    pictureMiB(cut->imgTbSave->picture()), residentMiB(), residentMiB() - start, liveMiB(), windowBuffersMiB());
        cut->hide();
        settle(300);
    }
    return 0;
}

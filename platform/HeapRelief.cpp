#include "platform/HeapRelief.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapRelief {

void tuneAllocator()
{
#if defined(__GLIBC__)
    // Blocks of up to 32 MiB come from the heap. Every frame a window
    // composes with a web view (on xcb) copies the window's whole backing
    // store, 4 MiB at 1280 × 800 and 8 MiB at 1920 × 1080: taken from the
    // system each time, such a copy page-faults every page of it afresh, which
    // cost the first page's start about 100 ms of the main thread's time. The
    // freed heap goes back to the system when trimNow() runs (after the first
    // page, after tabs close), and the top of the heap at once above 16 MiB.
    // Fixed values also stop glibc from moving them after the first large free.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
}

void trimNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void trimSoon(int delayMs)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // One pair of timers for the process, owned by the application so that
    // they go with it; every request starts the first again. The engine
    // finishes tearing a closed page down after the page object is gone (its
    // renderer's channel, caches), so a second trim a few seconds later takes
    // what that freed.
    static QPointer<QTimer> soon;
    static QPointer<QTimer> later;
    if (!soon) {
        soon = new QTimer(app);
        soon->setSingleShot(true);
        later = new QTimer(app);
        later->setSingleShot(true);
        later->setInterval(5000);
        QObject::connect(soon, &QTimer::timeout, [] {
            trimNow();
            later->start();
        });
        QObject::connect(later, &QTimer::timeout, [] { trimNow(); });
    }
    later->stop();
    soon->start(delayMs);
}

} // namespace HeapRelief

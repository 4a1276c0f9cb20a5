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
    // A fixed threshold also stops glibc from raising it after the first large
    // free, which is what left the first paints' buffers in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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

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
    // One timer for the process, owned by the application so that it goes
    // with it; every request starts it again.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] { trimNow(); });
    }
    timer->start(delayMs);
}

} // namespace HeapRelief

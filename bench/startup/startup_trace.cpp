// A trace of the main thread of any Qt program, loaded with LD_PRELOAD: the
// moment (CLOCK_MONOTONIC) and the main thread's processor time of every
// event the application delivers, and of every time its event loop goes to
// sleep and wakes, one line each, into the file named by LZ_TRACE_FILE.
// trace.py runs the programs with it and tells where their time went; the
// programs themselves are not changed.
//
// Line: <monotonic µs> <thread cpu µs> <what> [<event type> <class> <object name> <detail>]
//   what: start (the library loaded), app (QApplication being made), event
//   (an event is delivered), done (the delivery of an event of a kind whose
//   whole time counts, such as a paint, ended), block, awake, end.
#include <QAbstractEventDispatcher>
#include <QMetaEnum>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace {

FILE *out = nullptr;
// A child forked by the program writes nothing of its parent's trace.
pid_t owner = 0;

long long micros(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

void stamp(const char *what, const char *rest = "")
{
    if (out && getpid() == owner)
        std::fprintf(out, "%lld %lld %s%s\n", micros(CLOCK_MONOTONIC), micros(CLOCK_THREAD_CPUTIME_ID), what, rest);
}

class Tracer : public QObject
{
public:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!out || event == m_delivering || getpid() != owner)
            return false;
        char detail[96] = "";
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent *>(event)->rect();
            std::snprintf(detail, sizeof detail, " %dx%d+%d+%d", r.width(), r.height(), r.x(), r.y());
        } else if (event->type() == QEvent::Resize) {
            const QSize s = static_cast<QResizeEvent *>(event)->size();
            std::snprintf(detail, sizeof detail, " %dx%d", s.width(), s.height());
        }
        const QByteArray name = receiver->objectName().toUtf8();
        const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        std::fprintf(out, "%lld %lld event %s %s %s%s\n", micros(CLOCK_MONOTONIC), micros(CLOCK_THREAD_CPUTIME_ID),
                     type ? type : QByteArray::number(int(event->type())).constData(),
                     receiver->metaObject()->className(), name.isEmpty() ? "-" : name.constData(), detail);
        if (!timed(event->type()))
            return false;
        // Delivered from here, so that its end is seen: the filters and the
        // receiver's handler run as they would have (this filter lets the
        // event pass the second time).
        QEvent *outer = m_delivering;
        m_delivering = event;
        QCoreApplication::instance()->notify(receiver, event);
        m_delivering = outer;
        stamp("done");
        return true;
    }

private:
    static bool timed(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::Expose:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Polish:
        case QEvent::LayoutRequest:
        case QEvent::Timer:
        case QEvent::MetaCall:
            return true;
        default:
            return false;
        }
    }

    QEvent *m_delivering = nullptr;
};

// The event loop's sleeps, once it has a dispatcher.
void watchEventLoop()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        // Written out while the thread has nothing else to do.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
            stamp("block");
            std::fflush(out);
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { stamp("awake"); });
    } else {
        QTimer::singleShot(0, watchEventLoop);
    }
}

void install()
{
    auto *app = QCoreApplication::instance();
    stamp("app");
    app->installEventFilter(new Tracer);
    watchEventLoop();
}

struct Start
{
    Start()
    {
        const char *file = std::getenv("LZ_TRACE_FILE");
        // The engine's helper processes are started with the program's
        // environment: they load nothing of the trace.
        unsetenv("LD_PRELOAD");
        if (!file)
            return;
        out = std::fopen(file, "w");
        if (!out)
            return;
        owner = getpid();
        std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
        stamp("start");
        qAddPreRoutine(install);
    }
    ~Start()
    {
        if (out && getpid() == owner) {
            stamp("end");
            std::fclose(out);
            out = nullptr;
        }
    }
} start;

} // namespace

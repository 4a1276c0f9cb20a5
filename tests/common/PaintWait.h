#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QWidget>

// Asks widget to paint itself anew and waits until it has (at most
// timeoutMs): a picture taken then shows what the widget draws now. A window
// whose children cover it whole gets no paint of its own, so a paint of any
// of its widgets counts.
inline bool waitForPaint(QWidget *widget, int timeoutMs = 5000)
{
    class PaintSeen : public QObject
    {
    public:
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } seen;
    QList<QPointer<QWidget>> watched{widget};
    for (QWidget *child : widget->findChildren<QWidget *>())
        watched.append(child);
    for (QWidget *w : watched) {
        w->installEventFilter(&seen);
        w->update();
    }
    const bool painted = QTest::qWaitFor([&seen] { return seen.painted; }, timeoutMs);
    for (QWidget *w : watched) {
        if (w)
            w->removeEventFilter(&seen);
    }
    return painted;
}

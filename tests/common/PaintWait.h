#pragma once

#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

// Asks widget to paint itself anew and waits until it has (at most
// timeoutMs): a picture taken then shows what the widget draws now.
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
    widget->installEventFilter(&seen);
    widget->update();
    const bool painted = QTest::qWaitFor([&seen] { return seen.painted; }, timeoutMs);
    widget->removeEventFilter(&seen);
    return painted;
}

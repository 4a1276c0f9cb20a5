#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Paces the repaints that a page's progress causes in a window's own
// controls (its status text, progress bar, tab captions). On xcb every frame
// of a window that holds a web view composes the whole window anew, however
// small the change; a page's load changes its status many times a second.
// While the pacer holds, the held widgets do not repaint and deferred changes
// wait; at most an interval after the hold began they are all shown in one
// frame. What the widgets hold (their texts, values, visibility) changes at
// once; only their painting waits.
class PaintPacer : public QObject
{
    Q_OBJECT
public:
    explicit PaintPacer(int intervalMs, QObject *parent = nullptr);

    // A widget whose repaints wait while the pacer holds.
    void addHeldWidget(QWidget *widget);
    // Starts holding, unless it holds already; the hold ends intervalMs later.
    void hold();
    bool isHolding() const { return m_timer.isActive(); }
    // Runs change when the hold ends, after the changes deferred before it,
    // or now when the pacer does not hold; never once context is gone.
    void defer(QObject *context, std::function<void()> change);
    // Ends the hold now (the user asked for something the held widgets show):
    // the deferred changes run and the held widgets repaint.
    void release();

private:
    struct Change
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    QList<QPointer<QWidget>> m_widgets;
    QList<Change> m_changes;
    QTimer m_timer;
};

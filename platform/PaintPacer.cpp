#include "platform/PaintPacer.h"

#include <utility>

PaintPacer::PaintPacer(int intervalMs, QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PaintPacer::release);
}

void PaintPacer::addHeldWidget(QWidget *widget)
{
    m_widgets.append(widget);
    if (isHolding())
        widget->setUpdatesEnabled(false);
}

void PaintPacer::hold()
{
    if (isHolding())
        return;
    for (const QPointer<QWidget> &widget : std::as_const(m_widgets)) {
        if (widget)
            widget->setUpdatesEnabled(false);
    }
    m_timer.start();
}

void PaintPacer::defer(QObject *context, std::function<void()> change)
{
    if (!isHolding()) {
        change();
        return;
    }
    m_changes.append({context, std::move(change)});
}

void PaintPacer::release()
{
    m_timer.stop();
    // A change may hold again or defer more: those wait for the next frame.
    const QList<Change> changes = std::exchange(m_changes, {});
    for (const Change &change : changes) {
        if (change.context)
            change.run();
    }
    if (isHolding())
        return;
    // Updates enabled again repaint the whole widget: what changed while
    // held is drawn in the next frame.
    for (const QPointer<QWidget> &widget : std::as_const(m_widgets)) {
        if (widget)
            widget->setUpdatesEnabled(true);
    }
}

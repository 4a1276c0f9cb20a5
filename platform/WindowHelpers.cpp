#include "platform/WindowHelpers.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWindow>

namespace WindowHelpers {

void setRoundedRegion(QWidget *window, int ellipse)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, window->width(), window->height()), ellipse / 2.0, ellipse / 2.0);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

namespace {

// Moves the window while a button is held on the handle. The window system's
// move is asked for first; where it has none (no window manager), the window
// follows the mouse by hand.
class DragMover : public QObject
{
public:
    DragMover(QWidget *handle, QWidget *window, std::function<bool()> allowed)
        : QObject(handle), m_window(window), m_allowed(std::move(allowed))
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_window)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (m_allowed && !m_allowed())
                return false;
            auto *e = static_cast<QMouseEvent *>(event);
            m_byHand = false;
            if (QWindow *w = m_window->window()->windowHandle(); w && w->startSystemMove())
                return true;
            m_byHand = true;
            m_offset = e->globalPosition().toPoint() - m_window->window()->frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            if (m_byHand) {
                auto *e = static_cast<QMouseEvent *>(event);
                m_window->window()->move(e->globalPosition().toPoint() - m_offset);
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (m_byHand) {
                m_byHand = false;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_allowed;
    bool m_byHand = false;
    QPoint m_offset;
};

} // namespace

void enableDragMove(QWidget *handle, QWidget *window, std::function<bool()> allowed)
{
    new DragMover(handle, window, std::move(allowed));
}

void showOver(QWidget *window, QWidget *owner, void (QWidget::*show)())
{
    if (owner) {
        // Made now, so that the owner is known before the window system
        // first sees the window. Not through winId(): that asks for a native
        // widget, and Qt then makes every child of the window's parent native
        // too (a region window's picture would miss pointer moves on Wayland).
        struct Maker : QWidget
        {
            using QWidget::create;
        };
        void (QWidget::*create)(WId, bool, bool) = &Maker::create;
        (window->*create)(0, true, true);
        QWidget *top = owner->window();
        if (QWindow *handle = window->windowHandle(); handle && top->windowHandle())
            handle->setTransientParent(top->windowHandle());
    }
    (window->*show)();
    window->raise();
    window->activateWindow();
}

namespace {

// Waits for a window to be exposed, then runs a function once.
class ExposeWaiter : public QObject
{
public:
    ExposeWaiter(QWindow *window, QObject *context, std::function<void()> then, int patienceMs)
        : QObject(context), m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(patienceMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            // After the window system's own handling of the event.
            QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    void run()
    {
        if (m_done)
            return;
        m_done = true;
        if (m_window)
            m_window->removeEventFilter(this);
        std::function<void()> then = std::move(m_then);
        deleteLater();
        then();
    }

    QPointer<QWindow> m_window;
    std::function<void()> m_then;
    bool m_done = false;
};

} // namespace

void whenExposed(QWidget *window, QObject *context, std::function<void()> then, int patienceMs)
{
    QWindow *handle = window->windowHandle();
    if (!handle || handle->isExposed()) {
        then();
        return;
    }
    new ExposeWaiter(handle, context, std::move(then), patienceMs);
}

} // namespace WindowHelpers

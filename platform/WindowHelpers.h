#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

// Helpers for borderless windows.
namespace WindowHelpers {

// Gives window rounded corners: a region of a rounded rectangle of its size
// with corner ellipses of ellipse × ellipse pixels.
void setRoundedRegion(QWidget *window, int ellipse = 10);

// Pressing a mouse button on handle moves window with the mouse, through the
// window system's own move where there is one. allowed, when given, is asked
// at each press (a title bar drags only a window in the normal state).
void enableDragMove(QWidget *handle, QWidget *window, std::function<bool()> allowed = {});

// Shows window (a top-level window owned by owner) above owner and gives it the
// focus. Where the window system stacks a program's windows by ownership and
// activation rather than by the order they were raised (Wayland), the window
// becomes owner's transient child and asks for activation; owner must be on
// the screen by then. show is the way to show it (show, showMaximized, ...).
void showOver(QWidget *window, QWidget *owner, void (QWidget::*show)() = &QWidget::show);

// Runs then once window is on the screen, at once when it already is, and at
// the latest after patienceMs when the window system never says so. Nothing
// runs once context is gone.
void whenExposed(QWidget *window, QObject *context, std::function<void()> then, int patienceMs = 2000);

// The one instance of T named name among owner's children: found again when
// it exists, made by create (which must give it owner as parent) when not.
template<typename T, typename Create>
T *ownedInstance(QObject *owner, const QString &name, Create create)
{
    if (auto *found = owner->findChild<T *>(name, Qt::FindDirectChildrenOnly))
        return found;
    T *made = create();
    made->setObjectName(name);
    return made;
}

} // namespace WindowHelpers

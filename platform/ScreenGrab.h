#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>

// A picture of the primary screen, one device pixel to one picture pixel.
namespace ScreenGrab {

// Hands the picture to done, now (X11) or later (the desktop's screenshot
// portal of a Wayland session answers when it has the picture); a null picture
// when no grab is possible. done runs on the caller's thread, at most once, and
// never after context is destroyed.
using Done = std::function<void(QImage)>;
void grabPrimaryScreen(QObject *context, Done done);

// True on a Wayland session (XDG_SESSION_TYPE or WAYLAND_DISPLAY say so), where
// a plain X11 grab through XWayland gives a black picture.
bool isWaylandSession();

// The part of a picture of the whole desktop that shows the primary screen:
// desktop and primary in the desktop's own coordinates, scaled to the picture's
// size and kept inside it.
QRect portalCropRect(const QSize &picture, const QRect &desktop, const QRect &primary);

} // namespace ScreenGrab

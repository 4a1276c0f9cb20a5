// What both capture ways share: the screen grab they use, the save of a
// picture as BMP data, and the message when the desktop allows no grab.
#pragma once

#include "platform/ScreenGrab.h"

#include <QImage>
#include <QString>

#include <functional>

class QWidget;

namespace CaptureSupport {

// Takes a picture of the primary screen and hands it to done (a null picture
// when there is none). Tests put a picture of their own in its place.
using Grabber = std::function<void(QObject *context, ScreenGrab::Done done)>;
Grabber screenGrabber();

// " 保存": asks for a file name and writes picture there as BMP data. Cancel
// writes nothing; a file that cannot be written is reported to the user, and
// the window and its picture stay as they were. True when a file was written.
bool savePicture(QWidget *window, const QImage &picture);

// Writes picture to path as BMP data, whatever the name's extension, adding
// none. Returns the message for the user, empty on success.
QString writeBitmap(const QString &path, const QImage &picture);

// The save dialog; tests answer in the user's place (empty: cancelled).
using FileNameHook = std::function<QString(QWidget *window)>;
void setFileNameHook(FileNameHook hook);

// The desktop gave no picture of the screen.
void reportGrabFailure(QWidget *parent);
extern const char *const GrabFailedText;

} // namespace CaptureSupport

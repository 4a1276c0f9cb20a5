#pragma once

#include "platform/SkinWidgets.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The browser's own pictures: the seven 1024 × 768 backgrounds and the glyphs
// of its buttons.
namespace Pictures {

// The built-in backgrounds, numbered as the stored choice numbers them.
enum Background {
    Designed = -1,
    LightBlue = 0,
    LightYellow = 1,
    Pink = 2,
    FreshGreen = 3,
    LightPurple = 4,
    InkWash = 5,
};

// A 1024 × 768 background, drawn anew at whatever size it is shown: the
// window keeps no pixels of it between paints.
PanelPicture backgroundDrawing(int which);
// Its pixels at 1024 × 768.
QImage background(int which);

// The 40 × 40 blue disc of the dialogs' icons; each draws its own mark on it.
QImage iconDisc();

// A button glyph drawn at size (the button makes its lit and pressed forms).
QPixmap glyph(const QString &name, QSize size);

} // namespace Pictures

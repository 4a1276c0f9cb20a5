// The parts the region window and the preview share: the bottom panel with
// " 保存" and "取肖", the corner button, and where they sit.
#pragma once

#include <QSize>

class PicturePanel;
class QPushButton;
class QWidget;
class SkinButton;

namespace CaptureWidgets {

// A 30-pixel white panel, stretching the picture it is given, with the
// buttons " 保存" (save) and "取肖" (close), 60 × 22 each, at its right.
PicturePanel *bottomPanel(QWidget *window, QPushButton **save, QPushButton **close);
// The smallest window that shows the panel's buttons whole and leaves the
// corner button clear of a small picture in the middle of the area above.
QSize minimumSize();
// The flat 39 × 39 picture button of the top right corner.
SkinButton *cornerButton(QWidget *window);
// The picture fills the window above the panel; the panel along the bottom;
// the corner button in the top right corner.
void layOut(QWidget *window, QWidget *picture, PicturePanel *panel, SkinButton *corner);

} // namespace CaptureWidgets

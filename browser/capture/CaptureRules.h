// The rules of a region cut: which rectangle two clicks mark, and which
// picture pixel lies under the mouse.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace CaptureRules {

// The region marked by a first click at start and a second at end, in picture
// pixels: left and top at the smaller coordinates, as wide and as high as the
// corners lie apart, kept inside a picture of the given size. Empty when the
// corners share a row or a column: there is nothing to cut.
QRect region(const QPoint &start, const QPoint &end, const QSize &picture);

// The picture pixel under a mouse position given in a widget's own
// coordinates, when the picture is shown one picture pixel to one device pixel
// from the widget's top-left corner.
QPoint picturePixel(const QPointF &position, qreal devicePixelRatio);

} // namespace CaptureRules

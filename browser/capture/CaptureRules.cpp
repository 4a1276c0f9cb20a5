#include "browser/capture/CaptureRules.h"

#include <QtMath>

namespace CaptureRules {

QRect region(const QPoint &start, const QPoint &end, const QSize &picture)
{
    const QRect marked(qMin(start.x(), end.x()), qMin(start.y(), end.y()), qAbs(end.x() - start.x()),
                       qAbs(end.y() - start.y()));
    if (marked.isEmpty())
        return {};
    // A mouse that left the picture during a drag reports points outside it.
    return marked.intersected(QRect(QPoint(0, 0), picture));
}

QPoint picturePixel(const QPointF &position, qreal devicePixelRatio)
{
    // A device pixel comes back as a logical position that may fall a hair
    // short of it once multiplied again (1.25 × 0.8 is not quite 1).
    constexpr qreal slack = 1e-6;
    return QPoint(qFloor(position.x() * devicePixelRatio + slack), qFloor(position.y() * devicePixelRatio + slack));
}

} // namespace CaptureRules

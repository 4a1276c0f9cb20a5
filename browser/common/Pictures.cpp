/*
 * Supplies the browser's drawn pictures from compiled-in SVG resources. backgroundDrawing maps a
 * stored choice to one background file and wraps a renderer in a panel picture that redraws at the
 * target's size; background rasterises that at 1024 × 768. glyph renders one named SVG into a
 * transparent pixmap. The resources are registered once, before the first file is opened.
 */
#include "browser/common/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

#include <memory>

// The pictures are compiled into the browser's static library, whose
// resources must be registered by hand before first use.
static void registerResources()
{
    // The static initialiser runs the registration once per process, on the first call; later
    // calls only read the flag.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace Pictures {

static QString backgroundFile(int which)
{
    switch (which) {
    case LightBlue: return QStringLiteral(":/backgrounds/lightblue.svg");
    case LightYellow: return QStringLiteral(":/backgrounds/lightyellow.svg");
    case Pink: return QStringLiteral(":/backgrounds/pink.svg");
    case FreshGreen: return QStringLiteral(":/backgrounds/freshgreen.svg");
    case LightPurple: return QStringLiteral(":/backgrounds/lightpurple.svg");
    case InkWash: return QStringLiteral(":/backgrounds/inkwash.svg");
    default: return QStringLiteral(":/backgrounds/designed.svg");
    }
}

PanelPicture backgroundDrawing(int which)
{
    // Any number outside 0..5, such as -1 or 7, gives the designed background.
    const int key = (which >= LightBlue && which <= InkWash) ? which : Designed;
    registerResources();
    // The drawing closure shares the renderer, so it outlives this call and every copy of the
    // picture draws from the same parsed file.
    auto renderer = std::make_shared<QSvgRenderer>(backgroundFile(key));
    return PanelPicture(QSize(1024, 768), [renderer](QPainter &p, const QRectF &target) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // White goes under the SVG, so transparent parts of a background show white rather than
        // what was painted there before.
        p.fillRect(target, Qt::white);
        renderer->render(&p, target);
        p.restore();
    });
}

QImage background(int which)
{
    return backgroundDrawing(which).toImage();
}

QImage iconDisc()
{
    QImage icon(40, 40, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x96), 1.5));
    p.setBrush(QColor(0x31, 0x69, 0xC6));
    p.drawEllipse(QRectF(2, 2, 36, 36));
    return icon;
}

QPixmap glyph(const QString &name, QSize size)
{
    registerResources();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/glyphs/%1.svg").arg(name));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter is ended before the pixmap is returned, so the pixmap handed back is no longer
    // being painted on.
    p.end();
    return pixmap;
}

} // namespace Pictures

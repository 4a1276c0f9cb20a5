#include "browser/capture/CapturePicture.h"

#include "browser/capture/CaptureRules.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

TCapturePicture::TCapturePicture(QWidget *parent, Mode mode)
    : QWidget(parent), m_mode(mode)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCapturePicture::setPicture(QImage picture)
{
    m_picture = std::move(picture);
    update();
}

void TCapturePicture::releasePicture()
{
    m_picture = QImage();
    update();
}

void TCapturePicture::setMode(Mode mode)
{
    m_mode = mode;
    update();
}

void TCapturePicture::setGuides(std::optional<QPoint> at)
{
    if (at == m_guides)
        return;
    if (m_guides)
        updateStrips(guideStrips(*m_guides));
    m_guides = at;
    if (m_guides)
        updateStrips(guideStrips(*m_guides));
}

void TCapturePicture::setBand(std::optional<QRect> band)
{
    if (band == m_band)
        return;
    if (m_band)
        updateStrips(bandStrips(*m_band));
    m_band = band;
    if (m_band)
        updateStrips(bandStrips(*m_band));
}

QList<QRect> TCapturePicture::guideStrips(const QPoint &at) const
{
    // A vertical line down the whole picture and a horizontal one across it;
    // where they cross the pixel is inverted twice and shows through.
    return {QRect(at.x(), 0, 1, m_picture.height()), QRect(0, at.y(), m_picture.width(), 1)};
}

QList<QRect> TCapturePicture::bandStrips(const QRect &band)
{
    // The outline of the pixels a cut would take, each pixel inverted once.
    const QRect r = band.normalized();
    if (r.width() <= 0 || r.height() <= 0) {
        if (r.width() <= 0 && r.height() <= 0)
            return {QRect(r.topLeft(), QSize(1, 1))};
        return {QRect(r.left(), r.top(), qMax(r.width(), 1), qMax(r.height(), 1))};
    }
    QList<QRect> strips{QRect(r.left(), r.top(), r.width(), 1)};
    if (r.height() > 1)
        strips << QRect(r.left(), r.bottom(), r.width(), 1);
    if (r.height() > 2) {
        strips << QRect(r.left(), r.top() + 1, 1, r.height() - 2);
        if (r.width() > 1)
            strips << QRect(r.right(), r.top() + 1, 1, r.height() - 2);
    }
    return strips;
}

void TCapturePicture::updateStrips(const QList<QRect> &strips)
{
    const qreal dpr = devicePixelRatioF();
    const QPoint offset = unscaledOffset();
    QRegion dirty;
    for (QRect s : strips) {
        // Device pixels to the logical pixels that cover them.
        s.translate(offset);
        const int left = qFloor(s.left() / dpr);
        const int top = qFloor(s.top() / dpr);
        const int right = qCeil((s.left() + s.width()) / dpr);
        const int bottom = qCeil((s.top() + s.height()) / dpr);
        dirty += QRect(left, top, right - left + 1, bottom - top + 1);
    }
    update(dirty);
}

void TCapturePicture::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_picture.isNull()) {
        p.fillRect(event->rect(), Qt::white);
        return;
    }
    if (m_mode == Mode::Fit) {
        // Whatever size the window was given, the picture keeps its shape.
        const QRectF target = fitted();
        p.fillRect(event->rect(), Qt::white);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_picture);
        return;
    }
    // Paint in device pixels: the picture one to one, whatever the screen's
    // scale. (Setting the picture's own device pixel ratio instead would
    // detach it and make a second full-size copy.)
    const qreal dpr = devicePixelRatioF();
    p.fillRect(event->rect(), Qt::white);
    p.scale(1 / dpr, 1 / dpr);
    p.translate(unscaledOffset());
    p.drawImage(QPoint(0, 0), m_picture);
    if (!m_guides && !m_band)
        return;
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QList<QRect> strips;
    if (m_guides)
        strips += guideStrips(*m_guides);
    if (m_band)
        strips += bandStrips(*m_band);
    for (const QRect &s : strips)
        p.fillRect(s, Qt::white);
}

QRectF TCapturePicture::fitted() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return QRectF(rect());
    const QSizeF shown = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QPoint TCapturePicture::unscaledOffset() const
{
    // A picture smaller than the area sits in its middle, on whole device
    // pixels; a larger one from the top-left corner.
    const qreal dpr = devicePixelRatioF();
    const int areaWidth = qFloor(width() * dpr);
    const int areaHeight = qFloor(height() * dpr);
    return QPoint(qMax(0, (areaWidth - m_picture.width()) / 2), qMax(0, (areaHeight - m_picture.height()) / 2));
}

QPointF TCapturePicture::unscaledPosition(const QPointF &position) const
{
    return position - QPointF(unscaledOffset()) / devicePixelRatioF();
}

QPointF TCapturePicture::positionOf(const QPoint &pixel) const
{
    return QPointF(pixel + unscaledOffset()) / devicePixelRatioF();
}

void TCapturePicture::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = CaptureRules::picturePixel(unscaledPosition(event->position()), devicePixelRatioF());
    emit mouseMoved(at.x(), at.y());
}

void TCapturePicture::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = CaptureRules::picturePixel(unscaledPosition(event->position()), devicePixelRatioF());
    emit mousePressed(event->button(), at.x(), at.y());
}

// The picture area of the capture windows: a captured picture, fitted into the
// area with its shape kept or shown unscaled (one picture pixel to one device
// pixel, in the middle of an area larger than itself), with the marks of a
// region selection painted over it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class TCapturePicture : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Fit, Unscaled };

    explicit TCapturePicture(QWidget *parent = nullptr, Mode mode = Mode::Unscaled);

    // The window's one copy of its picture.
    void setPicture(QImage picture);
    const QImage &picture() const { return m_picture; }
    void releasePicture();
    void setMode(Mode mode);

    // Marks, in picture pixels. They are painted over the shown picture in an
    // inverting look and never enter the picture itself.
    void setGuides(std::optional<QPoint> at);
    void setBand(std::optional<QRect> band);
    std::optional<QPoint> guides() const { return m_guides; }
    std::optional<QRect> band() const { return m_band; }
    // Where a pixel of the unscaled picture lies in the area, in logical
    // pixels: what a pointer resting on it reports.
    QPointF positionOf(const QPoint &pixel) const;

signals:
    // Positions in picture pixels.
    void mouseMoved(int x, int y);
    void mousePressed(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Where a fitted picture lies in the area, in logical pixels.
    QRectF fitted() const;
    // Where an unscaled picture's top-left corner lies, in device pixels.
    QPoint unscaledOffset() const;
    // A position in the area to one from the unscaled picture's corner.
    QPointF unscaledPosition(const QPointF &position) const;
    // The one-pixel strips that make up the marks, in picture pixels.
    QList<QRect> guideStrips(const QPoint &at) const;
    static QList<QRect> bandStrips(const QRect &band);
    void updateStrips(const QList<QRect> &strips);

    QImage m_picture;
    Mode m_mode;
    std::optional<QPoint> m_guides;
    std::optional<QRect> m_band;
};

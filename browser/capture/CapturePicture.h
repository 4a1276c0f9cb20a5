// The picture area of the capture windows: a captured picture, stretched over
// the area or shown unscaled (one picture pixel to one device pixel), with the
// marks of a region selection painted over it.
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
    enum class Mode { Stretch, Unscaled };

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

signals:
    // Positions in picture pixels.
    void mouseMoved(int x, int y);
    void mousePressed(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The one-pixel strips that make up the marks, in picture pixels.
    QList<QRect> guideStrips(const QPoint &at) const;
    static QList<QRect> bandStrips(const QRect &band);
    void updateStrips(const QList<QRect> &strips);

    QImage m_picture;
    Mode m_mode;
    std::optional<QPoint> m_guides;
    std::optional<QRect> m_band;
};

#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// A flat progress bar without caption: a border, a background colour and the
// filled part drawn from a bar picture.
class SkinProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit SkinProgressBar(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setPosition(int position);  // clamped to the range
    int position() const { return m_position; }
    void setBorderColor(const QColor &c) { m_border = c; update(); }
    void setColor(const QColor &c) { m_color = c; update(); }
    void setBarPicture(const QPixmap &picture) { m_bar = picture; update(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_min = 0, m_max = 100, m_position = 0;
    QColor m_border = Qt::gray, m_color = Qt::white;
    QPixmap m_bar;
};

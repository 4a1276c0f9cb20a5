/*
 * A progress bar without caption; the setters keep the range and position consistent, and
 * paintEvent draws the background, the filled part and a one-pixel border.
 */
#include "updater/SkinProgressBar.h"

#include <QPainter>

#include <algorithm>

SkinProgressBar::SkinProgressBar(QWidget *parent) : QWidget(parent) {}

void SkinProgressBar::setRange(int minimum, int maximum)
{
    m_min = minimum;
    // A smaller maximum is raised to minimum, so setRange(10, 5) gives 10..10, and the position is
    // clamped again.
    m_max = std::max(minimum, maximum);
    setPosition(m_position);
}

void SkinProgressBar::setPosition(int position)
{
    m_position = std::clamp(position, m_min, m_max);
    update();
}

void SkinProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), m_color);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int span = m_max - m_min;
    // A 102-pixel-wide bar has a 100-pixel inner part, so range 0..200 at position 50 fills
    // 100*50/200 = 25 pixels; an empty range fills nothing.
    const int filled = span > 0 ? inner.width() * (m_position - m_min) / span : 0;
    if (filled > 0) {
        const QRect done(inner.left(), inner.top(), filled, inner.height());
        if (m_bar.isNull())
            p.fillRect(done, palette().highlight());
        else
            p.drawPixmap(done, m_bar);
    }
    p.setPen(m_border);
    p.drawRect(frame);
}

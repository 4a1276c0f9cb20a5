#include "browser/shell/TabStrip.h"

#include <QMouseEvent>
#include <QToolButton>

TabStrip::TabStrip(QWidget *parent)
    : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setMouseTracking(true);
    setMovable(true);
    // Qt names its scroll arrows in English only.
    for (auto [arrow, name] : {std::pair("ScrollLeftButton", "向左滚动标签"), std::pair("ScrollRightButton", "向右滚动标签")}) {
        if (auto *button = findChild<QToolButton *>(QLatin1String(arrow)))
            button->setAccessibleName(QString::fromUtf8(name));
    }
}

void TabStrip::setFixedTabWidth(int width)
{
    if (m_fixedWidth == width)
        return;
    m_fixedWidth = width;
    // Let the bar lay its tabs out again with the new width.
    setElideMode(elideMode());
    updateGeometry();
    update();
}

QSize TabStrip::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    size.setHeight(qMax(size.height(), 22));
    if (m_fixedWidth > 0)
        size.setWidth(m_fixedWidth);
    return size;
}

void TabStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressedTab = tabAt(event->position().toPoint());
        if (m_pressedTab >= 0)
            m_grabOffset = event->position().toPoint().x() - tabRect(m_pressedTab).left();
    }
    QTabBar::mousePressEvent(event);
}

// A drag of the first tab moves nothing; a drag of another tab stops with its
// left edge at the first tab's right edge.
void TabStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_pressedTab < 0 || count() < 2) {
        QTabBar::mouseMoveEvent(event);
        return;
    }
    if (m_pressedTab == 0)
        return;
    QPointF position = event->position();
    const qreal leftmost = tabRect(0).right() + 1 + m_grabOffset;
    if (position.x() >= leftmost) {
        QTabBar::mouseMoveEvent(event);
        return;
    }
    position.setX(leftmost);
    QMouseEvent held(event->type(), position, mapToGlobal(position), event->button(), event->buttons(),
                     event->modifiers(), event->pointingDevice());
    QTabBar::mouseMoveEvent(&held);
}

void TabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedTab = -1;
    QTabBar::mouseReleaseEvent(event);
    const int index = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0)
        emit clickedActive(index);
    else if (event->button() == Qt::MiddleButton && index >= 0)
        emit middleClicked(index);
}

TabControl::TabControl(QWidget *parent)
    : QTabWidget(parent), m_strip(new TabStrip(this))
{
    setTabBar(m_strip);
    setDocumentMode(false);
}

TabControl::LayoutInputs TabControl::layoutInputs() const
{
    return {size(), m_strip->sizeHint(), m_strip->minimumSizeHint(), m_strip->tabRect(m_strip->currentIndex()),
            m_strip->isVisibleTo(this)};
}

bool TabControl::event(QEvent *event)
{
    // A tab's new caption asks the control to lay itself out again, and a
    // tab widget then repaints all of itself, the page's area with it: a whole
    // frame of the window for a word on the strip. When nothing the layout
    // comes from has changed, it would come out the same; the request goes,
    // and the strip repaints alone.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        const LayoutInputs now = layoutInputs();
        if (now == m_laidOutFor)
            return true;
        m_laidOutFor = now;
    }
    return QTabWidget::event(event);
}

// Shown or resized, the control lays itself out.
void TabControl::resizeEvent(QResizeEvent *event)
{
    QTabWidget::resizeEvent(event);
    if (isVisible())
        m_laidOutFor = layoutInputs();
}

void TabControl::showEvent(QShowEvent *event)
{
    QTabWidget::showEvent(event);
    m_laidOutFor = layoutInputs();
}

void TabControl::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    emit tabClosed();
}

#pragma once

#include <QTabBar>
#include <QTabWidget>

// The tab strip of the main window: white, rounded tabs; blue text on the
// selected tab, grey on the others, navy under the mouse; a fixed tab width
// once one is set. Tabs can be dragged to a new place, except that the first
// tab stays first: it does not move, and no tab goes before it.
class TabStrip : public QTabBar
{
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    void setFixedTabWidth(int width);
    int fixedTabWidth() const { return m_fixedWidth; }

signals:
    // A tab was clicked, after the click made it the active one.
    void clickedActive(int index);
    // A tab was clicked with the middle button.
    void middleClicked(int index);

protected:
    QSize tabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_fixedWidth = 0;
    // The tab the left button went down on, and how far right of its left
    // edge: the dragged tab's left edge stays that far left of the mouse.
    int m_pressedTab = -1;
    int m_grabOffset = 0;
};

// A tab control whose strip is a TabStrip.
class TabControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TabControl(QWidget *parent = nullptr);
    TabStrip *strip() const { return m_strip; }

signals:
    // A tab was taken out of the control.
    void tabClosed();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void tabRemoved(int index) override;

private:
    // What the control's layout comes from: its size, the strip's wanted
    // sizes and the selected tab's place on it.
    struct LayoutInputs
    {
        QSize size, stripHint, stripMinimum;
        QRect selectedTab;
        bool stripShown = false;
        bool operator==(const LayoutInputs &o) const
        {
            return size == o.size && stripHint == o.stripHint && stripMinimum == o.stripMinimum
                   && selectedTab == o.selectedTab && stripShown == o.stripShown;
        }
    };
    LayoutInputs layoutInputs() const;

    TabStrip *m_strip;
    LayoutInputs m_laidOutFor;
};

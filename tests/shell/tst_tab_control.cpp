// The main window's tab control lays its strip out as the tabs change, and a
// caption that leaves the strip's size as it was repaints the strip alone:
// the pages' area below it (the web page, a whole frame of the window)
// is not painted again for a word on the strip.
#include "browser/shell/TabStrip.h"

#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// What each watched widget was asked to paint.
class PaintLog : public QObject
{
public:
    QHash<QObject *, QRegion> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TabControlTest : public QObject
{
    Q_OBJECT
private slots:
    void stripFollowsItsTabs_data();
    void stripFollowsItsTabs();
};

void TabControlTest::stripFollowsItsTabs_data()
{
    QTest::addColumn<int>("fixedWidth");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stripSizeKept");

    // The first tab alone follows its caption; from the first added tab on,
    // every tab is as wide as the fixed width.
    QTest::newRow("fixed width, a longer caption") << 150 << "caption:一个很长很长的网页标题" << true;
    QTest::newRow("fixed width, the same caption again") << 150 << "caption:首页" << true;
    QTest::newRow("fixed width, another tab selected") << 150 << "select:1" << true;
    QTest::newRow("caption's width, a longer caption") << 0 << "caption:一个很长很长的网页标题" << false;
    QTest::newRow("caption's width, a shorter caption") << 0 << "caption:页" << false;
    QTest::newRow("fixed width, a tab added") << 150 << "add" << false;
    QTest::newRow("fixed width, a tab removed") << 150 << "remove" << false;
}

void TabControlTest::stripFollowsItsTabs()
{
    QFETCH(int, fixedWidth);
    QFETCH(QString, change);
    QFETCH(bool, stripSizeKept);

    QWidget window;
    window.resize(800, 600);
    auto *layout = new QVBoxLayout(&window);
    auto *control = new TabControl;
    layout->addWidget(control);
    control->addTab(new QWidget, QStringLiteral("首页"));
    control->addTab(new QWidget, QStringLiteral("第二页"));
    if (fixedWidth > 0)
        control->strip()->setFixedTabWidth(fixedWidth);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(control->strip()->size(), control->strip()->sizeHint());

    auto *pages = control->findChild<QStackedWidget *>();
    QVERIFY(pages);
    const QRect pagesArea = pages->geometry();
    const QSize stripBefore = control->strip()->size();
    PaintLog log;
    control->installEventFilter(&log);
    control->strip()->installEventFilter(&log);

    const QString argument = change.section(QLatin1Char(':'), 1);
    if (change.startsWith(QLatin1String("caption:")))
        control->tabBar()->setTabText(0, argument); // as the tab manager sets captions
    else if (change.startsWith(QLatin1String("select:")))
        control->setCurrentIndex(argument.toInt());
    else if (change == QLatin1String("add"))
        control->addTab(new QWidget, QStringLiteral("第三页"));
    else if (change == QLatin1String("remove"))
        control->removeTab(1);

    // Laid out: the strip has the size it asks for, the pages keep theirs.
    QTRY_COMPARE(control->strip()->size(), control->strip()->sizeHint());
    QCOMPARE(control->strip()->size() == stripBefore, stripSizeKept);
    QCOMPARE(pages->geometry(), pagesArea);
    if (stripSizeKept && change.startsWith(QLatin1String("caption:"))) {
        // The strip shows the caption in the window's next frame, and
        // whatever else was to be painted is painted in that frame too.
        QTRY_VERIFY(!log.painted.value(control->strip()).isEmpty());
        QVERIFY2(!log.painted.value(control).intersects(pagesArea),
                 "a caption that keeps the strip's size repainted the pages' area");
    }
}

QTEST_MAIN(TabControlTest)
#include "tst_tab_control.moc"

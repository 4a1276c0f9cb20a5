// The capture's pure rules: the region two clicks mark, the picture pixel
// under the mouse at any screen scale, and the primary screen's part of a
// picture of the whole desktop.
#include "browser/capture/CaptureRules.h"
#include "platform/ScreenGrab.h"

#include <QtTest>

// Tests pure functions only; QTEST_APPLESS_MAIN runs them without an application object.
class TestCaptureRules : public QObject
{
    Q_OBJECT
private slots:
    void region_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<QRect>("expected");
        // r runs from x 10 to 40 and from y 20 to 60 with the end point left out, so all four
        // drags between its corners give 30 by 40.
        const QRect r(10, 20, 30, 40);
        QTest::newRow("top left to bottom right") << QPoint(10, 20) << QPoint(40, 60) << r;
        QTest::newRow("bottom right to top left") << QPoint(40, 60) << QPoint(10, 20) << r;
        QTest::newRow("top right to bottom left") << QPoint(40, 20) << QPoint(10, 60) << r;
        QTest::newRow("bottom left to top right") << QPoint(10, 60) << QPoint(40, 20) << r;
        // Points one pixel apart in each direction give a 1 by 1 region at the start.
        QTest::newRow("one pixel") << QPoint(5, 5) << QPoint(6, 6) << QRect(5, 5, 1, 1);
        // Rows whose expected rectangle is null accept any empty result, as region() checks below.
        QTest::newRow("same point") << QPoint(7, 7) << QPoint(7, 7) << QRect();
        QTest::newRow("one row") << QPoint(3, 9) << QPoint(80, 9) << QRect();
        QTest::newRow("one column") << QPoint(9, 3) << QPoint(9, 80) << QRect();
        // Clamped to the 100 by 60 picture: x -5 becomes 0, giving a width of 20, and y -8 becomes
        // 0, giving a height of 30.
        QTest::newRow("dragged past the left and top") << QPoint(20, 30) << QPoint(-5, -8) << QRect(0, 0, 20, 30);
        // 90 to 130 stops at 100, giving a width of 10; 50 to 70 stops at 60, giving a height of
        // 10.
        QTest::newRow("dragged past the right and bottom") << QPoint(90, 50) << QPoint(130, 70)
                                                           << QRect(90, 50, 10, 10);
        // Starts at x 120, past the picture's width of 100, so nothing remains.
        QTest::newRow("wholly outside the picture") << QPoint(120, 10) << QPoint(150, 40) << QRect();
    }
    void region()
    {
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(QRect, expected);
        // Every row uses the same 100 by 60 picture.
        const QRect got = CaptureRules::region(start, end, QSize(100, 60));
        if (expected.isNull())
            QVERIFY2(got.isEmpty(), qPrintable(QStringLiteral("got %1,%2 %3x%4")
                                                   .arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        else
            QCOMPARE(got, expected);
    }

    void picturePixel_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("scale 1") << QPointF(37, 412) << 1.0 << QPoint(37, 412);
        // The pixel is the position times the ratio, rounded down: 37.9 gives 37 and 0.2 gives 0.
        QTest::newRow("scale 1, inside a pixel") << QPointF(37.9, 0.2) << 1.0 << QPoint(37, 0);
        QTest::newRow("scale 2") << QPointF(37, 412) << 2.0 << QPoint(74, 824);
        // 37.5 times 2 gives device pixel 75, and 0.5 times 2 gives 1.
        QTest::newRow("scale 2, second device pixel") << QPointF(37.5, 0.5) << 2.0 << QPoint(75, 1);
        // Device pixels 1 and 1001 reach the window as 1 / 1.25 and 1001 / 1.25.
        QTest::newRow("scale 1.25") << QPointF(1 / 1.25, 1001 / 1.25) << 1.25 << QPoint(1, 1001);
        // Position times ratio must give back 7 and 2159 exactly, even where the floating-point
        // product may land just below them.
        QTest::newRow("scale 1.5") << QPointF(7 / 1.5, 2159 / 1.5) << 1.5 << QPoint(7, 2159);
        QTest::newRow("scale 1.75") << QPointF(3 / 1.75, 3839 / 1.75) << 1.75 << QPoint(3, 3839);
    }
    void picturePixel()
    {
        QFETCH(QPointF, position);
        QFETCH(qreal, ratio);
        QFETCH(QPoint, expected);
        QCOMPARE(CaptureRules::picturePixel(position, ratio), expected);
    }

    void portalCrop_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QRect>("primary");
        QTest::addColumn<QRect>("expected");
        // The expected result is the primary screen's place within the desktop, in picture pixels:
        // its offset from the desktop's top left and its size, each times picture width over
        // desktop width.
        QTest::newRow("one screen") << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080)
                                    << QRect(0, 0, 1920, 1080);
        QTest::newRow("one screen at scale 2") << QSize(3840, 2160) << QRect(0, 0, 1920, 1080)
                                               << QRect(0, 0, 1920, 1080) << QRect(0, 0, 3840, 2160);
        QTest::newRow("primary on the right") << QSize(3200, 1080) << QRect(0, 0, 3200, 1080)
                                              << QRect(1280, 0, 1920, 1080) << QRect(1280, 0, 1920, 1080);
        // The desktop starts at y -1024, so a primary screen at y 0 lies 1024 rows into the
        // picture.
        QTest::newRow("primary below, desktop from negative") << QSize(1920, 2104) << QRect(0, -1024, 1920, 2104)
                                                              << QRect(0, 0, 1920, 1080)
                                                              << QRect(0, 1024, 1920, 1080);
        // The scale is 4800 / 3200 = 1.5, so x 1280 becomes 1920 and 1920 by 1080 becomes 2880 by
        // 1620.
        QTest::newRow("primary on the right at scale 1.5")
            << QSize(4800, 1620) << QRect(0, 0, 3200, 1080) << QRect(1280, 0, 1920, 1080)
            << QRect(1920, 0, 2880, 1620);
        // An empty picture gives an empty rectangle, whatever the screens are.
        QTest::newRow("empty picture") << QSize() << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRect();
    }
    void portalCrop()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, desktop);
        QFETCH(QRect, primary);
        QFETCH(QRect, expected);
        QCOMPARE(ScreenGrab::portalCropRect(picture, desktop, primary), expected);
    }
};

QTEST_APPLESS_MAIN(TestCaptureRules)
#include "tst_capture_rules.moc"

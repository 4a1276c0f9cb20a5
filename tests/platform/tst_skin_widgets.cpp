// A panel that draws its picture shows, wherever it is seen, the same pixels
// as the picture drawn whole over the panel, however its paints are cut up.
#include "platform/PaintPacer.h"
#include "platform/SkinWidgets.h"

#include <QPainter>
#include <QTest>

namespace {

// A picture with something in every part: a gradient and a diagonal line, so
// that a piece put in the wrong place shows.
PanelPicture sample()
{
    return PanelPicture(QSize(100, 80), [](QPainter &p, const QRectF &target) {
        QLinearGradient g(target.topLeft(), target.bottomRight());
        g.setColorAt(0, QColor(0x9F, 0xB8, 0xD8));
        g.setColorAt(1, QColor(0x7F, 0x10, 0x20));
        p.fillRect(target, g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(target.topLeft(), target.bottomRight());
    });
}

// The raster engine may smooth an edge a shade differently when the drawing
// is clipped; a piece out of place or missing differs by far more.
bool alike(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 4 && qAbs(qGreen(a) - qGreen(b)) <= 4 && qAbs(qBlue(a) - qBlue(b)) <= 4;
}

QImage drawnWhole(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    sample().draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace

class SkinWidgetsTest : public QObject
{
    Q_OBJECT
private slots:
    void drawnPanelShowsThePicture_data();
    void drawnPanelShowsThePicture();
    void pacedWidgetsPaintTogether();
};

void SkinWidgetsTest::drawnPanelShowsThePicture_data()
{
    QTest::addColumn<QRect>("cover");      // an opaque child over the panel
    QTest::addColumn<QRect>("repainted");  // then painted again
    QTest::newRow("whole panel") << QRect() << QRect(0, 0, 400, 300);
    QTest::newRow("bars around a page") << QRect(1, 44, 398, 231) << QRect(0, 0, 400, 300);
    QTest::newRow("part of a bar again") << QRect(1, 44, 398, 231) << QRect(10, 280, 120, 12);
    QTest::newRow("across drawn and new parts") << QRect(7, 9, 100, 100) << QRect(50, 50, 300, 200);
}

void SkinWidgetsTest::drawnPanelShowsThePicture()
{
    QFETCH(QRect, cover);
    QFETCH(QRect, repainted);
    const QSize size(400, 300);
    PicturePanel panel;
    panel.setPicture(sample());
    panel.resize(size);
    if (cover.isValid()) {
        auto *child = new QWidget(&panel);
        child->setAutoFillBackground(true);
        child->setGeometry(cover);
    }
    // The first paint covers the left half (less the child); the second
    // reaches parts drawn before and parts not drawn yet.
    QPixmap first(size);
    panel.render(&first, QPoint(), QRegion(0, 0, 200, 300));
    QPixmap shown(size);
    shown.fill(Qt::black);
    // render() puts the region's corner at the offset given.
    panel.render(&shown, repainted.topLeft(), QRegion(repainted), QWidget::DrawWindowBackground);

    const QImage expected = drawnWhole(size);
    const QImage got = shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRegion seen(repainted);
    if (cover.isValid())
        seen -= cover;
    for (const QRect &r : seen) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (!alike(got.pixel(x, y), expected.pixel(x, y)))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs: %3 for %4").arg(x).arg(y).arg(got.pixel(x, y), 0, 16).arg(expected.pixel(x, y), 0, 16)));
            }
        }
    }
}

// A paced widget's paints and the deferred changes wait for the end of the
// hold, which comes by itself or when released; a change deferred without a
// hold, or whose context is gone, runs at once or never.
void SkinWidgetsTest::pacedWidgetsPaintTogether()
{
    struct Counting : QWidget
    {
        int paints = 0;
        void paintEvent(QPaintEvent *) override { ++paints; }
    };
    QWidget window;
    window.resize(200, 100);
    auto *status = new Counting;
    status->setParent(&window);
    status->setGeometry(0, 0, 200, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(status->paints > 0);

    PaintPacer pacer(100000);
    pacer.addHeldWidget(status);
    QStringList ran;
    pacer.defer(&window, [&ran] { ran << "unheld"; });
    QCOMPARE(ran, QStringList{"unheld"});

    pacer.hold();
    QVERIFY(!status->updatesEnabled());
    const int paintsBefore = status->paints;
    status->update();
    pacer.defer(&window, [&ran] { ran << "first"; });
    auto *gone = new QObject;
    pacer.defer(gone, [&ran] { ran << "gone"; });
    delete gone;
    pacer.defer(&window, [&ran] { ran << "second"; });
    QCoreApplication::processEvents();
    QCOMPARE(status->paints, paintsBefore);
    QCOMPARE(ran, QStringList{"unheld"});

    pacer.release();
    QCOMPARE(ran, (QStringList{"unheld", "first", "second"}));
    QVERIFY(status->updatesEnabled());
    QTRY_VERIFY(status->paints > paintsBefore);

    // The hold ends by itself.
    PaintPacer quick(10);
    quick.addHeldWidget(status);
    quick.hold();
    quick.defer(&window, [&ran] { ran << "later"; });
    QVERIFY(quick.isHolding());
    QTRY_VERIFY(!quick.isHolding());
    QCOMPARE(ran.last(), QStringLiteral("later"));
    QVERIFY(status->updatesEnabled());
}

QTEST_MAIN(SkinWidgetsTest)
#include "tst_skin_widgets.moc"

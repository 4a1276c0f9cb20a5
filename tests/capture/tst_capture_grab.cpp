// A real grab: the test starts its own Xvfb with openbox and runs on the xcb
// platform there (the offscreen platform only copies our own windows, which
// would prove nothing). A window of ours paints a known pattern at a known
// place; both capture ways must hold exactly its pixels. With QT_SCALE_FACTOR
// set the same holds at that scale.
#include "tests/common/FakeMainHost.h"
#include "tests/common/PaintWait.h"
#include "tests/common/TestDesktop.h"

#include "browser/capture/CaptureCommands.h"
#include "browser/capture/CapturePicture.h"
#include "browser/capture/qy.h"
#include "browser/capture/tbSave.h"
#include "platform/MessageBox.h"
#include "platform/ScreenGrab.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// A loaded machine may take its time to map a window or grab a screen.
constexpr int Patience = 20000;

// A pattern of distinct pixels, in device pixels.
QImage pattern()
{
    QImage image(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(200 - (x + y) % 50, 2 * x, 2 * y + 10));
    return image;
}

// Paints the pattern one pattern pixel to one device pixel.
class PatternWindow : public QWidget
{
public:
    explicit PatternWindow(const QImage &picture)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(picture)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.scale(1 / devicePixelRatioF(), 1 / devicePixelRatioF());
        p.drawImage(QPoint(0, 0), m_picture);
    }

private:
    QImage m_picture;
};

// Shows window and waits until it is on the screen. A window mapped while the
// window manager is still starting can be left unmapped; it is shown again.
bool showOnScreen(QWidget *window)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        window->show();
        if (QTest::qWaitForWindowExposed(window, Patience / 4))
            return true;
        window->hide();
    }
    return false;
}

} // namespace

class TestCaptureGrab : public QObject
{
    Q_OBJECT
private:
    FakeMainHost *host = nullptr;
    TCaptureCommands *commands = nullptr;
    PatternWindow *patternWindow = nullptr;
    const QImage known = pattern();
    QRect place;  // where the pattern lies on the screen, in device pixels
    QList<MessageBox::Request> messages;

    TfrmQy *frmQy() const { return host->findChild<TfrmQy *>(QStringLiteral("frmQy"), Qt::FindDirectChildrenOnly); }
    TfrmtbSave *wholePreview() const
    {
        return host->findChild<TfrmtbSave *>(QStringLiteral("frmtbSave"), Qt::FindDirectChildrenOnly);
    }
    TfrmtbSave *regionPreview() const
    {
        return frmQy() ? frmQy()->findChild<TfrmtbSave *>(QStringLiteral("frmtbSave"), Qt::FindDirectChildrenOnly)
                       : nullptr;
    }

    // A mouse event at a picture pixel, given to the region window's picture
    // at the logical position the window system would report for it.
    void mouse(QEvent::Type type, const QPoint &pixel, Qt::MouseButton button = Qt::NoButton)
    {
        QWidget *image = frmQy()->Image1;
        const QPointF local = QPointF(pixel) / image->devicePixelRatioF();
        QMouseEvent event(type, local, image->mapToGlobal(local), button,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(image, &event);
    }

    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("LZ_CAPTURE_SHOTS");
        if (dir.isEmpty())
            return;
        QImage shot;
        ScreenGrab::grabPrimaryScreen(this, [&shot](QImage picture) { shot = std::move(picture); });
        shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private slots:
    void initTestCase()
    {
        MessageBox::setHook([this](const MessageBox::Request &r) {
            messages << r;
            return QMessageBox::Ok;
        });
        host = new FakeMainHost;
        host->setGeometry(QRect(QPoint(320, 260), QSize(240, 160)));
        commands = new TCaptureCommands(*host, host);

        patternWindow = new PatternWindow(known);
        const qreal dpr = patternWindow->devicePixelRatioF();
        // Logical positions that fall on whole device pixels at 1, 1.5 and 2.
        patternWindow->setGeometry(QRect(QPoint(40, 60), (QSizeF(known.size()) / dpr).toSize()));
        QVERIFY(showOnScreen(host));
        QVERIFY(showOnScreen(patternWindow));
        place = QRect((QPointF(patternWindow->geometry().topLeft()) * dpr).toPoint(), known.size());
        QVERIFY(waitForPaint(patternWindow));
    }

    void cleanupTestCase()
    {
        delete patternWindow;
        delete host;
    }

    // The plain grab: the primary screen in device pixels, pattern included.
    void grab()
    {
        QImage picture;
        bool answered = false;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     ScreenGrab::grabPrimaryScreen(this, [&](QImage p) {
                                         picture = std::move(p);
                                         answered = true;
                                     });
                                     return answered && picture.copy(place) == known;
                                 }()),
                                 Patience);
        // The screen Xvfb was started with, in device pixels at any scale.
        QCOMPARE(picture.size(), QSize(1024, 768));
    }

    void wholeScreen()
    {
        host->trigger(TCommand::MenuItem7);
        QVERIFY(host->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(wholePreview() && wholePreview()->isVisible(), Patience);
        QVERIFY(messages.isEmpty());
        QCOMPARE(wholePreview()->imgTbSave->picture().copy(place), known);
        QTRY_VERIFY_WITH_TIMEOUT(host->isVisible(), Patience);
        QTRY_VERIFY_WITH_TIMEOUT(host->windowState() & Qt::WindowMaximized, Patience);
        QVERIFY(waitForPaint(wholePreview()));
        shoot(QStringLiteral("whole-screen-preview"));
        wholePreview()->suiImageButton2->click();
        host->showNormal();
        host->setGeometry(QRect(QPoint(320, 260), QSize(240, 160)));
    }

    // A cut from a drag in any direction is the screen's rectangle itself.
    void region_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        const QPoint tl = place.topLeft();
        const QPoint br = place.topLeft() + QPoint(place.width(), place.height());
        QTest::newRow("top left to bottom right") << tl << br;
        QTest::newRow("bottom right to top left") << br << tl;
        QTest::newRow("top right to bottom left") << QPoint(br.x(), tl.y()) << QPoint(tl.x(), br.y());
        QTest::newRow("bottom left to top right") << QPoint(tl.x(), br.y()) << QPoint(br.x(), tl.y());
    }
    void region()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        host->trigger(TCommand::MenuItem8);
        QTRY_VERIFY_WITH_TIMEOUT(frmQy() && frmQy()->isVisible(), Patience);
        QVERIFY(messages.isEmpty());
        TfrmQy *qy = frmQy();
        QVERIFY(QTest::qWaitForWindowExposed(qy, Patience));
        const QImage screenPicture = qy->Image1->picture();
        QCOMPARE(screenPicture.copy(place), known);

        mouse(QEvent::MouseMove, first - QPoint(30, 20));
        QCOMPARE(qy->GuidePos, first - QPoint(30, 20));
        mouse(QEvent::MouseButtonPress, first, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, first, Qt::LeftButton);
        mouse(QEvent::MouseMove, (first + second) / 2);
        mouse(QEvent::MouseMove, second);
        QCOMPARE(qy->SelLast, second);
        if (QTest::currentDataTag() == QLatin1String("top left to bottom right")
            && qEnvironmentVariableIsSet("LZ_CAPTURE_SHOTS")) {
            // The live pattern stands above the frozen one; out of the way.
            patternWindow->hide();
            QVERIFY(waitForPaint(qy));
            shoot(QStringLiteral("region-window-band"));
            patternWindow->show();
            QVERIFY(QTest::qWaitForWindowExposed(patternWindow, Patience));
        }
        mouse(QEvent::MouseButtonPress, second, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, second, Qt::RightButton);

        QVERIFY(qy->isHidden());
        TfrmtbSave *preview = regionPreview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->imgTbSave->picture(), known);
        QCOMPARE(preview->imgTbSave->picture(), screenPicture.copy(place));
        if (QTest::currentDataTag() == QLatin1String("top left to bottom right")) {
            QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));
            QVERIFY(waitForPaint(preview));
            shoot(QStringLiteral("region-preview"));
        }
        preview->suiImageButton2->click();
        QTRY_VERIFY_WITH_TIMEOUT(preview->isHidden(), Patience);
    }
};

// Runs the tests on an Xvfb display of their own with openbox.
int main(int argc, char *argv[])
{
    XvfbDesktop desktop;
    if (!desktop.start())
        return 2;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("岚舟Browser"));
    XvfbDesktop::waitForWindowManager();
    TestCaptureGrab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_grab.moc"

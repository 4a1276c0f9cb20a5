// The capture windows against a stand-in main window and a screen picture the
// test makes: both capture ways, the selection, saving and its failures.
#include "tests/common/DeliveredStore.h"
#include "tests/common/FakeMainHost.h"

#include "browser/capture/CaptureCommands.h"
#include "browser/capture/CapturePicture.h"
#include "browser/capture/CaptureSupport.h"
#include "browser/capture/qy.h"
#include "browser/capture/tbSave.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/MessageBox.h"
#include "platform/SkinWidgets.h"
#include "tests/common/TestMain.h"

#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A screen of distinct pixels: any cut shows whether it came from the right
// place.
QImage testScreen()
{
    QImage screen(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) * 64 + 7));
    return screen;
}

} // namespace

class TestCaptureWindows : public QObject
{
    Q_OBJECT
private:
    FakeMainHost *host = nullptr;
    TCaptureCommands *commands = nullptr;
    QImage screen = testScreen();
    bool grabWorks = true;
    QList<MessageBox::Request> messages;
    QString answer;  // what the save dialog answers

    TfrmQy *frmQy() const { return host->findChild<TfrmQy *>(QStringLiteral("frmQy"), Qt::FindDirectChildrenOnly); }
    TfrmtbSave *wholePreview() const
    {
        return host->findChild<TfrmtbSave *>(QStringLiteral("frmtbSave"), Qt::FindDirectChildrenOnly);
    }
    TfrmtbSave *regionPreview() const
    {
        TfrmQy *qy = frmQy();
        return qy ? qy->findChild<TfrmtbSave *>(QStringLiteral("frmtbSave"), Qt::FindDirectChildrenOnly) : nullptr;
    }

    // "区域" and the region window shown with the test's screen.
    TfrmQy *captureRegion()
    {
        host->trigger(TCommand::MenuItem8);
        TfrmQy *qy = frmQy();
        if (!qy)
            return nullptr;
        if (!QTest::qWaitFor([qy] { return qy->isVisible(); }, 3000))
            return nullptr;
        return qy;
    }

    // Mouse events straight to the region window's picture (the offscreen
    // platform has no pointer to move), at a pixel of the picture: the
    // picture, smaller than the screen here, lies in the middle of the window.
    void send(TfrmQy *qy, QEvent::Type type, const QPoint &pixel, Qt::MouseButton button)
    {
        const QPointF at = qy->Image1->positionOf(pixel);
        QMouseEvent event(type, at, qy->Image1->mapToGlobal(at), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(qy->Image1, &event);
    }
    void move(TfrmQy *qy, const QPoint &at) { send(qy, QEvent::MouseMove, at, Qt::NoButton); }
    void click(TfrmQy *qy, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
    {
        move(qy, at);
        send(qy, QEvent::MouseButtonPress, at, button);
        send(qy, QEvent::MouseButtonRelease, at, button);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("岚舟Browser"));
        MessageBox::setHook([this](const MessageBox::Request &r) {
            messages << r;
            return QMessageBox::Ok;
        });
        CaptureSupport::setFileNameHook([this](QWidget *) { return answer; });
    }

    void init()
    {
        messages.clear();
        grabWorks = true;
        host = new FakeMainHost;
        host->showNormal();
        commands = new TCaptureCommands(*host, host);
        commands->setGrabber([this](QObject *, ScreenGrab::Done done) {
            done(grabWorks ? screen : QImage());
        });
    }

    void cleanup()
    {
        delete host;
        host = nullptr;
    }

    // "全屏": the stand-in goes away, the preview covers the screen with the
    // picture stretched over the background panel, and the stand-in comes back
    // maximised although it was in its normal size.
    void wholeScreen()
    {
        host->trigger(TCommand::MenuItem7);
        QVERIFY(host->isHidden());
        QTRY_VERIFY(wholePreview() && wholePreview()->isVisible());
        TfrmtbSave *preview = wholePreview();
        QVERIFY(preview->windowState() & Qt::WindowMaximized);
        QVERIFY(preview->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(preview->imgTbSave->picture(), screen);
        // The preview holds the grabbed picture itself, not a second copy.
        QCOMPARE(preview->imgTbSave->picture().constBits(), screen.constBits());
        QCOMPARE(preview->suiImagePanel1->picture(), host->background);
        QVERIFY(host->isVisible());
        QVERIFY(host->windowState() & Qt::WindowMaximized);
        QCOMPARE(preview->suiImageButton1->text(), QStringLiteral(" 保存"));
        QCOMPARE(preview->suiImageButton2->text(), QStringLiteral("取肖"));

        // "取肖" hides it; the next capture reuses it.
        preview->suiImageButton2->click();
        QVERIFY(preview->isHidden());
        host->trigger(TCommand::MenuItem7);
        QTRY_VERIFY(preview->isVisible());
        QCOMPARE(host->findChildren<TfrmtbSave *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    // "区域": guide lines, a band from the first corner, and the second click
    // (any button) cuts the rectangle into the region preview.
    void region_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("top left to bottom right") << QPoint(30, 40) << QPoint(230, 160) << Qt::LeftButton;
        QTest::newRow("bottom right to top left, right button") << QPoint(230, 160) << QPoint(30, 40)
                                                                << Qt::RightButton;
        QTest::newRow("bottom left to top right, middle button") << QPoint(30, 160) << QPoint(230, 40)
                                                                 << Qt::MiddleButton;
    }
    void region()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(Qt::MouseButton, button);
        TfrmQy *qy = captureRegion();
        QVERIFY(qy);
        QCOMPARE(qy->windowTitle(), QStringLiteral("frmQy"));
        QVERIFY(qy->windowState() & Qt::WindowFullScreen);
        QVERIFY(host->isVisible());
        QCOMPARE(qy->suiImagePanel1->picture(), host->background);
        QVERIFY(qy->GuidesOn);
        QVERIFY(!qy->Image1->guides());

        move(qy, QPoint(12, 13));
        QCOMPARE(qy->Image1->guides(), std::optional<QPoint>(QPoint(12, 13)));
        click(qy, first, button);
        QVERIFY(qy->Selecting);
        QVERIFY(!qy->Image1->guides());
        move(qy, QPoint(100, 100));
        QVERIFY(qy->Image1->band());
        click(qy, second, button);

        // Every row marks the same 200 × 120 pixels.
        const QRect expected(30, 40, 200, 120);
        TfrmtbSave *preview = regionPreview();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(qy->isHidden());
        QVERIFY(!qy->GuidesOn && !qy->Selecting);
        QCOMPARE(preview->imgTbSave->picture(), screen.copy(expected));
        // 200 × 120 is narrower than the buttons need: the window is the
        // smallest that shows them whole, the region in its middle.
        QCOMPARE(preview->size(), QSize(220, 140));
        // The region preview's panel stays plain white.
        QVERIFY(preview->suiImagePanel1->picture().isNull());
        // The region preview is not the whole-screen one.
        QVERIFY(!wholePreview());
    }

    // Two clicks on one point, row or column cut nothing: the region window
    // stays with guide lines where the mouse is.
    void noRegion_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::newRow("same point") << QPoint(50, 50) << QPoint(50, 50);
        QTest::newRow("one row") << QPoint(20, 50) << QPoint(200, 50);
        QTest::newRow("one column") << QPoint(50, 20) << QPoint(50, 150);
    }
    void noRegion()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        TfrmQy *qy = captureRegion();
        QVERIFY(qy);
        click(qy, first);
        click(qy, second);
        QVERIFY(qy->isVisible());
        QVERIFY(qy->GuidesOn);
        QVERIFY(!qy->Selecting);
        QCOMPARE(qy->Image1->guides(), std::optional<QPoint>(second));
        QVERIFY(!qy->Image1->band());
        QVERIFY(!regionPreview() || regionPreview()->isHidden());
        // And a proper second try cuts.
        click(qy, QPoint(10, 10));
        click(qy, QPoint(20, 30));
        QVERIFY(regionPreview() && regionPreview()->isVisible());
        QCOMPARE(regionPreview()->imgTbSave->picture(), screen.copy(10, 10, 10, 20));
    }

    // Closing the region window after the first click loses the corner: the
    // next capture starts with guide lines.
    void closedMidSelection()
    {
        TfrmQy *qy = captureRegion();
        QVERIFY(qy);
        click(qy, QPoint(40, 40));
        move(qy, QPoint(90, 90));
        QVERIFY(qy->Image1->band());
        qy->suiImageButton2->click();
        QVERIFY(qy->isHidden());

        QCOMPARE(captureRegion(), qy);
        QVERIFY(qy->GuidesOn);
        QVERIFY(!qy->Selecting);
        QCOMPARE(qy->GuidePos, QPoint(-1, -1));
        QVERIFY(!qy->Image1->band());
        move(qy, QPoint(60, 70));
        QCOMPARE(qy->Image1->guides(), std::optional<QPoint>(QPoint(60, 70)));
        QVERIFY(!qy->Image1->band());
    }

    // " 保存" writes BMP data of the full picture under the chosen name, with
    // no extension added and no mark in it; cancel writes nothing.
    void save_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("marks");
        QTest::newRow("whole-screen preview") << "whole" << "";
        QTest::newRow("region preview") << "region" << "";
        QTest::newRow("region window, guide lines showing") << "frmQy" << "guides";
        QTest::newRow("region window, band showing") << "frmQy" << "band";
    }
    void save()
    {
        QFETCH(QString, window);
        QFETCH(QString, marks);
        QTemporaryDir dir;
        QImage expected = screen;
        QPushButton *saveButton = nullptr;
        QWidget *shown = nullptr;
        if (window == QLatin1String("whole")) {
            host->trigger(TCommand::MenuItem7);
            QTRY_VERIFY(wholePreview() && wholePreview()->isVisible());
            saveButton = wholePreview()->suiImageButton1;
            shown = wholePreview();
        } else {
            TfrmQy *qy = captureRegion();
            QVERIFY(qy);
            shown = qy;
            saveButton = qy->suiImageButton1;
            if (window == QLatin1String("region")) {
                click(qy, QPoint(5, 6));
                click(qy, QPoint(105, 86));
                expected = screen.copy(5, 6, 100, 80);
                saveButton = regionPreview()->suiImageButton1;
                shown = regionPreview();
            } else if (marks == QLatin1String("guides")) {
                move(qy, QPoint(33, 44));
                QVERIFY(qy->Image1->guides());
            } else {
                click(qy, QPoint(10, 10));
                move(qy, QPoint(120, 90));
                QVERIFY(qy->Image1->band());
            }
        }

        answer = QString();
        saveButton->click();
        QVERIFY(QDir(dir.path()).isEmpty());

        answer = dir.filePath(QStringLiteral("x.jpg"));
        saveButton->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.jpg")});
        QFile file(answer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("BM"));
        file.close();
        QImageReader reader(answer, "bmp");
        QCOMPARE(reader.size(), expected.size());
        const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved, expected);
        QVERIFY(shown->isVisible());
    }

    // A file that cannot be written: the message names the path and the
    // reason, and the window keeps its picture.
    void unwritable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("start");
        // Even root may create nothing in /sys.
        QTest::newRow("folder not writable") << (geteuid() == 0 ? QStringLiteral("/sys/x.bmp") : QString())
                                             << "Cannot create file \"%1\". ";
        QTest::newRow("full disk") << "/dev/full" << "Cannot write file \"%1\". ";
    }
    void unwritable()
    {
        QFETCH(QString, path);
        QFETCH(QString, start);
        QTemporaryDir dir;
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("locked/x.bmp"));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
            QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
        }
        host->trigger(TCommand::MenuItem7);
        QTRY_VERIFY(wholePreview() && wholePreview()->isVisible());
        answer = path;
        wholePreview()->suiImageButton1->click();
        QCOMPARE(messages.size(), 1);
        const QString text = messages.first().text;
        QVERIFY2(text.startsWith(start.arg(path)), qPrintable(text));
        QVERIFY2(text.size() > start.arg(path).size(), qPrintable(text));
        QCOMPARE(messages.first().caption, QStringLiteral("岚舟Browser"));
        QVERIFY(wholePreview()->isVisible());
        QCOMPARE(wholePreview()->imgTbSave->picture(), screen);
    }

    // The real main window's "全屏" and "区域" reach the capture.
    void mainWindowMenu()
    {
        QTemporaryDir appDir;
        QVERIFY(copyDeliveredStore(appDir.path()));
        TFormMain main(appDir.path() + QLatin1Char('/'), QStringLiteral("http://127.0.0.1:9"));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto owned = [&main](const char *name) {
            return main.findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        };
        main.findChild<QAction *>(QStringLiteral("MenuItem7"))->trigger();
        QVERIFY(main.isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(owned("frmtbSave") && owned("frmtbSave")->isVisible(), 15000);
        QVERIFY(main.isVisible() && main.isMaximized());
        main.findChild<QAction *>(QStringLiteral("MenuItem8"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(owned("frmQy") && owned("frmQy")->isVisible(), 15000);
        QVERIFY(messages.isEmpty());
    }

    // No picture from the desktop: the message, no black preview, and the
    // stand-in back after "全屏".
    void grabFails()
    {
        grabWorks = false;
        host->trigger(TCommand::MenuItem7);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text, QStringLiteral("截图失败：当前桌面不允许程序截取屏幕。"));
        QVERIFY(!wholePreview() || wholePreview()->isHidden());
        QVERIFY(host->isVisible());
        QVERIFY(host->windowState() & Qt::WindowMaximized);

        host->trigger(TCommand::MenuItem8);
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages.last().text, QStringLiteral("截图失败：当前桌面不允许程序截取屏幕。"));
        QVERIFY(frmQy()->isHidden());
    }
};

LZ_TEST_MAIN(TestCaptureWindows)

#include "tst_capture_windows.moc"

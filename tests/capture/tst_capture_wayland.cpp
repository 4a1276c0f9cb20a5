// Capture on a real Wayland desktop: the test starts its own headless sway
// (with its wallpaper, its XWayland when asked for), pipewire, a private
// session bus and the desktop's screenshot portal with its back ends, then runs
// natively on Wayland, or with LZ_CAPTURE_XWAYLAND set on xcb through sway's
// XWayland. It sees what a user would see through grim and sway's window tree,
// and works the windows with a virtual pointer.
#include "tests/capture/VirtualPointer.h"
#include "tests/common/FakeMainHost.h"
#include "tests/common/PaintWait.h"
#include "tests/common/TestDesktop.h"

#include "browser/capture/CaptureCommands.h"
#include "browser/capture/CapturePicture.h"
#include "browser/capture/CaptureSupport.h"
#include "browser/capture/qy.h"
#include "browser/capture/tbSave.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A loaded machine may take its time to start a portal or map a window.
constexpr int Patience = 20000;
const QSize Output(1280, 800);

bool xwayland()
{
    return qEnvironmentVariableIsSet("LZ_CAPTURE_XWAYLAND");
}

// Pictures of distinct pixels: the desktop's wallpaper and the main window's
// face, so that a picture shifted, scaled or cut wrongly never matches.
QImage wallpaper()
{
    QImage image(Output, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 3 + y) & 0xFF, (y * 5 + x / 7) & 0xFF, (x ^ y) & 0xFF));
    return image;
}

// The stand-in main window, frameless like the browser's, with a face of its
// own.
class PatternHost : public FakeMainHost
{
public:
    PatternHost()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const qreal dpr = devicePixelRatioF();
        p.scale(1 / dpr, 1 / dpr);
        QImage face(qCeil(width() * dpr), qCeil(height() * dpr), QImage::Format_RGB32);
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                face.setPixel(x, y, qRgb((x * 7) & 0xFF, (x + 2 * y) & 0xFF, (y * 3) & 0xFF));
        p.drawImage(0, 0, face);
    }
};

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// The compositor's output as the user sees it.
QImage grim()
{
    QImage shot;
    shot.loadFromData(run(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")}),
                      "PPM");
    return shot.convertToFormat(QImage::Format_RGB32);
}

// The first node of sway's tree, depth first, that is what is sought.
QJsonObject findNode(const QJsonObject &node, const std::function<bool(const QJsonObject &)> &sought)
{
    if (sought(node))
        return node;
    for (const char *key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(key)).toArray()) {
            const QJsonObject found = findNode(child.toObject(), sought);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QJsonObject tree()
{
    return QJsonDocument::fromJson(
               run(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}))
        .object();
}

// A window of ours in sway's tree, by its title (to which Qt adds the
// application's name).
QJsonObject view(const QString &name)
{
    return findNode(tree(), [&name](const QJsonObject &node) {
        const QString title = node.value(QStringLiteral("name")).toString();
        return (title == name || title.startsWith(name + QLatin1Char(' ')))
               && node.value(QStringLiteral("pid")).toInt() == int(QCoreApplication::applicationPid());
    });
}

// The window of another process in sway's tree.
QJsonObject viewOfProcess(qint64 pid)
{
    return findNode(tree(), [pid](const QJsonObject &node) {
        const QString type = node.value(QStringLiteral("type")).toString();
        return (type == QLatin1String("con") || type == QLatin1String("floating_con"))
               && node.value(QStringLiteral("pid")).toInteger() == pid;
    });
}

// The windows sway shows, top-level and floating, with their places: what
// covers what when the screen is not what a row expects.
QString shownWindows(const QJsonObject &node = tree())
{
    QStringList shown;
    const QString type = node.value(QStringLiteral("type")).toString();
    if ((type == QLatin1String("con") || type == QLatin1String("floating_con"))
        && node.value(QStringLiteral("visible")).toBool()) {
        const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
        shown << QStringLiteral("%1 \"%2\" %3,%4 %5x%6%7")
                     .arg(type, node.value(QStringLiteral("name")).toString())
                     .arg(r.value(QStringLiteral("x")).toInt())
                     .arg(r.value(QStringLiteral("y")).toInt())
                     .arg(r.value(QStringLiteral("width")).toInt())
                     .arg(r.value(QStringLiteral("height")).toInt())
                     .arg(node.value(QStringLiteral("focused")).toBool() ? QStringLiteral(" focused") : QString());
    }
    for (const char *key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(QLatin1String(key)).toArray()) {
            const QString more = shownWindows(child.toObject());
            if (!more.isEmpty())
                shown << more;
        }
    }
    return shown.join(QStringLiteral("; "));
}

QRect rectOf(const QJsonObject &node)
{
    const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
    return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                 r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
}

// A widget's rectangle on the output, from where sway placed its window.
QRect onOutput(QWidget *widget, const QString &windowName)
{
    const QRect window = rectOf(view(windowName));
    return QRect(window.topLeft() + widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class TestCaptureWayland : public QObject
{
    Q_OBJECT
public:
    QString servicesDir;  // the private bus's activatable services
    QString portalsDir;   // the back ends the portal knows
    QString shotsDir;     // where grim's pictures of each row go, when asked

private:
    PatternHost *host = nullptr;
    TCaptureCommands *commands = nullptr;
    VirtualPointer *pointer = nullptr;
    TfrmtbSave *wholePreview = nullptr;
    TfrmQy *frmQy = nullptr;
    TfrmtbSave *regionPreview = nullptr;
    QList<MessageBox::Request> messages;
    QJsonObject hostBefore;  // the main window in sway's tree before any capture
    Qt::WindowStates stateBefore;
    QTemporaryDir dir;
    QStringList offered;
    const QStringList wholeDesktop{"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.wlr",
                                   "org.freedesktop.impl.portal.desktop.gtk",
                                   "org.freedesktop.impl.portal.PermissionStore", "org.a11y.Bus"};

    void shoot(const QString &name, const QImage &shot)
    {
        if (!shotsDir.isEmpty())
            shot.save(shotsDir + QLatin1Char('/') + (xwayland() ? QStringLiteral("xwayland-") : QStringLiteral("wayland-"))
                      + name + QStringLiteral(".png"));
    }

    // The portal's services on the private bus: none, the screenshot back
    // end alone (what a sway user installs), or all a desktop needs.
    void offerServices(const QStringList &names)
    {
        if (offered == names && !names.isEmpty())
            return;
        offered = names;
        // A portal that was started without its back ends keeps going without
        // them; it goes, and the bus starts it anew when asked.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        for (const QString &service :
             {QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("org.freedesktop.impl.portal.desktop.wlr"),
              QStringLiteral("org.freedesktop.impl.portal.desktop.gtk")}) {
            if (bus->isServiceRegistered(service)) {
                const uint pid = bus->servicePid(service);
                if (pid > 0)
                    kill(pid_t(pid), SIGTERM);
                QTRY_VERIFY_WITH_TIMEOUT(!bus->isServiceRegistered(service), Patience);
            }
        }
        // The bus starts only the services in our folder, and the portal
        // knows only the back ends described in its own.
        QDir services(servicesDir);
        QDir portals(portalsDir);
        for (QDir *d : {&services, &portals}) {
            for (const QString &file : d->entryList(QDir::Files | QDir::System))
                d->remove(file);
        }
        for (const QString &name : names) {
            QFile::link(QStringLiteral("/usr/share/dbus-1/services/") + name + QStringLiteral(".service"),
                        services.filePath(name + QStringLiteral(".service")));
            const QString backEnd = name.section(QLatin1Char('.'), -1);
            if (name.startsWith(QLatin1String("org.freedesktop.impl.portal.desktop.")))
                QFile::link(QStringLiteral("/usr/share/xdg-desktop-portal/portals/") + backEnd + QStringLiteral(".portal"),
                            portals.filePath(backEnd + QStringLiteral(".portal")));
        }
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    }

    // The main window is back as it was: maximised, frameless, where it was.
    void checkHostBack()
    {
        QTRY_VERIFY_WITH_TIMEOUT(host->isVisible() && QTest::qWaitForWindowExposed(host, 1000), Patience);
        // Maximised as far as the compositor grants it (sway tiles instead).
        QTRY_COMPARE_WITH_TIMEOUT(host->windowState(), stateBefore, Patience);
        QVERIFY(host->windowFlags() & Qt::FramelessWindowHint);
        const QString title = host->windowTitle();
        QTRY_VERIFY_WITH_TIMEOUT(!view(title).isEmpty(), Patience);
        const QString border = hostBefore.value(QStringLiteral("border")).toString();
        QTRY_COMPARE_WITH_TIMEOUT(view(title).value(QStringLiteral("border")).toString(), border, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(rectOf(view(title)), rectOf(hostBefore), Patience);
    }

    // A window in sway's tree once the compositor has done with it: the same
    // in two looks a while apart.
    QJsonObject settledView(const QString &name)
    {
        QJsonObject last;
        QJsonObject now = view(name);
        QElapsedTimer waited;
        waited.start();
        while ((now.isEmpty() || now != last) && waited.elapsed() < Patience) {
            last = now;
            QTest::qWait(400);
            now = view(name);
            // Focus comes and goes with the pointer and other windows.
            now.remove(QStringLiteral("focused"));
            last.remove(QStringLiteral("focused"));
        }
        return now;
    }

    // What lies at rect on the output, once it shows picture.
    bool showsOn(const QRect &rect, const QImage &picture, QImage *shot)
    {
        *shot = grim();
        return shot->copy(rect) == picture;
    }

private slots:
    void initTestCase()
    {
        MessageBox::setHook([this](const MessageBox::Request &r) {
            messages << r;
            return QMessageBox::Ok;
        });
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->geometry().size() * screen->devicePixelRatio(), Output);

        // The bare desktop is the wallpaper, pixel for pixel.
        const QImage paper = wallpaper();
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(showsOn(QRect(QPoint(0, 0), Output), paper, &shot), Patience);

        pointer = new VirtualPointer(qEnvironmentVariable("WAYLAND_DISPLAY"), Output);
        QVERIFY(pointer->isValid());

        host = new PatternHost;
        commands = new TCaptureCommands(*host, host);
        // The capture windows, made ahead with titles that find them in
        // sway's tree; the commands find and use them.
        wholePreview = new TfrmtbSave(host);
        wholePreview->setObjectName(QStringLiteral("frmtbSave"));
        wholePreview->setWindowTitle(QStringLiteral("whole preview"));
        frmQy = new TfrmQy(host);
        frmQy->setObjectName(QStringLiteral("frmQy"));
        regionPreview = new TfrmtbSave(frmQy);
        regionPreview->setObjectName(QStringLiteral("frmtbSave"));
        regionPreview->setWindowTitle(QStringLiteral("region preview"));

        host->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(host, Patience));
        hostBefore = settledView(host->windowTitle());
        stateBefore = host->windowState();
        // sway decorates a tiled window whatever the program asks; what a
        // capture must not change is how the compositor shows the window.
        QVERIFY(!hostBefore.isEmpty());
    }

    // A row that failed half way leaves its capture window over the screen,
    // and the next rows would fail under it: it goes, and the browser comes
    // back as the user would see it.
    void cleanup()
    {
        CaptureSupport::setFileNameHook({});
        bool left = false;
        for (QWidget *window : {static_cast<QWidget *>(frmQy), static_cast<QWidget *>(wholePreview),
                                static_cast<QWidget *>(regionPreview)}) {
            if (window && window->isVisible()) {
                window->hide();
                left = true;
            }
        }
        if (!left)
            return;
        host->show();
        QTRY_VERIFY_WITH_TIMEOUT(view(host->windowTitle()).value(QStringLiteral("visible")).toBool(), Patience);
    }

    void cleanupTestCase()
    {
        delete host;
        delete pointer;
    }

    // No portal at all, or only the screenshot back end without the one that
    // answers for access (xdg-desktop-portal then offers no screenshots):
    // the message, and the browser back as it was.
    void noPortal_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::newRow("no portal") << QStringList();
        QTest::newRow("the wlr back end alone")
            << QStringList{"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.wlr",
                           "org.freedesktop.impl.portal.PermissionStore"};
    }
    void noPortal()
    {
        QFETCH(QStringList, services);
        offerServices(services);
        messages.clear();
        host->trigger(TCommand::MenuItem7);
        QVERIFY(host->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, Patience);
        QCOMPARE(messages.first().text, QString::fromUtf8(CaptureSupport::GrabFailedText));
        QVERIFY(wholePreview->isHidden());
        checkHostBack();
    }

    // "全屏": the preview comes on top of the browser, with the focus, showing
    // the screen as it was without the browser, and "取肖" under the pointer
    // closes it.
    void wholeScreen()
    {
        offerServices(wholeDesktop);
        messages.clear();
        host->trigger(TCommand::MenuItem7);
        QVERIFY(host->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(wholePreview->isVisible(), Patience);
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        shoot(QStringLiteral("whole-screen-picture"), wholePreview->imgTbSave->picture());
        QCOMPARE(wholePreview->imgTbSave->picture().convertToFormat(QImage::Format_RGB32), wallpaper());
        checkHostBack();

        // On top and focused in the compositor's eyes, and on the output.
        QTRY_VERIFY_WITH_TIMEOUT(view(QStringLiteral("whole preview")).value(QStringLiteral("focused")).toBool(),
                                 Patience);
        const QRect panel = onOutput(wholePreview->suiImagePanel1, QStringLiteral("whole preview"));
        const QColor background = host->background.pixelColor(0, 0);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = grim()).pixelColor(panel.left() + 2, panel.center().y()) == background,
                                 Patience);
        // The picture keeps its shape in whatever size the window got.
        const QRect picture = onOutput(wholePreview->imgTbSave, QStringLiteral("whole preview"));
        QVERIFY(picture.width() > 0 && picture.height() > 0);
        shoot(QStringLiteral("whole-screen-preview"), shot);

        const QRect close = onOutput(wholePreview->suiImageButton2, QStringLiteral("whole preview"));
        pointer->click(close.center());
        QTRY_VERIFY_WITH_TIMEOUT(wholePreview->isHidden(), Patience);
        checkHostBack();
    }

    // "区域": the window covers the output showing it one to one, a region
    // marked with the pointer is exactly the output's pixels there, and its
    // preview, however small the region, shows the region whole and its
    // buttons whole, on top of the browser.
    void region_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::newRow("large, dragged up and left") << QPoint(900, 620) << QPoint(301, 157);
        QTest::newRow("small") << QPoint(400, 300) << QPoint(520, 370);
    }
    void region()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        offerServices(wholeDesktop);
        messages.clear();
        pointer->moveTo(QPoint(5, 5));
        host->trigger(TCommand::MenuItem8);
        QTRY_VERIFY_WITH_TIMEOUT(frmQy->isVisible(), Patience);
        QVERIFY(messages.isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(frmQy, Patience));
        QTRY_COMPARE_WITH_TIMEOUT(rectOf(view(QStringLiteral("frmQy"))), QRect(QPoint(0, 0), Output), Patience);
        const QImage screen = frmQy->Image1->picture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen.size(), Output);

        // The window shows the output one to one: the output, outside the
        // bottom panel and the corner button, is the window's picture.
        const QRect open(0, 0, Output.width() - 40, Output.height() - 31);
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT(showsOn(open, screen.copy(open), &shot), qPrintable(shownWindows()), Patience);
        shoot(QStringLiteral("region-window"), shot);

        pointer->click(first);
        QTRY_VERIFY_WITH_TIMEOUT(frmQy->Selecting, Patience);
        QCOMPARE(frmQy->SelStart, first);
        pointer->moveTo((first + second) / 2);
        pointer->moveTo(second);
        QTRY_COMPARE_WITH_TIMEOUT(frmQy->SelLast, second, Patience);
        if (QTest::currentDataTag() == QLatin1String("small")) {
            frmQy->Image1->repaint();
            QTest::qWait(200);
            shoot(QStringLiteral("region-band"), grim());
        }
        pointer->click(second, VirtualPointer::RightButton);
        QTRY_VERIFY_WITH_TIMEOUT(regionPreview->isVisible(), Patience);
        QVERIFY(frmQy->isHidden());

        const QRect marked(qMin(first.x(), second.x()), qMin(first.y(), second.y()), qAbs(second.x() - first.x()),
                           qAbs(second.y() - first.y()));
        const QImage expected = screen.copy(marked);
        QCOMPARE(regionPreview->imgTbSave->picture().convertToFormat(QImage::Format_RGB32), expected);

        // On top, focused, and showing the region unscaled with both buttons
        // inside the window.
        QTRY_VERIFY_WITH_TIMEOUT(view(QStringLiteral("region preview")).value(QStringLiteral("focused")).toBool(),
                                 Patience);
        const QRect window = rectOf(view(QStringLiteral("region preview")));
        QVERIFY(window.width() >= marked.width() && window.height() >= marked.height());
        for (QPushButton *b : {regionPreview->suiImageButton1, regionPreview->suiImageButton2})
            QVERIFY(regionPreview->rect().contains(QRect(b->mapTo(regionPreview, QPoint(0, 0)), b->size())));
        // The picture, one to one, in the middle of the area above the panel
        // when it is smaller, from its corner when not; the corner button may
        // cover the picture's top right corner.
        const QRect area = onOutput(regionPreview->imgTbSave, QStringLiteral("region preview"));
        const QSize shown = marked.size().boundedTo(area.size());
        const QPoint offset((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2);
        const int covered = offset.y() >= 39 ? 0 : qMax(0, 39 - offset.x());
        const QRect part(0, 0, shown.width() - covered, shown.height());
        if (marked.width() < 200)
            QCOMPARE(covered, 0);
        QTRY_VERIFY_WITH_TIMEOUT(showsOn(part.translated(area.topLeft() + offset), expected.copy(part), &shot),
                                 Patience);
        shoot(QStringLiteral("region-preview-") + QString::number(marked.width()), shot);

        // " 保存" under the pointer writes exactly those pixels.
        const QString path = dir.filePath(QStringLiteral("region.bmp"));
        QFile::remove(path);
        CaptureSupport::setFileNameHook([path](QWidget *) { return path; });
        pointer->click(onOutput(regionPreview->suiImageButton1, QStringLiteral("region preview")).center());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), Patience);
        QImageReader reader(path, "bmp");
        QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), expected);
        CaptureSupport::setFileNameHook({});

        pointer->click(onOutput(regionPreview->suiImageButton2, QStringLiteral("region preview")).center());
        QTRY_VERIFY_WITH_TIMEOUT(regionPreview->isHidden(), Patience);
        QVERIFY(host->isVisible());
        QCOMPARE(rectOf(view(host->windowTitle())), rectOf(hostBefore));
    }

    // A message box over the browser: the compositor places it, whole on
    // the output, above the main window and with the focus; the user's click
    // on its button answers it.
    void messageBox()
    {
        const QString caption = QStringLiteral("placed box");
        QJsonObject seen;
        bool focused = false;
        bool clicked = false;
        QImage shot;
        QPoint corner;
        QTimer::singleShot(0, host, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            // Whatever happens below, a failed check included, the box goes
            // in the end, and the test with it.
            QTimer::singleShot(4 * Patience, box, &QWidget::close);
            QTRY_VERIFY_WITH_TIMEOUT(!view(caption).isEmpty(), Patience);
            seen = settledView(caption);
            QTRY_VERIFY_WITH_TIMEOUT((focused = view(caption).value(QStringLiteral("focused")).toBool()), Patience);
            const QRect r = rectOf(seen);
            // Inside the box's margin, its own background.
            corner = r.bottomLeft() + QPoint(3, -3);
            QTRY_VERIFY_WITH_TIMEOUT((shot = grim()).pixelColor(corner) == QColor(0xF7, 0xF9, 0xFC), Patience);
            auto *buttons = box->findChild<QDialogButtonBox *>();
            QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            if (ok) {
                connect(ok, &QPushButton::clicked, box, [&clicked] { clicked = true; });
                pointer->click(onOutput(ok, caption).center());
            }
        });
        MessageBox::setHook({});
        const QMessageBox::StandardButton answer =
            MessageBox::show(host, QStringLiteral("网页已保存到桌面。"), caption, QMessageBox::Information);
        MessageBox::setHook([this](const MessageBox::Request &r) {
            messages << r;
            return QMessageBox::Ok;
        });
        shoot(QStringLiteral("message-box"), shot);
        QVERIFY(!seen.isEmpty());
        QVERIFY(QRect(QPoint(0, 0), Output).contains(rectOf(seen)));
        QVERIFY(seen.value(QStringLiteral("visible")).toBool());
        QVERIFY(focused);
        QCOMPARE(shot.pixelColor(corner), QColor(0xF7, 0xF9, 0xFC));
        QVERIFY(clicked);
        QCOMPARE(answer, QMessageBox::Ok);
        checkHostBack();
    }

    // The updater's small window asks for a place on the screen, which a
    // Wayland program cannot take: the compositor places it, whole on the
    // output and above the browser's main window.
    void updaterWindow()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("lzup"));
        QVERIFY(QFile::copy(QStringLiteral(LZ_UPDATER), program));
        QProcess lzup;
        lzup.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lzup.start(program, {});
        QVERIFY(lzup.waitForStarted(Patience));
        QTRY_VERIFY_WITH_TIMEOUT(!viewOfProcess(lzup.processId()).isEmpty(), Patience);
        QJsonObject seen;
        QJsonObject last;
        QElapsedTimer waited;
        waited.start();
        do {
            last = seen;
            QTest::qWait(400);
            seen = viewOfProcess(lzup.processId());
            seen.remove(QStringLiteral("focused"));
        } while (seen != last && waited.elapsed() < Patience);
        shoot(QStringLiteral("updater-window"), grim());
        const QRect r = rectOf(seen);
        QVERIFY2(QRect(QPoint(0, 0), Output).contains(r),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        QCOMPARE(QSize(rectOf(QJsonObject{{QStringLiteral("rect"), seen.value(QStringLiteral("window_rect"))}}).size()),
                 QSize(299, 116));
        QVERIFY(seen.value(QStringLiteral("visible")).toBool());
        // Floating, so above the tiled main window.
        QCOMPARE(seen.value(QStringLiteral("type")).toString(), QStringLiteral("floating_con"));
        lzup.kill();
        lzup.waitForFinished(Patience);
    }
};

namespace {

// Runs argv's program after the others are up and gives its result.
struct Desktop
{
    std::string base;
    pid_t sway = -1;
    pid_t pipewire = -1;
    pid_t bus = -1;

    ~Desktop()
    {
        stopChild(bus);
        stopChild(pipewire);
        stopChild(sway);
        // LZ_CAPTURE_KEEP keeps the folder with what the desktop said.
        if (!base.empty() && !qEnvironmentVariableIsSet("LZ_CAPTURE_KEEP"))
            QDir(QString::fromStdString(base)).removeRecursively();
    }

    // The environment's own folders, the compositor with its wallpaper, and
    // a bus that starts the portal's services it is given.
    QString start(QString *servicesDir)
    {
        char pattern[] = "/tmp/lzwayland-XXXXXX";
        if (!mkdtemp(pattern))
            return QStringLiteral("cannot make a folder in /tmp");
        base = pattern;
        const QDir dir(QString::fromStdString(base));
        for (const char *sub : {"run", "home", "services", "portals"})
            dir.mkdir(QLatin1String(sub));
        chmod((base + "/run").c_str(), 0700);
        *servicesDir = dir.filePath(QStringLiteral("services"));
        setenv("XDG_DESKTOP_PORTAL_DIR", (base + "/portals").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
        setenv("HOME", (base + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/home/.config").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "sway", 1);
        setenv("XDG_SESSION_TYPE", "wayland", 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("SWAYSOCK");

        if (!wallpaper().save(dir.filePath(QStringLiteral("wallpaper.png"))))
            return QStringLiteral("cannot write the wallpaper");
        const QString ready = dir.filePath(QStringLiteral("ready"));
        QFile config(dir.filePath(QStringLiteral("sway.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write sway's configuration");
        config.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 bg %3 center\n"
                                    "xwayland %4\n"
                                    "focus_follows_mouse no\n"
                                    // The portal's pictures show the pointer; it
                                    // hides when it rests.
                                    "seat * hide_cursor 100\n"
                                    "exec sh -c 'echo \"$WAYLAND_DISPLAY $DISPLAY $SWAYSOCK\" > %5.new && mv %5.new %5'\n")
                         .arg(Output.width())
                         .arg(Output.height())
                         .arg(dir.filePath(QStringLiteral("wallpaper.png")), xwayland() ? QStringLiteral("force")
                                                                                         : QStringLiteral("disable"),
                              ready)
                         .toUtf8());
        config.close();
        sway = startChild({"sway", "-c", config.fileName().toStdString()}, -1, base + "/desktop.log");

        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(ready) && waited.elapsed() < 15000)
            usleep(50000);
        QFile readyFile(ready);
        if (!readyFile.open(QIODevice::ReadOnly))
            return QStringLiteral("sway did not start");
        const QStringList names = QString::fromUtf8(readyFile.readAll()).simplified().split(QLatin1Char(' '));
        if (names.size() != (xwayland() ? 3 : 2))
            return QStringLiteral("sway did not say where it is: ") + names.join(QLatin1Char(' '));
        setenv("WAYLAND_DISPLAY", names.first().toUtf8().constData(), 1);
        setenv("SWAYSOCK", names.last().toUtf8().constData(), 1);
        if (xwayland())
            setenv("DISPLAY", names.at(1).toUtf8().constData(), 1);

        pipewire = startChild({"pipewire"}, -1, base + "/desktop.log");

        // The bus starts only the services in our folder; the test puts the
        // portal's there row by row.
        QFile busConfig(dir.filePath(QStringLiteral("bus.conf")));
        if (!busConfig.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus's configuration");
        busConfig.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                       "<auth>EXTERNAL</auth><servicedir>%2</servicedir>"
                                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                            .arg(dir.filePath(QStringLiteral("run")), *servicesDir)
                            .toUtf8());
        busConfig.close();
        int fds[2];
        if (pipe(fds) != 0)
            return QStringLiteral("no pipe");
        bus = startChild({"dbus-daemon", "--nofork", "--config-file=" + busConfig.fileName().toStdString(),
                          "--print-address=1"},
                         fds[1], base + "/desktop.log");
        close(fds[1]);
        const std::string address = readLine(fds[0]);
        if (address.empty())
            return QStringLiteral("the session bus did not start");
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        setenv("QT_QPA_PLATFORM", xwayland() ? "xcb" : "wayland", 1);
        return {};
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // sway will not run as root; everything here runs as nobody then.
    if (geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            fprintf(stderr, "cannot become nobody\n");
            return 2;
        }
        // A process that changed its user may not be looked at by others of
        // that user; the portal must look at us to know who asks.
        prctl(PR_SET_DUMPABLE, 1);
    }
    // grim's pictures of each row, for a person to look at.
    const QString shotsDir = qEnvironmentVariable("LZ_CAPTURE_SHOTS");
    unsetenv("QT_SCALE_FACTOR");

    Desktop desktop;
    QString servicesDir;
    const QString failure = desktop.start(&servicesDir);
    if (!failure.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(failure));
        return 2;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("岚舟Browser"));
    TestCaptureWayland test;
    test.servicesDir = servicesDir;
    test.portalsDir = QFileInfo(servicesDir).dir().filePath(QStringLiteral("portals"));
    test.shotsDir = shotsDir;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_wayland.moc"

// The Wayland path of the grab against a stand-in screenshot portal on a
// private session bus (ctest runs this under dbus-run-session): the request,
// the answer on the request object, the picture file and the crop to the
// primary screen. A real desktop's portal is checked by hand.
#include "platform/ScreenGrab.h"

#include <memory>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each answers row registers this name and releases it at the end, so noPortal later runs with the
// name free.
const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");

// Answers Screenshot as a desktop's portal does: the request's object path
// at once, then Response on that object with the picture file's address.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    // Sends its Response signals on the bus it is given.
    explicit FakePortal(QDBusConnection bus)
        : m_bus(bus)
    {
    }

    // The Response code to send. The rows use 0 for a picture and 2 for a refusal.
    uint code = 0;
    QString uri;
    // Older portals chose the request's path themselves.
    bool ownPath = false;
    QVariantMap lastOptions;

public slots:
    // Builds the request path from the caller's unique name, without its leading colon and with
    // dots as underscores, then the caller's handle_token, or r7 when ownPath is set. A sender of
    // :1.42 with token t gives .../request/1_42/t. The signal goes out 50 ms later, so it arrives
    // after the reply that carries the path.
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options, const QDBusMessage &message)
    {
        lastOptions = options;
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, ownPath ? QStringLiteral("r7")
                                                      : options.value(QStringLiteral("handle_token")).toString());
        QTimer::singleShot(50, this, [this, path] {
            QDBusMessage response = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            QVariantMap results;
            results.insert(QStringLiteral("uri"), uri);
            response << code << results;
            // Sent over the portal connection, which is the one holding the service name.
            m_bus.send(response);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

// Each pixel's colour comes from x, y and x xor y, each taken modulo 256, so a picture cropped or
// scaled wrongly will not compare equal.
QImage desktopPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
    return picture;
}

} // namespace

class TestCapturePortal : public QObject
{
    Q_OBJECT
private:
    // A separate connection named portal, apart from the application's default session connection.
    // The service and its signals are owned here.
    QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    FakePortal *portal = nullptr;
    QTemporaryDir dir;

    QImage grab(bool *answered)
    {
        // The answer lands in shared state: a late one after a time-out must not
        // write into this returned frame.
        struct Answer { QImage picture; bool done = false; };
        const auto answer = std::make_shared<Answer>();
        ScreenGrab::grabPrimaryScreen(this, [answer](QImage p) {
            answer->picture = std::move(p);
            answer->done = true;
        });
        *answered = QTest::qWaitFor([&] { return answer->done; }, 10000);
        return answer->picture;
    }

private slots:
    void initTestCase()
    {
        if (!portalBus.isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        // With WAYLAND_DISPLAY set, the grab must report a Wayland session and so take the portal
        // path.
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        QVERIFY(ScreenGrab::isWaylandSession());
        portal = new FakePortal(portalBus);
        // Exports every public slot at the portal's object path, so that Screenshot can be called
        // there.
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                         QDBusConnection::ExportAllSlots));
    }

    void answers_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ownPath");
        QTest::addColumn<bool>("picture");
        QTest::newRow("the screen") << 1 << 0u << "desktop.png" << false << true;
        // The file is twice the screen's size and must come back whole; an 800 by 600 screen gives
        // a 1600 by 1200 picture.
        QTest::newRow("the screen at scale 2") << 2 << 0u << "desktop.png" << false << true;
        QTest::newRow("a request path of the portal's choice") << 1 << 0u << "desktop.png" << true << true;
        QTest::newRow("refused") << 1 << 2u << "desktop.png" << false << false;
        QTest::newRow("no such file") << 1 << 0u << "missing.png" << false << false;
        QTest::newRow("not a picture") << 1 << 0u << "damaged.png" << false << false;
    }
    void answers()
    {
        QFETCH(int, scale);
        QFETCH(uint, code);
        QFETCH(QString, file);
        QFETCH(bool, ownPath);
        QFETCH(bool, picture);
        QVERIFY(portalBus.interface()->registerService(Service).value()
                == QDBusConnectionInterface::ServiceRegistered);
        // The file's size is the primary screen's logical size times scale.
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QImage desktop = desktopPicture(screen * scale);
        QVERIFY(desktop.save(dir.filePath(QStringLiteral("desktop.png"))));
        QFile damaged(dir.filePath(QStringLiteral("damaged.png")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Starts with the PNG signature but holds no valid data after it, so loading it must fail.
        damaged.write("\x89PNG\r\n\x1a\n not really");
        damaged.close();
        portal->code = code;
        portal->ownPath = ownPath;
        portal->uri = QUrl::fromLocalFile(dir.filePath(file)).toString();

        bool answered = false;
        const QImage got = grab(&answered);
        QVERIFY(answered);
        // Every row, refused or not, must have asked for a non-interactive screenshot.
        QCOMPARE(portal->lastOptions.value(QStringLiteral("interactive")), QVariant(false));
        if (picture)
            QCOMPARE(got.convertToFormat(QImage::Format_RGB32), desktop);
        else
            QVERIFY(got.isNull());
        // Releasing the name after each row lets the next row register it again.
        portalBus.interface()->unregisterService(Service);
    }

    // Nobody answers on the bus: no picture, at once.
    void noPortal()
    {
        bool answered = false;
        QVERIFY(grab(&answered).isNull());
        // Even with no service on the bus, the callback must still run, with a null picture.
        QVERIFY(answered);
    }
};

QTEST_MAIN(TestCapturePortal)
#include "tst_capture_portal.moc"

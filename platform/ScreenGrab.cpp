#include "platform/ScreenGrab.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QtMath>

namespace ScreenGrab {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// The portal asks nothing of the user with interactive off, but a desktop may
// still ask once whether the program may take pictures at all.
constexpr int PortalPatienceMs = 60000;

// The primary screen's rectangle in device pixels, on the desktop the window
// system knows.
QRect nativeGeometry(const QScreen *screen)
{
    const QRect g = screen->geometry();
    const qreal dpr = screen->devicePixelRatio();
    return QRect(qRound(g.x() * dpr), qRound(g.y() * dpr), qRound(g.width() * dpr), qRound(g.height() * dpr));
}

QImage grabScreen(QScreen *screen)
{
    QImage picture;
    {
        // The pixmap's pixels pass to the picture without a copy once the
        // pixmap is gone, so a grab holds one screen's worth of memory.
        QPixmap grabbed = screen->grabWindow(0);
        picture = grabbed.toImage();
    }
    if (picture.isNull())
        return {};
    picture.setDevicePixelRatio(1.0);
    // Some window systems hand over the whole desktop for window 0; keep the
    // primary screen's part.
    const QRect native = nativeGeometry(screen);
    if (picture.width() > native.width() + 1 || picture.height() > native.height() + 1) {
        const QRect part = native.intersected(picture.rect());
        if (part.isEmpty())
            return {};
        picture = picture.copy(part);
    }
    return picture;
}

// One request to the desktop's screenshot portal; it answers later with the
// address of a picture file of the whole desktop.
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    PortalRequest(QObject *context, Done done)
        : m_context(context), m_done(std::move(done))
    {
        m_patience.setSingleShot(true);
        m_patience.setInterval(PortalPatienceMs);
        connect(&m_patience, &QTimer::timeout, this, [this] { finish({}); });
    }

    void start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            finish({});
            return;
        }
        // The answer comes as a signal on a request object whose path the
        // portal derives from our bus name and token; listen there before
        // asking so that a quick answer is not missed.
        const QString token = QStringLiteral("grab%1").arg(QRandomGenerator::global()->generate());
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        listenOn(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

        QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                           QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                           QStringLiteral("Screenshot"));
        QVariantMap options;
        options.insert(QStringLiteral("handle_token"), token);
        options.insert(QStringLiteral("interactive"), false);
        call << QString() << options;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            QDBusPendingReply<QDBusObjectPath> reply = *w;
            if (reply.isError()) {
                finish({});
                return;
            }
            // Older portals choose the path themselves.
            const QString path = reply.value().path();
            if (path != m_path)
                listenOn(path);
        });
        m_patience.start();
    }

private slots:
    void response(uint code, const QVariantMap &results)
    {
        if (code != 0) {
            finish({});
            return;
        }
        const QUrl address(results.value(QStringLiteral("uri")).toString());
        if (!address.isLocalFile()) {
            finish({});
            return;
        }
        QImage desktop(address.toLocalFile());
        QScreen *primary = QGuiApplication::primaryScreen();
        if (desktop.isNull() || !primary) {
            finish({});
            return;
        }
        QRect whole;
        for (const QScreen *s : QGuiApplication::screens())
            whole = whole.united(s->geometry());
        const QRect part = portalCropRect(desktop.size(), whole, primary->geometry());
        if (part.isEmpty()) {
            finish({});
            return;
        }
        if (part != desktop.rect())
            desktop = desktop.copy(part);
        desktop.setDevicePixelRatio(1.0);
        finish(std::move(desktop));
    }

private:
    void listenOn(const QString &path)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!m_path.isEmpty())
            bus.disconnect(PortalService, m_path, QStringLiteral("org.freedesktop.portal.Request"),
                           QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
        m_path = path;
        bus.connect(PortalService, m_path, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    }

    void finish(QImage picture)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_patience.stop();
        // Handed over later, from the event loop, so that the caller never
        // hears the answer inside its own call.
        QPointer<QObject> context = m_context;
        Done done = std::move(m_done);
        QTimer::singleShot(0, this, [this, context, done, picture]() mutable {
            if (context)
                done(std::move(picture));
            deleteLater();
        });
    }

    QPointer<QObject> m_context;
    Done m_done;
    QString m_path;
    QTimer m_patience;
    bool m_finished = false;
};

} // namespace

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QRect portalCropRect(const QSize &picture, const QRect &desktop, const QRect &primary)
{
    if (picture.isEmpty() || desktop.isEmpty() || primary.isEmpty())
        return {};
    const qreal sx = qreal(picture.width()) / desktop.width();
    const qreal sy = qreal(picture.height()) / desktop.height();
    const int left = qRound((primary.x() - desktop.x()) * sx);
    const int top = qRound((primary.y() - desktop.y()) * sy);
    const int right = qRound((primary.x() + primary.width() - desktop.x()) * sx);
    const int bottom = qRound((primary.y() + primary.height() - desktop.y()) * sy);
    return QRect(left, top, right - left, bottom - top).intersected(QRect(QPoint(0, 0), picture));
}

void grabPrimaryScreen(QObject *context, Done done)
{
    if (isWaylandSession()) {
        auto *request = new PortalRequest(context, std::move(done));
        request->start();
        return;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    done(screen ? grabScreen(screen) : QImage());
}

} // namespace ScreenGrab

#include "ScreenGrab.moc"

// The real program (build/app/岚舟浏览器.exe) as the desktop starts it: under
// its own Xvfb with openbox, against pages served on 127.0.0.1, each case on
// a program folder, a profile and a runtime folder of its own. What the test
// sees is what a user or the desktop sees: exit statuses, the requests the
// site gets, the kept tabs in the profile folder, the windows on the screen,
// the program's log, and screenshots for a person to look at.
#include "tests/common/LoopbackServer.h"
#include "tests/common/TestDesktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A loaded machine may take its time to start the engine or map a window.
constexpr int Patience = 30000;
const QString ProgramName = QStringLiteral("岚舟浏览器.exe");
// What the program logs at the points the test waits for.
const QByteArray UnansweredLine = "did not answer within";
const QByteArray OfferLine = "offering its 3 tabs back";
// The restore bar's "恢复" button, in the window: the bar lies under the
// 44-pixel toolbar; its text takes 260 pixels after a 12-pixel margin.
const QPoint RestoreButton(12 + 260 + 32, 44 + 15);

enum class Case {
    ArgumentsOpenInOrder,
    SecondStartHandsOver,
    SecondStartRaises,
    StaleSocketTakenOver,
    StoppedFirstFallsBack,
    KilledTabsRestored,
    NormalEndNoOffer,
    XdgOpen,
    HostileSocketInput,
};

// Runs a tool and gives its standard output, trimmed.
QString run(const QString &program, const QStringList &args,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(Patience))
        p.kill();
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

Q_DECLARE_METATYPE(Case)

class DesktopEndToEnd : public QObject
{
    Q_OBJECT
private:
    LoopbackServer m_server;
    QTemporaryDir m_root;
    QString m_master;
    int m_row = 0;
    // The case's program folder (with its profile), runtime folder and home.
    QString m_program, m_runtime, m_home;
    QList<QProcess *> m_started;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), m_home + QStringLiteral("/system-share"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("BROWSER"));
        QString flags = env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        if (!flags.contains(QLatin1String("--disable-gpu")))
            flags += QStringLiteral(" --disable-gpu");
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags.trimmed());
        return env;
    }

    QString exe() const { return m_program + QLatin1Char('/') + ProgramName; }

    QProcess *startBrowser(const QStringList &args)
    {
        auto *p = new QProcess(this);
        p->setProcessEnvironment(environment());
        p->setWorkingDirectory(m_program);
        p->setProcessChannelMode(QProcess::MergedChannels);
        connect(p, &QProcess::readyRead, p, [p] { p->setProperty("log", p->property("log").toByteArray() + p->readAll()); });
        p->start(exe(), args);
        m_started << p;
        p->waitForStarted(Patience);
        return p;
    }

    static QByteArray logOf(QProcess *p) { return p->property("log").toByteArray() + p->readAll(); }

    // The visible main window of process pid, as xdotool names it; empty
    // while there is none.
    static QString windowOf(QProcess *p)
    {
        // No process id: xdotool would take every window.
        if (p->processId() <= 0 || p->state() != QProcess::Running)
            return QString();
        return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(p->processId()),
                                               QStringLiteral("--name"), QStringLiteral("Lanzo")})
            .section(QLatin1Char('\n'), 0, 0);
    }

    // The visible dialog of process p (its exit prompt): a window of its
    // own but the main window.
    static QString dialogOf(QProcess *p)
    {
        if (p->processId() <= 0 || p->state() != QProcess::Running)
            return QString();
        const QStringList windows = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                                    QString::number(p->processId())})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString main = windowOf(p);
        for (const QString &window : windows) {
            if (window != main)
                return window;
        }
        return QString();
    }

    static QString activeWindow() { return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}); }

    // Starts the browser and waits for its window: once it shows, the
    // browser listens for later starts. Null when no window came.
    QProcess *startFirst(const QStringList &args, QString *window = nullptr)
    {
        QProcess *p = startBrowser(args);
        const QDeadlineTimer deadline(Patience);
        QString w;
        while ((w = windowOf(p)).isEmpty() && p->state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(100);
        if (w.isEmpty()) {
            qWarning("the browser showed no window: %s", logOf(p).constData());
            return nullptr;
        }
        if (window)
            *window = w;
        return p;
    }

    // A later start: it must hand over and end with status 0.
    bool handOver(const QStringList &args)
    {
        QProcess *p = startBrowser(args);
        if (!p->waitForFinished(Patience)) {
            qWarning("the later start did not end: %s", logOf(p).constData());
            return false;
        }
        return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    QString keptPath() const { return m_program + QStringLiteral("/profile/kept-tabs.json"); }

    // The addresses in the kept tabs file, in order.
    QStringList kept() const
    {
        QFile file(keptPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList addresses;
        for (const QJsonValue &tab : QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tabs")).toArray())
            addresses << tab.toObject().value(QStringLiteral("address")).toString();
        return addresses;
    }

    // Processes running this case's program file: one per browser, the
    // engine's helpers run a program of their own.
    int browserProcesses() const
    {
        const QString program = QFileInfo(exe()).canonicalFilePath();
        int count = 0;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.toInt() > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == program)
                ++count;
        }
        return count;
    }

    QString socketFile() const
    {
        const QStringList sockets = QDir(m_runtime).entryList({QStringLiteral("lzie-*")}, QDir::System | QDir::Files);
        for (const QString &name : sockets) {
            if (!name.endsWith(QLatin1String(".lock")))
                return m_runtime + QLatin1Char('/') + name;
        }
        return QString();
    }

    // The screen shows colour around point (within a little of it).
    static bool screenShows(const QPoint &point, QColor colour)
    {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QColor seen = screen.pixelColor(point);
        return qAbs(seen.red() - colour.red()) + qAbs(seen.green() - colour.green()) + qAbs(seen.blue() - colour.blue()) < 12;
    }

    // The window manager's close request for window, as a desktop sends it
    // (the close button of its frame, Alt+F4, the task bar's "close").
    static void requestClose(const QString &window)
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11->connection();
        const QByteArray name = "_NET_CLOSE_WINDOW";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window.toUInt();
        event.type = atom->atom;
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2; // from a pager or task bar: the user's own request
        free(atom);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(connection);
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LZ_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                       folder + QLatin1Char('/') + name + QStringLiteral(".png")});
    }

    QString page(const QString &path) const { return m_server.url(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(m_server.start());
        m_server.setHandler([](const QUrl &target) {
            return LoopbackServer::Reply("<html><head><title>" + target.path().mid(1).toUtf8()
                                         + "</title></head><body>page</body></html>");
        });
        // One copy of the program for the test; each case links it into a
        // program folder of its own, so its profile is its own.
        m_master = m_root.filePath(QStringLiteral("master"));
        QVERIFY(QDir().mkpath(m_master));
        const QString built = qEnvironmentVariable("LZ_APP_DIR");
        QVERIFY(QFile::copy(built + QLatin1Char('/') + ProgramName, m_master + QLatin1Char('/') + ProgramName));
        QVERIFY(QFile::copy(built + QStringLiteral("/lzdat.dll"), m_master + QStringLiteral("/lzdat.dll")));
        // A thousand connections of the test's own.
        struct rlimit files = {};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = qMin<rlim_t>(files.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &files);
    }

    void init()
    {
        ++m_row;
        const QString base = m_root.filePath(QStringLiteral("case%1").arg(m_row));
        m_program = base + QStringLiteral("/program");
        m_runtime = base + QStringLiteral("/runtime");
        m_home = base + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(m_program));
        QVERIFY(QDir().mkpath(m_runtime));
        QVERIFY(QDir().mkpath(m_home + QStringLiteral("/system-share")));
        QVERIFY(QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(::link(QFile::encodeName(m_master + QLatin1Char('/') + ProgramName).constData(),
                       QFile::encodeName(exe()).constData()) == 0);
        QVERIFY(QFile::copy(m_master + QStringLiteral("/lzdat.dll"), m_program + QStringLiteral("/lzdat.dll")));
    }

    void cleanup()
    {
        for (QProcess *p : std::as_const(m_started)) {
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGCONT);
                ::kill(pid_t(p->processId()), SIGKILL);
                p->waitForFinished(Patience);
            }
            if (QTest::currentTestFailed())
                qWarning("log of a browser: %s", logOf(p).right(4000).constData());
            p->deleteLater();
        }
        m_started.clear();
    }

    void desktop_data()
    {
        QTest::addColumn<Case>("scenario");
        QTest::newRow("arguments open tabs in order") << Case::ArgumentsOpenInOrder;
        QTest::newRow("a second start hands its address to the first") << Case::SecondStartHandsOver;
        QTest::newRow("a second start without an address raises the first") << Case::SecondStartRaises;
        QTest::newRow("a socket left by kill -9 is taken over") << Case::StaleSocketTakenOver;
        QTest::newRow("a stopped first browser: the second starts on its own") << Case::StoppedFirstFallsBack;
        QTest::newRow("kill -9 with three tabs: the next start offers them") << Case::KilledTabsRestored;
        QTest::newRow("a normal end: nothing offered") << Case::NormalEndNoOffer;
        QTest::newRow("xdg-open with the desktop entry opens a tab") << Case::XdgOpen;
        QTest::newRow("hostile socket input leaves the browser answering") << Case::HostileSocketInput;
    }

    void desktop()
    {
        QFETCH(Case, scenario);
        switch (scenario) {
        case Case::ArgumentsOpenInOrder: {
            QFile file(m_program + QStringLiteral("/local page.html"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<title>local</title>local");
            file.close();
            const QString bare = QStringLiteral("127.0.0.1:%1/three").arg(m_server.port());
            QProcess *first = startFirst({page(QStringLiteral("/one")), QStringLiteral("local page.html"), bare,
                                          QStringLiteral("--unknown-option")});
            QVERIFY(first);
            const QStringList expected{page(QStringLiteral("/one")),
                                       QUrl::fromLocalFile(file.fileName()).toString(QUrl::FullyEncoded),
                                       page(QStringLiteral("/three"))};
            QTRY_COMPARE_WITH_TIMEOUT(kept(), expected, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(QStringLiteral("/one")), Patience);
            QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(QStringLiteral("/three")), Patience);
            QVERIFY(logOf(first).contains("1 arguments were not opened"));
            screenshot(QStringLiteral("desktop-arguments"));
            break;
        }
        case Case::SecondStartHandsOver: {
            QProcess *first = startFirst({});
            QVERIFY(first);
            QVERIFY(first->state() == QProcess::Running);
            QVERIFY(handOver({page(QStringLiteral("/handed"))}));
            QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(QStringLiteral("/handed")), Patience);
            QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringList{page(QStringLiteral("/handed"))}, Patience);
            QCOMPARE(browserProcesses(), 1);
            QVERIFY(first->state() == QProcess::Running);
            break;
        }
        case Case::SecondStartRaises: {
            QString window;
            QProcess *first = startFirst({}, &window);
            QVERIFY(first);
            QVERIFY(!window.isEmpty());
            // Another window takes the front.
            QWidget other;
            other.setWindowTitle(QStringLiteral("another program"));
            other.setGeometry(100, 100, 500, 300);
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other, Patience));
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                            QString::number(other.winId())});
            QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), QString::number(other.winId()), Patience);
            QVERIFY(handOver({}));
            QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, Patience);
            QCOMPARE(browserProcesses(), 1);
            QVERIFY(kept().isEmpty());
            QVERIFY(first->state() == QProcess::Running);
            screenshot(QStringLiteral("desktop-raised"));
            break;
        }
        case Case::StaleSocketTakenOver: {
            QProcess *first = startFirst({});
            QVERIFY(first);
            const QString socket = socketFile();
            QVERIFY(!socket.isEmpty());
            ::kill(pid_t(first->processId()), SIGKILL);
            QVERIFY(first->waitForFinished(Patience));
            QVERIFY(QFileInfo::exists(socket));
            QProcess *next = startFirst({page(QStringLiteral("/taken-over"))});
            QVERIFY(next);
            QVERIFY(next->state() == QProcess::Running);
            QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringList{page(QStringLiteral("/taken-over"))}, Patience);
            QVERIFY(!logOf(next).contains(UnansweredLine));
            // It serves the profile now.
            QVERIFY(handOver({page(QStringLiteral("/after"))}));
            QTRY_COMPARE_WITH_TIMEOUT(kept(), (QStringList{page(QStringLiteral("/taken-over")), page(QStringLiteral("/after"))}),
                                      Patience);
            break;
        }
        case Case::StoppedFirstFallsBack: {
            QProcess *first = startFirst({});
            QVERIFY(first);
            ::kill(pid_t(first->processId()), SIGSTOP);
            QProcess *second = startFirst({page(QStringLiteral("/beside"))});
            QVERIFY(second);
            QVERIFY(second->state() == QProcess::Running);
            QVERIFY(logOf(second).contains(UnansweredLine));
            QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(QStringLiteral("/beside")), Patience);
            // The one beside keeps nothing of the stopped one's profile.
            QVERIFY(!QFileInfo::exists(keptPath()));
            screenshot(QStringLiteral("desktop-unanswered"));
            ::kill(pid_t(first->processId()), SIGCONT);
            break;
        }
        case Case::KilledTabsRestored: {
            const QStringList three{page(QStringLiteral("/r1")), page(QStringLiteral("/r2")), page(QStringLiteral("/r3"))};
            QProcess *first = startFirst(three);
            QVERIFY(first);
            QTRY_COMPARE_WITH_TIMEOUT(kept(), three, Patience);
            ::kill(pid_t(first->processId()), SIGKILL);
            QVERIFY(first->waitForFinished(Patience));
            QString window;
            QProcess *next = startFirst({}, &window);
            QVERIFY(next);
            QVERIFY(logOf(next).contains(OfferLine));
            // Until the user answers, the file keeps the offered tabs.
            QCOMPARE(kept(), three);
            // The bar's pale yellow, left of its text.
            const QColor barColour(0xFF, 0xF8, 0xD6);
            QTRY_VERIFY_WITH_TIMEOUT(screenShows(QPoint(4, 44 + 4), barColour), Patience);
            screenshot(QStringLiteral("desktop-restore-bar"));
            // "恢复". A click that comes while the window manager still
            // takes the window in is lost: click while the bar is there.
            const QDeadlineTimer clicking(Patience);
            while (screenShows(QPoint(4, 44 + 4), barColour) && !clicking.hasExpired()) {
                run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                                QString::number(RestoreButton.x()), QString::number(RestoreButton.y()),
                                                QStringLiteral("click"), QStringLiteral("1")});
                QTest::qWait(500);
            }
            for (const QString &path : {QStringLiteral("/r1"), QStringLiteral("/r2"), QStringLiteral("/r3")})
                QTRY_COMPARE_WITH_TIMEOUT(m_server.timesRequested(path), 2, Patience);
            QTRY_COMPARE_WITH_TIMEOUT(kept(), three, Patience);
            screenshot(QStringLiteral("desktop-restored"));
            break;
        }
        case Case::NormalEndNoOffer: {
            QString window;
            QProcess *first = startFirst({page(QStringLiteral("/n1"))}, &window);
            QVERIFY(first);
            QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringList{page(QStringLiteral("/n1"))}, Patience);
            requestClose(window);
            // The delivered store asks before the program ends: "确定".
            QString prompt;
            QTRY_VERIFY_WITH_TIMEOUT(!(prompt = dialogOf(first)).isEmpty(), Patience);
            // Typed into the focused prompt: "key --window" presses through
            // the keyboard but, the prompt gone by then, sends the release to
            // the window alone, and the key stays down for the next browser.
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), prompt,
                                            QStringLiteral("key"), QStringLiteral("Return")});
            QVERIFY(first->waitForFinished(Patience));
            QCOMPARE(first->exitCode(), 0);
            QVERIFY(!QFileInfo::exists(keptPath()));
            QProcess *next = startFirst({});
            QVERIFY(next);
            QVERIFY(next->state() == QProcess::Running);
            QVERIFY(!logOf(next).contains("offering"));
            screenshot(QStringLiteral("desktop-no-offer"));
            break;
        }
        case Case::XdgOpen: {
            // The desktop entry the build makes, in a private data folder,
            // and the command it names on the PATH.
            QProcessEnvironment env = environment();
            const QString applications = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/applications");
            QVERIFY(QDir().mkpath(applications));
            QVERIFY(QDir().mkpath(env.value(QStringLiteral("XDG_CONFIG_HOME"))));
            QVERIFY(QFile::copy(QStringLiteral(LZ_DESKTOP_ENTRY), applications + QStringLiteral("/lzie.desktop")));
            const QString bin = m_home + QStringLiteral("/bin");
            QVERIFY(QDir().mkpath(bin));
            QVERIFY(QFile::link(exe(), bin + QStringLiteral("/lzie")));
            env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            int status = -1;
            run(QStringLiteral("desktop-file-validate"), {applications + QStringLiteral("/lzie.desktop")}, env, &status);
            QCOMPARE(status, 0);
            run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("lzie.desktop"),
                                             QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")},
                env, &status);
            QCOMPARE(status, 0);
            QCOMPARE(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                      QStringLiteral("x-scheme-handler/http")}, env),
                     QStringLiteral("lzie.desktop"));
            QProcess *first = startFirst({});
            QVERIFY(first);
            QVERIFY(first->state() == QProcess::Running);
            run(QStringLiteral("xdg-open"), {page(QStringLiteral("/from-the-desktop"))}, env, &status);
            QCOMPARE(status, 0);
            QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(QStringLiteral("/from-the-desktop")), Patience);
            QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringList{page(QStringLiteral("/from-the-desktop"))}, Patience);
            QCOMPARE(browserProcesses(), 1);
            break;
        }
        case Case::HostileSocketInput: {
            QProcess *first = startFirst({});
            QVERIFY(first);
            const QString path = socketFile();
            QVERIFY(!path.isEmpty());
            // Owner only.
            QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                      | QFileDevice::ReadOther | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
            {
                // Ten megabytes in one message: cut off, never answered.
                QLocalSocket big;
                big.connectToServer(path);
                QVERIFY(big.waitForConnected(Patience));
                big.write(QByteArray("single-instance-request/1\n") + QByteArray(10 * 1024 * 1024, 'a'));
                QTRY_VERIFY_WITH_TIMEOUT(big.state() == QLocalSocket::UnconnectedState, Patience);
                QVERIFY(!big.readAll().contains("ok"));
            }
            {
                // Binary garbage.
                QLocalSocket garbage;
                garbage.connectToServer(path);
                QVERIFY(garbage.waitForConnected(Patience));
                QByteArray bytes(4096, Qt::Uninitialized);
                QRandomGenerator generator(22);
                for (char &c : bytes)
                    c = char(generator.bounded(256));
                garbage.write(bytes);
                QTRY_VERIFY_WITH_TIMEOUT(garbage.state() == QLocalSocket::UnconnectedState, Patience);
            }
            {
                // A thousand connections at once, held open while a real
                // start comes.
                std::vector<std::unique_ptr<QLocalSocket>> crowd;
                for (int i = 0; i < 1000; ++i) {
                    crowd.push_back(std::make_unique<QLocalSocket>());
                    crowd.back()->connectToServer(path);
                }
                QVERIFY(handOver({page(QStringLiteral("/survived"))}));
            }
            QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested(QStringLiteral("/survived")), Patience);
            QTRY_COMPARE_WITH_TIMEOUT(kept(), QStringList{page(QStringLiteral("/survived"))}, Patience);
            QVERIFY(first->state() == QProcess::Running);
            break;
        }
        }
    }
};

// Runs the tests on an Xvfb display of their own with openbox.
int main(int argc, char *argv[])
{
    XvfbDesktop desktop;
    if (!desktop.start())
        return 2;
    QApplication app(argc, argv);
    XvfbDesktop::waitForWindowManager();
    DesktopEndToEnd test;
    QTest::setMainSourcePath(__FILE__);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_e2e.moc"

// "在线升级" from end to end: a fake main window (TMainHost) with a copy of the
// delivered store and a temporary program folder, a real FTP server on a free
// loopback port serving a signed update, and a stand-in updater that records
// how it was started.
#include "tests/common/DeliveredStore.h"
#include "tests/common/FakeMainHost.h"
#include "browser/shell/UnitFormMain.h"
#include "browser/update/UpdateCommands.h"
#include "browser/update/sj.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "tests/common/TestMain.h"
#include "store/Dmsystem.h"

#include "../common/FtpTestServer.h"
#include "../common/Minisign.h"

#include "platform/SkinWidgets.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Runs the "在线升级" command end to end and checks what it leaves behind: the notice texts, the
// message-box texts, the program folder's files, the stored update settings, and which updater
// script ran, from where and how. initTestCase makes the publisher and stranger key pairs once,
// and only the publisher's public key is handed to TUpdateCommands. init gives each test fresh
// temporary folders and moves the current folder elsewhere. Each check row publishes its files
// under the FTP root before the host and commands are built. runCheck then answers modal notices
// by polling, collects message boxes through a hook, and waits for checkFinished; cleanup restores
// the current folder and clears that hook.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// An empty result on failure lets the polling in check() simply retry until the updater script has
// written its record.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program folder's files but the store's own.
QStringList programFiles(const QString &folder)
{
    // Anything whose name starts with "lzdat.dll" is left out, not only that exact file. Sorting
    // by name makes the result comparable with the sorted expected lists, e.g. {"lzini.ini",
    // "lzini.ini.minisig", "lzup.dll.minisig", "lzup.exe"}.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeIf([](const QString &name) { return name.startsWith(QLatin1String("lzdat.dll")); });
    return files;
}

// Gives the host a known background, so noticeLooksRight can show the notices over it.
QImage testBackground()
{
    QImage picture(400, 300, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 400, 300);
    g.setColorAt(0, QColor(0xBF, 0xDB, 0xF7));
    g.setColorAt(1, QColor(0xF4, 0xF8, 0xFD));
    p.fillRect(picture.rect(), g);
    return picture;
}

// The main window as the update sees it.
class FakeHost : public FakeMainHost
{
public:
    // Callers pass the program folder with a trailing '/', as every test in this file does.
    explicit FakeHost(const QString &appPath) : FakeMainHost(appPath, WithStore)
    {
        resize(800, 600);
        background = testBackground();
    }
    // The action the tests trigger to start the check; its enabled state shows whether a check is
    // running.
    QAction *n85() const { return item(TCommand::N85); }
};

// Five-second limits keep the failing rows (dead port, cut transfer) short. initTestCase installs
// them, and commandIsOffWhileChecking puts them back after its slower ones.
FtpTimeouts quickTimeouts()
{
    FtpTimeouts quick;
    quick.connectMs = 5000;
    quick.acceptMs = 5000;
    quick.stallSeconds = 5;
    return quick;
}

// How a server file is published: signed with the publisher's key, with
// another key, without a signature, signed and then changed, or not there.
enum class Published { Signed, OtherKey, Unsigned, Tampered, Absent };

} // namespace

// Needed so QTest data columns and QFETCH can carry Published values.
Q_DECLARE_METATYPE(Published)

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void check_data();
    void check();
    void storeErrorIsShown();
    void installedProgramLeavesUpdatesToTheSystem();
    void commandIsOffWhileChecking();
    void noticeLooksRight();
    void mainWindowOffersTheCheck();

private:
    void publish(const QString &name, const QByteArray &content, Published how);
    QByteArray updaterScript(const QString &mark) const;
    // Triggers "在线升级" and waits for the check to end; returns the texts of
    // the notices and of the message boxes shown on the way.
    void runCheck(FakeHost &host, TUpdateCommands &commands, QStringList *notices, QStringList *errors);

    // Lives for the whole run and holds both key pairs, which Minisign writes as <name>.key and
    // <name>.pub.
    QTemporaryDir m_keys;
    // The publisher's public key line, the only key the command under test is given.
    QByteArray m_publicKey;
    // Recreated for every test: m_root is the FTP server's root, m_app the program folder,
    // m_elsewhere the current folder during the test, and m_records where the updater script
    // writes its "started" record.
    std::unique_ptr<QTemporaryDir> m_root, m_app, m_elsewhere, m_records;
    // The current folder at start, restored after each test because init changes it.
    QString m_savedCurrent;
};

void TestUpdateCheck::initTestCase()
{
    QVERIFY(m_keys.isValid());
    QVERIFY(Minisign::makeKey(m_keys.path(), QStringLiteral("publisher")));
    QVERIFY(Minisign::makeKey(m_keys.path(), QStringLiteral("stranger")));
    m_publicKey = Minisign::publicKeyLine(m_keys.filePath(QStringLiteral("publisher.pub")));
    QVERIFY(!m_publicKey.isEmpty());
    // Set before any test so every FtpTestServer check starts with the short limits.
    FtpTimeouts::setDefaults(quickTimeouts());
    m_savedCurrent = QDir::currentPath();
}

void TestUpdateCheck::init()
{
    // Assigning new pointers deletes the previous test's folders, so no row sees another row's
    // files.
    m_root = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<QTemporaryDir>();
    m_elsewhere = std::make_unique<QTemporaryDir>();
    m_records = std::make_unique<QTemporaryDir>();
    // On failure the message names the delivered store being copied.
    QVERIFY2(copyDeliveredStore(m_app->path()), qPrintable(deliveredStore()));
    // The updater must be found by its full path, not through the current folder.
    QVERIFY(QDir::setCurrent(m_elsewhere->path()));
}

void TestUpdateCheck::cleanup()
{
    // The hook captures a pointer to runCheck's caller's local list, so it is cleared before that
    // list goes away.
    QDir::setCurrent(m_savedCurrent);
    MessageBox::setHook({});
}

void TestUpdateCheck::publish(const QString &name, const QByteArray &content, Published how)
{
    // Absent writes nothing, so the server has neither the file nor its .minisig. Unsigned writes
    // only the file. The other cases also sign it; Tampered then appends a newline, so the content
    // no longer matches its signature.
    if (how == Published::Absent)
        return;
    const QString path = m_root->filePath(QStringLiteral("web/LzBrowser/") + name);
    QVERIFY(writeFile(path, content));
    if (how == Published::Unsigned)
        return;
    const QString key = how == Published::OtherKey ? QStringLiteral("stranger") : QStringLiteral("publisher");
    QVERIFY(Minisign::sign(m_keys.filePath(key + QStringLiteral(".key")), path));
    if (how == Published::Tampered)
        QVERIFY(writeFile(path, content + "\n"));
}

QByteArray TestUpdateCheck::updaterScript(const QString &mark) const
{
    // Builds a shell script that writes "$0|$PWD|$#|mark" into the "started" record: the path it
    // was run by, its working folder, its argument count and the mark. An example is
    // "/tmp/x/lzup.exe|/tmp/y|0|server". check() splits the record on '|' and expects exactly four
    // parts.
    return "#!/bin/sh\nprintf '%s|%s|%s|" + mark.toUtf8() + "' \"$0\" \"$PWD\" \"$#\" > '"
         + m_records->filePath(QStringLiteral("started")).toUtf8() + "'\n";
}

void TestUpdateCheck::runCheck(FakeHost &host, TUpdateCommands &commands, QStringList *notices, QStringList *errors)
{
    // Each message box is recorded and answered with Ok at once, so none blocks the check.
    MessageBox::setHook([errors](const MessageBox::Request &r) {
        errors->append(r.text);
        return QMessageBox::Ok;
    });
    // Answers the notice like a user: reads it and presses "确定".
    QTimer answer;
    // Every 10 ms, acts only when the active modal widget is a TfrmSj and leaves any other modal
    // alone.
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [notices] {
        if (auto *notice = qobject_cast<TfrmSj *>(QApplication::activeModalWidget())) {
            notices->append(notice->labTs->text());
            notice->bbtnOk->click();
        }
    });
    answer.start();
    // The spy exists before the trigger. A checkFinished emitted during trigger() is then already
    // counted, and the 30-second wait is skipped.
    QSignalSpy finished(&commands, &TUpdateCommands::checkFinished);
    host.n85()->trigger();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
}

void TestUpdateCheck::check_data()
{
    QTest::addColumn<QString>("regIp");         // "<server>", "<dead>" or the text itself
    QTest::addColumn<QString>("regSer");
    QTest::addColumn<QString>("serverPassword");
    QTest::addColumn<QByteArray>("versionFile"); // "<server>" stands for the server's address
    QTest::addColumn<Published>("versionHow");
    QTest::addColumn<Published>("updaterHow");
    QTest::addColumn<QString>("localUpdater");  // "", "signed", "unsigned": a lzup.dll already there
    QTest::addColumn<QStringList>("cuts");
    // After the check:
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("regIpAfter");    // "<server>" or the text
    QTest::addColumn<QString>("notice");        // its whole text; "<server>" as above
    QTest::addColumn<QString>("error");         // the message box's text after "升级失败：", "" for none
    QTest::addColumn<QString>("started");       // which updater ran: "", "server", "local"

    // Every row's version file is published after "<server>" in it is replaced by the server's
    // address, so the signature covers the final text.
    const QByteArray current = "[bt]\nser=2.0\n[ip]\ndz=<server>\n";
    const QString upToDate = QStringLiteral("当前岚舟已为最新版本！");
    const QString network = QStringLiteral("网络问题，无法升级！\n");
    const QString badSignature = QStringLiteral("升级文件签名无效，已停止升级！\n");
    const QString changed = QStringLiteral("签名与文件 %1 不符（文件在签名后被改动过）");
    const QString otherKey = QStringLiteral("%1 的签名不是用内置公钥做的");
    const QString unsigned_ = QStringLiteral("服务器 ftp://<server>/ 上没有文件 web/LzBrowser/%1.minisig");
    const QString missing = QStringLiteral("升级服务器上没有文件“%1”。\n服务器 ftp://<server>/ 上没有文件 web/LzBrowser/%1");
    const QStringList none;
    const QStringList updating{"lzini.ini", "lzini.ini.minisig", "lzup.dll.minisig", "lzup.exe"};
    const QStringList versionOnly{"lzini.ini", "lzini.ini.minisig"};
    const Published S = Published::Signed;

    // The rows show that the update goes ahead whenever the two version texts differ: a higher
    // installed version, "2.0A" against "2.0a", or no ser key at all. Only matching text gives the
    // up-to-date notice.
    QTest::newRow("equal versions") << "<server>" << "2.0" << "lzup" << current << S << S << "signed" << none
                                    << none << "<server>" << upToDate << "" << "";
    QTest::newRow("higher installed version") << "<server>" << "3.0" << "lzup" << current << S << S << "" << none
                                              << updating << "<server>" << "" << "" << "server";
    QTest::newRow("versions differ in case") << "<server>" << "2.0A" << "lzup" << QByteArray("[bt]\nser=2.0a\n[ip]\ndz=<server>\n")
                                             << S << S << "" << none << updating << "<server>" << "" << "" << "server";
    QTest::newRow("no ser key") << "<server>" << "1.0" << "lzup" << QByteArray("[bt]\n[ip]\ndz=<server>\n") << S << S << ""
                                << none << updating << "<server>" << "" << "" << "server";
    // A dz naming another server is stored as the new host. Only the version file is downloaded
    // and no updater starts; an empty dz keeps the old host.
    QTest::newRow("another server") << "<server>" << "1.0" << "lzup" << QByteArray("[bt]\nser=2.0\n[ip]\ndz=update.example.com:2121\n")
                                    << S << S << "" << none << versionOnly << "update.example.com:2121" << "" << "" << "";
    QTest::newRow("empty dz") << "<server>" << "1.0" << "lzup" << QByteArray("[bt]\nser=2.0\n") << S << S << "" << none
                              << versionOnly << "<server>" << "" << "" << "";
    // A signed lzup.dll already in the program folder is the one started ("local"). An unsigned
    // one is replaced by the server's copy ("server").
    QTest::newRow("updater already there") << "<server>" << "1.0" << "lzup" << current << S << S << "signed" << none
                                           << updating << "<server>" << "" << "" << "local";
    QTest::newRow("updater there unsigned") << "<server>" << "1.0" << "lzup" << current << S << S << "unsigned" << none
                                            << updating << "<server>" << "" << "" << "server";
    // Connection problems give the network notice plus a detail line, and they leave no files.
    QTest::newRow("server down") << "<dead>" << "1.0" << "lzup" << current << S << S << "" << none
                                 << none << "<dead>" << network + QStringLiteral("无法连接服务器 ftp://<dead>/") << "" << "";
    QTest::newRow("empty address") << "" << "1.0" << "lzup" << current << S << S << "" << none
                                   << none << "" << network + QStringLiteral("升级服务器地址“”无效") << "" << "";
    QTest::newRow("login refused") << "<server>" << "1.0" << "other" << current << S << S << "" << none
                                   << none << "<server>" << network + QStringLiteral("服务器 ftp://<server>/ 拒绝登录（用户名或密码不对）") << "" << "";
    QTest::newRow("no version file") << "<server>" << "1.0" << "lzup" << current << Published::Absent << S << "" << none
                                     << none << "<server>" << "" << missing.arg("lzini.ini") << "";
    QTest::newRow("no updater on server") << "<server>" << "1.0" << "lzup" << current << S << Published::Absent << "" << none
                                          << versionOnly << "<server>" << "" << missing.arg("lzup.dll") << "";
    // The cut is handed to the server for lzup.dll. The resulting message box has two lines: what
    // failed, then where.
    QTest::newRow("updater cut mid-transfer") << "<server>" << "1.0" << "lzup" << current << S << S << "" << QStringList{"lzup.dll:40"}
                                              << versionOnly << "<server>" << ""
                                              << QStringLiteral("下载“lzup.dll”时与升级服务器的连接中断。\n"
                                                                "从服务器 ftp://<server>/ 传输文件 web/LzBrowser/lzup.dll 时中断或不完整")
                                              << "";
    // Signature failures come as notices, not message boxes. A bad version file leaves no files; a
    // bad updater leaves only the version file and its signature.
    QTest::newRow("version file changed after signing") << "<server>" << "1.0" << "lzup" << current << Published::Tampered << S << ""
                                                        << none << none << "<server>" << badSignature + changed.arg("lzini.ini") << "" << "";
    QTest::newRow("version file unsigned") << "<server>" << "1.0" << "lzup" << current << Published::Unsigned << S << ""
                                           << none << none << "<server>" << badSignature + unsigned_.arg("lzini.ini") << "" << "";
    QTest::newRow("version file of another key") << "<server>" << "1.0" << "lzup" << current << Published::OtherKey << S << ""
                                                 << none << none << "<server>" << badSignature + otherKey.arg("lzini.ini") << "" << "";
    QTest::newRow("updater unsigned") << "<server>" << "1.0" << "lzup" << current << S << Published::Unsigned << ""
                                      << none << versionOnly << "<server>" << badSignature + unsigned_.arg("lzup.dll") << "" << "";
    QTest::newRow("updater of another key") << "<server>" << "1.0" << "lzup" << current << S << Published::OtherKey << ""
                                            << none << versionOnly << "<server>" << badSignature + otherKey.arg("lzup.dll") << "" << "";
    QTest::newRow("updater changed after signing") << "<server>" << "1.0" << "lzup" << current << S << Published::Tampered << ""
                                                   << none << versionOnly << "<server>" << badSignature + changed.arg("lzup.dll") << "" << "";
    // The version file starts with a UTF-8 byte order mark, uses CRLF, puts spaces around "=",
    // mixes the case of section and key names, and stores ser in GB18030. It still matches regSer,
    // so the check ends up to date.
    QTest::newRow("gbk crlf bom version file") << "<server>" << QStringLiteral("二〇二六版") << "lzup"
        << QByteArray("\xEF\xBB\xBF[BT]\r\n Ser = ") + TextCodec::toGb18030(QStringLiteral("二〇二六版")) + "\r\n[Ip]\r\nDZ=<server>\r\n"
        << S << S << "signed" << none << none << "<server>" << upToDate << "" << "";
}

void TestUpdateCheck::check()
{
    QFETCH(QString, regIp);
    QFETCH(QString, regSer);
    QFETCH(QString, serverPassword);
    QFETCH(QByteArray, versionFile);
    QFETCH(Published, versionHow);
    QFETCH(Published, updaterHow);
    QFETCH(QString, localUpdater);
    QFETCH(QStringList, cuts);
    QFETCH(QStringList, files);
    QFETCH(QString, regIpAfter);
    QFETCH(QString, notice);
    QFETCH(QString, error);
    QFETCH(QString, started);

    FtpTestServer server;
    // The server accepts user "lzup" with the row's password; "login refused" sets it to "other".
    QVERIFY2(server.start(m_root->path(), QStringLiteral("lzup"), serverPassword, cuts), qPrintable(server.error()));
    // An address with nothing listening, used for the "<dead>" rows.
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(FtpTestServer::deadPort());
    // Replaces both placeholders in an expected or configured text with the real addresses.
    auto address = [&](QString text) {
        return text.replace(QLatin1String("<server>"), server.address()).replace(QLatin1String("<dead>"), dead);
    };
    versionFile.replace("<server>", server.address().toLatin1());
    publish(QStringLiteral("lzini.ini"), versionFile, versionHow);
    // The server's updater and a local one differ only in their mark, so the record tells which
    // one ran.
    publish(QStringLiteral("lzup.dll"), updaterScript(QStringLiteral("server")), updaterHow);
    if (!localUpdater.isEmpty()) {
        const QString local = m_app->filePath(QStringLiteral("lzup.dll"));
        QVERIFY(writeFile(local, updaterScript(QStringLiteral("local"))));
        // This writes lzup.dll.minisig next to the local updater in the program folder.
        if (localUpdater == QLatin1String("signed")) {
            // Signed as the server publishes it, then copied into the program folder.
            QVERIFY(Minisign::sign(m_keys.filePath(QStringLiteral("publisher.key")), local));
        }
    }

    FakeHost host(m_app->path() + QLatin1Char('/'));
    host.store()->setUpdateHost(address(regIp));
    host.store()->setInstalledVersion(regSer);
    // Signatures made with the stranger key cannot verify against this key.
    TUpdateCommands commands(host, m_publicKey);
    QStringList notices, errors;
    runCheck(host, commands, &notices, &errors);

    QCOMPARE(notices, notice.isEmpty() ? QStringList() : QStringList{address(notice)});
    if (error.isEmpty())
        QCOMPARE(errors, QStringList());
    else
        QCOMPARE(errors, QStringList{QStringLiteral("升级失败：") + address(error)});
    QCOMPARE(programFiles(m_app->path()), files);
    const UpdateSettings reg = host.store()->updateSettings();
    QCOMPARE(reg.ip, address(regIpAfter));
    // The stored version stays as it was in every row, and the stored host changes only as
    // regIpAfter says.
    QCOMPARE(reg.ser, regSer);
    // The command is enabled again after every outcome.
    QVERIFY(host.n85()->isEnabled());

    const QString record = m_records->filePath(QStringLiteral("started"));
    if (started.isEmpty()) {
        // Without a started updater there must be neither a renamed lzup.exe nor a record.
        QVERIFY(!QFileInfo::exists(m_app->filePath(QStringLiteral("lzup.exe"))));
        QVERIFY(!QFileInfo::exists(record));
    } else {
        // Started by its full path, with no arguments, in the browser's current folder.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(record).endsWith(started.toUtf8()), 10000);
        const QList<QByteArray> parts = readFile(record).split('|');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(QString::fromUtf8(parts[0]), m_app->filePath(QStringLiteral("lzup.exe")));
        // Canonical paths are compared so that symbolic links inside the temporary path do not
        // matter.
        QCOMPARE(QFileInfo(QString::fromUtf8(parts[1])).canonicalFilePath(), QFileInfo(m_elsewhere->path()).canonicalFilePath());
        // "$#" printed as "0": no arguments were passed.
        QCOMPARE(parts[2], QByteArray("0"));
    }
}

// A store that cannot be read shows its error and asks no server anything.
void TestUpdateCheck::storeErrorIsShown()
{
    // With the store file gone, the check must fail before any network use.
    QVERIFY(QFile::remove(m_app->filePath(QStringLiteral("lzdat.dll"))));
    FakeHost host(m_app->path() + QLatin1Char('/'));
    TUpdateCommands commands(host, m_publicKey);
    QStringList notices, errors;
    runCheck(host, commands, &notices, &errors);
    QCOMPARE(notices, QStringList());
    QCOMPARE(errors.size(), 1);
    // The message must name the missing store file.
    QVERIFY2(errors.first().startsWith(QStringLiteral("无法读取升级设置：")) && errors.first().contains(QLatin1String("lzdat.dll")),
             qPrintable(errors.first()));
    QCOMPARE(programFiles(m_app->path()), QStringList());
    QVERIFY(host.n85()->isEnabled());
}

// An installed program (its folder not writable) asks no server anything and
// says where its updates come from.
void TestUpdateCheck::installedProgramLeavesUpdatesToTheSystem()
{
    // A plain listener on a free port; any connection attempt from the check would show up as
    // pending.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    FakeHost host(m_app->path() + QLatin1Char('/'));
    // The host now reports its program folder as not writable.
    host.writable = false;
    host.store()->setUpdateHost(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    TUpdateCommands commands(host, m_publicKey);
    QStringList notices, errors;
    runCheck(host, commands, &notices, &errors);
    QCOMPARE(notices, QStringList{QStringLiteral("程序目录不可写，请用系统的软件管理升级。")});
    QCOMPARE(errors, QStringList());
    QVERIFY(!server.hasPendingConnections());
    QCOMPARE(programFiles(m_app->path()), QStringList());
    QVERIFY(host.n85()->isEnabled());
}

// "在线升级" is off while a check runs, and a second click then does nothing.
void TestUpdateCheck::commandIsOffWhileChecking()
{
    // A server that takes the connection and never answers keeps the check busy.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // Thirty-second limits: a check that ends at the reset below, well within them, shows that it
    // was abandoned rather than timed out.
    FtpTimeouts slow;
    slow.connectMs = 30000;
    slow.stallSeconds = 30;
    // Set before TUpdateCommands is built, so this check uses the slow limits.
    FtpTimeouts::setDefaults(slow);
    FakeHost host(m_app->path() + QLatin1Char('/'));
    host.store()->setUpdateHost(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    // Held in a unique_ptr so it can be destroyed in the middle of the check.
    auto commands = std::make_unique<TUpdateCommands>(host, m_publicKey);
    QSignalSpy finished(commands.get(), &TUpdateCommands::checkFinished);
    host.n85()->trigger();
    // The trigger returned while the check is still running, so the check does not block the
    // caller.
    QVERIFY(commands->isChecking());
    QVERIFY(!host.n85()->isEnabled());
    host.n85()->trigger();
    // The second trigger produced no finished signal.
    QCOMPARE(finished.count(), 0);
    // The window stays responsive meanwhile: its event loop runs.
    bool ticked = false;
    QTimer::singleShot(50, this, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(commands->isChecking());
    // Closing the window abandons the check well before its time-outs.
    QElapsedTimer timer;
    timer.start();
    // Destroying the commands object is what closing the window does to the check; it has to
    // return within 15 seconds.
    commands.reset();
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    // Restores the short limits for the tests that follow.
    FtpTimeouts::setDefaults(quickTimeouts());
}

// The notices on the main window's background, for a person to look at
// (saved when LZ_SCREENSHOT_DIR names a folder). A notice with a second line
// grows downwards; the one-line notices keep their designed size.
void TestUpdateCheck::noticeLooksRight()
{
    FakeHost host(m_app->path() + QLatin1Char('/'));
    host.show();
    for (const QString &text : {QStringLiteral("当前岚舟已为最新版本！"),
                                QStringLiteral("升级文件签名无效，已停止升级！\nlzini.ini.minisig 签的是另一个文件，不是 lzini.ini"),
                                QStringLiteral("网络问题，无法升级！"),
                                QStringLiteral("网络问题，无法升级！\n服务器 ftp://127.0.0.1:2121/ 拒绝登录（用户名或密码不对）")}) {
        // Finds the host's dialog named "frmSj" or makes it with the factory. All four texts end
        // up in one instance, which the count at the end checks.
        TfrmSj *notice = host.ownedDialog<TfrmSj>(QStringLiteral("frmSj"), [&] { return new TfrmSj(host.dialogOwner()); });
        notice->labTs->setText(text);
        notice->show();
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        if (!text.contains(QLatin1Char('\n'))) {
            // With one line, the button's bottom edge is 73 + 27 − 1 = 99. That leaves 116 − 99 =
            // 17 pixels below it, and two-line notices must keep the same margin.
            QCOMPARE(notice->size(), QSize(299, 116));
            QCOMPARE(notice->bbtnOk->geometry(), QRect(187, 73, 80, 27));
        } else {
            QVERIFY(notice->height() > 116);
            QCOMPARE(notice->bbtnOk->size(), QSize(80, 27));
            QVERIFY(notice->bbtnOk->y() > notice->labTs->geometry().bottom());
            QCOMPARE(notice->height() - notice->bbtnOk->geometry().bottom(), 116 - 99);
        }
        // The label keeps its position whatever the text length, and it must stay inside the
        // notice's width.
        QCOMPARE(notice->labTs->pos(), QPoint(73, 36));
        QVERIFY(notice->labTs->geometry().right() < notice->width());
        // The OK button takes keyboard focus when the notice appears.
        QCOMPARE(QApplication::focusWidget(), notice->bbtnOk);
        const QString dir = QString::fromLocal8Bit(qgetenv("LZ_SCREENSHOT_DIR"));
        // The file is named after the first four characters of the text.
        if (!dir.isEmpty())
            notice->grab().save(QDir(dir).filePath(text.left(4) + QStringLiteral(".png")));
        // Clicking OK must hide the notice so the next text reuses it.
        notice->bbtnOk->click();
        QVERIFY(!notice->isVisible());
    }
    // One instance, found again by its name.
    QCOMPARE(host.findChildren<TfrmSj *>().size(), 1);
}

// The real main window runs the check from its menu item "在线升级".
void TestUpdateCheck::mainWindowOffersTheCheck()
{
    const int dead = FtpTestServer::deadPort();
    // A dead port serves both as the window's start address and as its update host, so the check
    // fails quickly with the connection notice.
    TFormMain window(m_app->path() + QLatin1Char('/'), QStringLiteral("http://127.0.0.1:%1").arg(dead));
    window.store()->setUpdateHost(QStringLiteral("127.0.0.1:%1").arg(dead));
    window.show();
    // The real window exposes its command by the same TCommand value the fake host uses, and its
    // text must be "在线升级".
    auto *n85 = qobject_cast<QAction *>(window.commandSource(TCommand::N85));
    QVERIFY(n85);
    QCOMPARE(n85->text(), QStringLiteral("在线升级"));
    QStringList notices;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&notices] {
        if (auto *notice = qobject_cast<TfrmSj *>(QApplication::activeModalWidget())) {
            notices.append(notice->labTs->text());
            notice->bbtnOk->click();
        }
    });
    answer.start(10);
    n85->trigger();
    // The command is off right after the trigger, while the check is still running.
    QVERIFY(!n85->isEnabled());
    // Waits up to 20 seconds for the answered notice; the timer already clicked its OK button.
    QTRY_COMPARE_WITH_TIMEOUT(notices, QStringList{QStringLiteral("网络问题，无法升级！\n无法连接服务器 ftp://127.0.0.1:%1/")
                                                       .arg(dead)}, 20000);
    QTRY_VERIFY(n85->isEnabled());
    // The notice is the window's own "frmSj", on its background.
    auto *notice = window.findChild<TfrmSj *>(QStringLiteral("frmSj"), Qt::FindDirectChildrenOnly);
    QVERIFY(notice);
    // The notice shows the same picture as the window's background.
    QCOMPARE(notice->imgP->picture(), window.backgroundPicture());
}

LZ_TEST_MAIN(TestUpdateCheck)

#include "tst_update_check.moc"

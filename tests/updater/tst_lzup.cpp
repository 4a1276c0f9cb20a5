// The updater program in a temporary program folder against a real FTP
// server on a loopback port: one table of faults, each followed by the same
// checks. The tests' build of the updater ends stand-in browsers by their full
// path, answers "确定" for the user and says what its window showed.
#include "UpdaterFixture.h"
#include "tests/common/FtpTestServer.h"
#include "tests/common/Minisign.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace UpdaterFixture;

namespace {

const QString browserName = QStringLiteral("岚舟浏览器.exe");
const QString done = QStringLiteral("软件升级完毕!");
const QString network = QStringLiteral("网络问题，无法升级！");
const QString diskFull = QStringLiteral("磁盘空间不足，无法升级！");
// The file-size limit of the disk-full case and the size of the browser it
// downloads then.
constexpr qint64 diskFullLimit = 1024 * 1024;
constexpr qint64 diskFullBrowserSize = 4 * diskFullLimit;

struct Finished {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString shown;  // what the window said before the click; empty when it ended silently
};

} // namespace

class TestLzup : public QObject
{
    Q_OBJECT

    QString m_updater = qEnvironmentVariable("LZUP");
    QString m_secretKey = qEnvironmentVariable("LZ_UPDATE_KEY");
    QTemporaryDir m_otherKey;

    QString remoteBrowser(const QString &root) const { return root + "/web/LzBrowser/LzBrowser.dll"; }

    // The server folder with the 2.0 stand-in, signed with the build's key.
    void publish(const QString &root)
    {
        writeMarkedBrowser(remoteBrowser(root), "2.0");
        QVERIFY(Minisign::sign(m_secretKey, remoteBrowser(root)));
    }

    // The program folder: the tests' updater as "lzup.exe", the store at 1.0
    // naming server, the 1.0 stand-in and the version file of 2.0.
    void prepareFolder(const QString &app, const QString &server, const QString &password = "secret")
    {
        makeProgramFolder(app, server, "1.0", "1.0", "2.0");
        QVERIFY(QFile::copy(m_updater, app + "lzup.exe"));
        TDm dm(app);
        UpdateSettings reg = dm.updateSettings();
        QVERIFY(reg.ip == server);
        // The account, as the browser's check used it.
        RawAccount(app, "lzup", password);
    }

    // The store has no statement for the account; the test sets it by hand.
    static void RawAccount(const QString &app, const QString &user, const QString &password)
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(app + "lzdat.dll").constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "UPDATE reg SET yhm = ?1, mm = ?2", -1, &st, nullptr), SQLITE_OK);
        const QByteArray u = user.toUtf8(), pw = password.toUtf8();
        sqlite3_bind_text(st, 1, u.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, pw.constData(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_DONE);
    }

    QProcess *startUpdater(const QString &app, const QString &fault = {}, qint64 fileSizeLimit = 0, bool fast = true,
                           bool asNobody = false)
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LZUP_TEST_CLICK", "ok");
        env.insert("LZUP_TEST_PROCESS_NAME", app + browserName);
        if (fast)
            env.insert("LZUP_TEST_FAST", "1");
        if (!fault.isEmpty())
            env.insert("LZUP_FAULT", fault);
        p->setProcessEnvironment(env);
        if (fileSizeLimit > 0) {
            p->setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        if (asNobody)
            p->setChildProcessModifier(becomeNobody);
        p->setWorkingDirectory(QDir::tempPath());
        p->start(app + "lzup.exe", {});
        return p;
    }

    Finished finish(QProcess *p)
    {
        Finished f;
        f.ended = p->waitForFinished(60000);
        f.status = p->exitStatus();
        const QByteArray out = p->readAllStandardOutput();
        const int at = out.indexOf("shown: ");
        if (at >= 0)
            f.shown = QString::fromUtf8(out.mid(at + 7, out.indexOf('\n', at) - at - 7));
        p->deleteLater();
        return f;
    }

    // The checks after every case: one runnable browser, the store naming
    // the version in place, no file of the run left, the right browser started.
    void checkFolder(const QString &app, const QString &shown, const QString &installed, const QString &started)
    {
        const QString browser = app + browserName;
        QCOMPARE(markOf(browser), installed);
        QVERIFY(QFileInfo(browser).isExecutable());
        QCOMPARE(QFileInfo(browser).size(), QFileInfo(standIn()).size() + 9 + installed.toUtf8().size());
        QCOMPARE(installedVersion(app), installed);

        QStringList expected{"lzdat.dll", browserName, shown.isEmpty() ? "lzup.exe" : "lzup.dll"};
        if (!started.isEmpty())
            expected << "started.txt";
        if (installed == "1.0")
            expected << "lzini.ini";
        expected.sort();
        if (!started.isEmpty())
            QTRY_COMPARE(readFile(app + "started.txt"), started.toUtf8() + '\n');
        QCOMPARE(entries(app), expected);
    }

    // Root writes everywhere: an unwritable folder needs another user.
    static void becomeNobody()
    {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(127);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(m_updater).isExecutable(), qPrintable(m_updater));
        QVERIFY2(QFile::exists(m_secretKey), qPrintable(m_secretKey));
        QVERIFY(Minisign::makeKey(m_otherKey.path(), "other"));
    }

    void faults_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("fault");  // the run is killed there, then started again
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("started");

        QTest::newRow("update") << "" << "" << done << "2.0" << "2.0";
        QTest::newRow("server down") << "server down" << "" << network << "1.0" << "1.0";
        QTest::newRow("login refused") << "login refused" << "" << network << "1.0" << "1.0";
        QTest::newRow("missing remote file") << "missing file" << "" << network << "1.0" << "1.0";
        QTest::newRow("cut at the first byte") << "cut:0" << "" << network << "1.0" << "1.0";
        QTest::newRow("cut in the middle") << "cut:half" << "" << network << "1.0" << "1.0";
        QTest::newRow("one byte short") << "cut:short" << "" << network << "1.0" << "1.0";
        QTest::newRow("corrupt file") << "corrupt" << "" << network << "1.0" << "1.0";
        QTest::newRow("missing signature") << "no signature" << "" << network << "1.0" << "1.0";
        QTest::newRow("wrong key") << "wrong key" << "" << network << "1.0" << "1.0";
        QTest::newRow("disk full while writing") << "disk full" << "" << diskFull << "1.0" << "1.0";
        QTest::newRow("browser refuses SIGTERM") << "stubborn browser" << "" << done << "2.0" << "2.0";
        // Killed before the new browser has the name: the next run undoes
        // that run (shown with the server gone meanwhile), then updates.
        QTest::newRow("killed after the download") << "server gone" << "after-download" << network << "1.0" << "1.0";
        QTest::newRow("killed after the journal") << "server gone" << "after-journal" << network << "1.0" << "1.0";
        QTest::newRow("killed after the backup") << "server gone" << "after-backup" << network << "1.0" << "1.0";
        QTest::newRow("killed after the backup, run again") << "" << "after-backup" << done << "2.0" << "2.0";
        // Killed after: the next run finishes the update and, with the
        // version file gone, ends without a word.
        QTest::newRow("killed after the rename") << "" << "after-rename" << "" << "2.0" << "";
        QTest::newRow("killed after the version") << "" << "after-version" << "" << "2.0" << "";
        QTest::newRow("killed after the version file") << "" << "after-version-file" << "" << "2.0" << "";
    }

    void faults()
    {
        QFETCH(QString, setup);
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        QFETCH(QString, installed);
        QFETCH(QString, started);

        QTemporaryDir dir;
        const QString app = dir.filePath("app/");
        const QString root = dir.filePath("server");
        publish(root);
        const qint64 size = QFileInfo(remoteBrowser(root)).size();

        QStringList cuts;
        if (setup == "cut:0")
            cuts << "LzBrowser.dll:0";
        else if (setup == "cut:half")
            cuts << QStringLiteral("LzBrowser.dll:%1").arg(size / 2);
        else if (setup == "cut:short")
            cuts << QStringLiteral("LzBrowser.dll:%1").arg(size - 1);
        else if (setup == "missing file")
            QVERIFY(QFile::remove(remoteBrowser(root)));
        else if (setup == "no signature")
            QVERIFY(QFile::remove(remoteBrowser(root) + ".minisig"));
        else if (setup == "wrong key")
            QVERIFY(Minisign::sign(m_otherKey.filePath("other.key"), remoteBrowser(root)));
        else if (setup == "disk full") {
            // A browser far larger than the limit, and the limit far above
            // what the store writes (its 32 KB shared memory file): the
            // download fails first, whatever the build made of the stand-in.
            QByteArray bytes = readFile(remoteBrowser(root));
            QVERIFY(bytes.size() < diskFullLimit);
            bytes.insert(bytes.lastIndexOf("\nLZMARK:"), QByteArray(diskFullBrowserSize - bytes.size(), '\0'));
            writeFile(remoteBrowser(root), bytes);
            QVERIFY(Minisign::sign(m_secretKey, remoteBrowser(root)));
        } else if (setup == "corrupt") {
            QByteArray bytes = readFile(remoteBrowser(root));
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
            writeFile(remoteBrowser(root), bytes);
        }

        FtpTestServer ftp;
        QVERIFY2(ftp.start(root, "lzup", "secret", cuts), qPrintable(ftp.error()));
        const QString address = setup == "server down" ? QStringLiteral("127.0.0.1:%1").arg(FtpTestServer::deadPort())
                                                       : ftp.address();
        prepareFolder(app, address, setup == "login refused" ? "wrong" : "secret");

        QProcess stubborn;
        if (setup == "stubborn browser") {
            stubborn.start(app + browserName, {"--ignore-term"});
            QVERIFY(stubborn.waitForStarted() && stubborn.waitForReadyRead(5000));
        }

        if (!fault.isEmpty()) {
            const Finished killed = finish(startUpdater(app, fault));
            QVERIFY(killed.ended);
            QCOMPARE(killed.status, QProcess::CrashExit);
            if (setup == "server gone")
                ftp.stop();
        }
        const Finished f = finish(startUpdater(app, {}, setup == "disk full" ? diskFullLimit : 0));
        QVERIFY(f.ended);
        QCOMPARE(f.status, QProcess::NormalExit);
        QCOMPARE(f.shown, shown);
        if (setup == "stubborn browser") {
            QVERIFY(stubborn.waitForFinished(5000));
            QCOMPARE(stubborn.exitStatus(), QProcess::CrashExit);
        }
        checkFolder(app, shown, installed, started);
    }

    // A second updater in the same folder ends at once; the first goes on.
    void twoUpdatersAtOnce()
    {
        QTemporaryDir dir;
        const QString app = dir.filePath("app/");
        const QString root = dir.filePath("server");
        publish(root);
        FtpTestServer ftp;
        QVERIFY2(ftp.start(root, "lzup", "secret"), qPrintable(ftp.error()));
        prepareFolder(app, ftp.address());

        QProcess *first = startUpdater(app, {}, 0, false);  // the designed 3 s before it updates
        QTRY_VERIFY(QFile::exists(app + "lzup.lock"));
        QProcess *second = startUpdater(app);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(second->readAllStandardOutput().isEmpty());
        QCOMPARE(first->state(), QProcess::Running);
        const Finished f = finish(first);
        QCOMPARE(f.shown, done);
        checkFolder(app, done, "2.0", "2.0");
    }

    // A folder the updater cannot write (an installed package): nothing is
    // ended, nothing changes, and the window says so.
    void unwritableFolderChangesNothing()
    {
        QTemporaryDir dir;
        const QString app = dir.filePath("app/");
        const QString root = dir.filePath("server");
        publish(root);
        FtpTestServer ftp;
        QVERIFY2(ftp.start(root, "lzup", "secret"), qPrintable(ftp.error()));
        prepareFolder(app, ftp.address());
        const QStringList before = entries(app);
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        QFile::setPermissions(app, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                       | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);

        QProcess browser;  // a browser the updater could end, were it allowed to
        browser.setChildProcessModifier(becomeNobody);
        browser.start(app + browserName, {"--wait"});
        QVERIFY(browser.waitForStarted() && browser.waitForReadyRead(5000));
        const Finished f = finish(startUpdater(app, {}, 0, true, true));
        QFile::setPermissions(app, QFile::permissions(app) | QFileDevice::WriteOwner);
        QCOMPARE(f.shown, QStringLiteral("程序目录不可写，请用系统的软件管理升级。"));
        QCOMPARE(browser.state(), QProcess::Running);
        browser.kill();
        browser.waitForFinished();
        QCOMPARE(entries(app), before);
        QCOMPARE(markOf(app + browserName), QStringLiteral("1.0"));
        QCOMPARE(installedVersion(app), QStringLiteral("1.0"));
    }

    // Without a version file the updater ends every browser and, about three
    // seconds later, itself, without a word and without starting anything.
    void noVersionFileEndsBrowsersThenItself()
    {
        QTemporaryDir dir;
        const QString app = dir.filePath("app/");
        makeProgramFolder(app, "127.0.0.1", "1.0", "1.0", QString());
        QVERIFY(QFile::copy(m_updater, app + "lzup.exe"));
        QProcess browser;
        browser.start(app + browserName, {"--wait"});
        QVERIFY(browser.waitForStarted() && browser.waitForReadyRead(5000));

        QElapsedTimer clock;
        clock.start();
        QProcess *updater = startUpdater(app, {}, 0, false);
        QVERIFY(browser.waitForFinished(10000));
        const qint64 browserEnded = clock.elapsed();
        const Finished f = finish(updater);
        // The browser went as the window showed; the updater ran its timers
        // (2 s + 1 s) after that.
        QVERIFY2(clock.elapsed() - browserEnded >= 2500, qPrintable(QString::number(clock.elapsed() - browserEnded)));
        QCOMPARE(f.status, QProcess::NormalExit);
        QCOMPARE(f.shown, QString());
        QCOMPARE(entries(app), (QStringList{"lzdat.dll", "lzup.exe", browserName}));
    }
};

QTEST_GUILESS_MAIN(TestLzup)
#include "tst_lzup.moc"

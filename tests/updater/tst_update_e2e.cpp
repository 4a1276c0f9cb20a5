// The whole online update with the real process name: a browser at version
// 1.0 (the real "在线升级" command, with a stand-in process of the browser's
// name running from the program folder) checks a server published with
// scripts/publish-update at version 2.0; the updater it starts ends the
// running browser, puts 2.0 in place, and the click starts it.
//
// Ending processes by the real name would end any browser of that name on the
// machine, so the run is skipped when one runs anywhere else, and ctest runs it
// alone (RUN_SERIAL).
#include "UpdaterFixture.h"
#include "tests/common/FakeMainHost.h"
#include "browser/update/UpdateCommands.h"
#include "platform/MessageBox.h"
#include "platform/ProcessList.h"
#include "tests/common/FtpTestServer.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace UpdaterFixture;

namespace {

const QString browserName = QStringLiteral("岚舟浏览器.exe");

} // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void browserOneUpdatesToTwo()
    {
        QTemporaryDir dir;
        const QString app = dir.filePath("app/");
        const QString root = dir.filePath("server");
        const QString build = qEnvironmentVariable("LZ_BUILD_DIR");

        // The publisher's build of 2.0: a marked browser, the build's keys,
        // the tests' updater (it answers "确定" for the user).
        const QString published = dir.filePath("build2/");
        writeMarkedBrowser(published + "app/" + browserName, "2.0");
        QVERIFY(QFile::link(build + "/update-keys", published + "update-keys"));

        FtpTestServer ftp;
        QVERIFY(QDir().mkpath(root));
        QVERIFY2(ftp.start(root, "lzup", "lzup"), qPrintable(ftp.error()));
        QProcess publish;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LZ_BUILD_DIR", published);
        env.insert("LZ_UPDATE_ADDRESS", ftp.address());
        publish.setProcessEnvironment(env);
        publish.start(qEnvironmentVariable("LZ_SOURCE_DIR") + "/scripts/publish-update",
                      {"2.0", root, qEnvironmentVariable("LZUP")});
        QVERIFY(publish.waitForFinished(60000));
        QVERIFY2(publish.exitCode() == 0, publish.readAllStandardError().constData());

        // The installed browser at 1.0, running.
        makeProgramFolder(app, ftp.address(), "1.0", "1.0", QString());
        QProcess running;
        running.start(app + browserName, {"--wait"});
        QVERIFY(running.waitForStarted() && running.waitForReadyRead(5000));
        for (const ProcessList::Process &p : ProcessList::running()) {
            if (ProcessList::matchesFileName(p.executable, browserName) && p.pid != running.processId()) {
                running.kill();
                QSKIP("a browser of the real name runs elsewhere on this machine; it is left alone");
            }
        }

        qputenv("LZUP_TEST_CLICK", "ok");
        qputenv("LZUP_TEST_FAST", "1");
        MessageBox::setHook([](const MessageBox::Request &r) {
            qWarning("message box: %s", qPrintable(r.text));
            return QMessageBox::Ok;
        });
        FakeMainHost host(app, FakeMainHost::WithStore);
        TUpdateCommands commands(host);
        QSignalSpy finished(&commands, &TUpdateCommands::checkFinished);
        commands.N85Click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().value<UpdateCheckResult::Outcome>(), UpdateCheckResult::Outcome::UpdaterReady);

        // The updater ends the running browser, replaces it, and the click
        // starts the new one and puts the updater back under "lzup.dll".
        QVERIFY(running.waitForFinished(15000));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(app + "started.txt"), QByteArray("2.0\n"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(app + "lzup.exe") && !QFile::exists(app + "lzup.lock"), 10000);
        QCOMPARE(markOf(app + browserName), QStringLiteral("2.0"));
        QCOMPARE(host.store()->updateSettings().ser, QStringLiteral("2.0"));
        QCOMPARE(entries(app), (QStringList{"lzdat.dll", "lzup.dll", "lzup.dll.minisig", "started.txt", browserName}));
        MessageBox::setHook({});
    }
};

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_update_e2e.moc"

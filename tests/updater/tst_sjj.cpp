// The update window frmSjj with its work against a folder standing in for the
// server: what it shows while it waits, after an update and after a failure,
// and what its buttons do. Screenshots go to LZ_SCREENSHOT_DIR when it is set.
#include "UpdaterFixture.h"
#include "platform/SkinWidgets.h"
#include "updater/SkinProgressBar.h"
#include "updater/UpdateJob.h"
#include "updater/sjj.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sqlite3.h>

using namespace UpdaterFixture;

// Each test builds its own Run with prepare, then drives the window by showing it or by calling
// its bar timer slot directly. Afterwards it checks the label, the timers, the program folder's
// entries and the version the store names.
class TestSjj : public QObject
{
    Q_OBJECT

    struct Run {
        // Holds both the program folder and the server folder, so both are removed when the Run is
        // destroyed.
        QTemporaryDir dir;
        // The folder ends in a slash, so file names are appended to it directly, as in folder +
        // "lzup.exe".
        QString folder, server;
        // Members are destroyed in reverse order, so the window goes first, then the job, then the
        // store. This keeps the store alive for the job, which holds a reference to it, and keeps
        // the job alive while the window holds its pointer.
        std::unique_ptr<TDm> dm;
        std::unique_ptr<TUpdateJob> job;
        std::unique_ptr<TfrmSjj> window;
        // Collects every path handed to startProgram in place of really starting it; ended counts
        // the calls to endProgram.
        QStringList started;
        int ended = 0;
    };

    // A program folder at version 1.0 with the version file of 2.0, and a
    // server folder offering the 2.0 browser and its signature.
    std::unique_ptr<Run> prepare(bool serverHasBrowser, TFolderSource::Check check = {})
    {
        // Built on the heap so the raw pointer captured by the callbacks below stays valid after
        // the unique_ptr is returned.
        auto r = std::make_unique<Run>();
        r->folder = r->dir.filePath("app/");
        r->server = r->dir.filePath("server");
        makeProgramFolder(r->folder, "127.0.0.1", "1.0", "1.0", "2.0");
        // Stands for the updater that is running. The successful run leaves the folder without it,
        // while the unwritable-folder test checks that it is still there.
        writeFile(r->folder + "lzup.exe", "the running updater");
        // Without the browser the server folder stays empty, which is the path the failed-download
        // test takes.
        if (serverHasBrowser) {
            writeMarkedBrowser(r->server + "/web/LzBrowser/LzBrowser.dll", "2.0");
            writeFile(r->server + "/web/LzBrowser/LzBrowser.dll.minisig", "signed");
        }
        TUpdateJob::Settings s;
        s.folder = r->folder;
        s.processName = r->folder + QStringLiteral("岚舟浏览器.exe");
        s.ending = {200, 1000};
        r->window = std::make_unique<TfrmSjj>(r->folder, SjjTimings{200, 30, 100});
        r->dm = std::make_unique<TDm>(r->folder);
        // The default check accepts only the signature text "signed", which matches the .minisig
        // file written above. The store-failure test passes its own check so that it can act while
        // the download is in progress.
        if (!check)
            check = [](const QString &, const QByteArray &signature) { return signature == "signed"; };
        r->job = std::make_unique<TUpdateJob>(s, *r->dm, std::make_shared<TFolderSource>(r->server, check));
        r->window->setJob(r->job.get());
        // The callbacks capture the Run itself rather than r, since r is moved out when prepare
        // returns.
        Run *raw = r.get();
        r->window->startProgram = [raw](const QString &p) { raw->started << p; };
        r->window->endProgram = [raw] { ++raw->ended; };
        return r;
    }

    void screenshot(QWidget *w, const char *name)
    {
        // When the variable is unset or empty, no file is written and the test behaves the same.
        const QString dir = qEnvironmentVariable("LZ_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + '/' + name + ".png");
    }

private slots:
    void waitsThenUpdates()
    {
        auto r = prepare(true);
        TfrmSjj &w = *r->window;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("frmSjj"));
        QCOMPARE(w.size(), QSize(299, 116));
        QCOMPARE(w.pos(), QPoint(470, 315));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(w.labTs->text(), QStringLiteral("软件升级中..."));
        QCOMPARE(w.labTs->pos(), QPoint(73, 24));
        QCOMPARE(w.par->geometry(), QRect(74, 46, 180, 12));
        // 20 is the designed starting position, which barSteps also starts from.
        QCOMPARE(w.par->position(), 20);
        QVERIFY(!w.bbtnOk->isVisible());
        QVERIFY(!w.btnc->isVisible());
        // While it waits, only T2 runs; the bar timer T1 and T3 are idle.
        QVERIFY(w.T2->isActive());
        QVERIFY(!w.T1->isActive());
        QVERIFY(!w.T3->isActive());
        screenshot(&w, "sjj-waiting");

        // Polls until the job has finished, with the update done, and the OK button has appeared.
        QTRY_VERIFY(w.bbtnOk->isVisible());
        QCOMPARE(w.labTs->text(), QStringLiteral("软件升级完毕!"));
        QCOMPARE(w.par->position(), 100);
        QVERIFY(w.btnc->isVisible());
        QCOMPARE(w.btnc->geometry(), QRect(282, 0, 16, 16));
        QCOMPARE(w.btnc->toolTip(), QStringLiteral("关闭"));
        QCOMPARE(w.bbtnOk->geometry(), QRect(195, 81, 80, 27));
        QCOMPARE(w.bbtnOk->text(), QStringLiteral("确定"));
        QVERIFY(!w.T1->isActive());
        screenshot(&w, "sjj-done");
        QCOMPARE(markOf(r->folder + QStringLiteral("岚舟浏览器.exe")), QStringLiteral("2.0"));
        QCOMPARE(r->dm->updateSettings().ser, QStringLiteral("2.0"));

        // The close button does what "确定" does.
        QTest::mouseClick(w.btnc, Qt::LeftButton);
        // The close button starts the browser once, with its full path in the folder, and ends the
        // updater once.
        QCOMPARE(r->started, QStringList{r->folder + QStringLiteral("岚舟浏览器.exe")});
        QCOMPARE(r->ended, 1);
        QVERIFY(!w.isVisible());
        // After the update, lzini.ini and lzup.exe are both gone from the folder. The failure
        // tests below keep lzini.ini.
        QCOMPARE(entries(r->folder), (QStringList{"lzdat.dll", "lzup.dll", QStringLiteral("岚舟浏览器.exe")}));
    }

    // From the designed 20 the bar shows 50, 80, 0, 30, 60, 90, 0.
    void barSteps()
    {
        // The window is never shown here; each T1Timer call moves the bar by 30, and going past
        // 100 drops it to 0. For example, 80 + 30 = 110 gives 0, and 90 + 30 = 120 gives 0.
        auto r = prepare(true);
        QList<int> seen;
        for (int i = 0; i < 7; ++i) {
            r->window->T1Timer();
            seen << r->window->par->position();
        }
        QCOMPARE(seen, (QList<int>{50, 80, 0, 30, 60, 90, 0}));
    }

    void failedDownloadOffersTheOldBrowser()
    {
        auto r = prepare(false);
        TfrmSjj &w = *r->window;
        w.show();
        QTRY_VERIFY(w.bbtnOk->isVisible());
        QCOMPARE(w.labTs->text(), QStringLiteral("网络问题，无法升级！"));
        QVERIFY(w.btnc->isVisible());
        QVERIFY(!w.T1->isActive());  // the bar stands still
        screenshot(&w, "sjj-network");
        QTest::mouseClick(w.bbtnOk, Qt::LeftButton);
        QCOMPARE(r->started, QStringList{r->folder + QStringLiteral("岚舟浏览器.exe")});
        QCOMPARE(markOf(r->folder + QStringLiteral("岚舟浏览器.exe")), QStringLiteral("1.0"));
        // The store still names 1.0, because nothing was downloaded.
        QCOMPARE(r->dm->updateSettings().ser, QStringLiteral("1.0"));
        QCOMPARE(entries(r->folder),
                 (QStringList{"lzdat.dll", "lzini.ini", "lzup.dll", QStringLiteral("岚舟浏览器.exe")}));
    }

    // The store refuses the new version (another program holds it): the old
    // browser is put back and the store keeps naming it.
    void storeFailurePutsTheOldBrowserBack()
    {
        sqlite3 *holder = nullptr;
        QString store;
        // The lambda captures store by reference. It is only assigned below, after prepare
        // returns, but the check runs only once the job downloads after show, so by then the path
        // is set.
        auto r = prepare(true, [&](const QString &, const QByteArray &signature) {
            // While the file comes in, another program takes the store.
            sqlite3_open(QFile::encodeName(store).constData(), &holder);
            // An exclusive transaction keeps the store from accepting the new version while holder
            // keeps it open.
            sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            return signature == "signed";
        });
        store = r->folder + "lzdat.dll";
        // Makes the store give up on the lock after 100 ms instead of waiting, so the failure
        // shows within QTRY's wait.
        r->dm->setBusyTimeout(100);
        TfrmSjj &w = *r->window;
        w.show();
        QTRY_VERIFY(w.bbtnOk->isVisible());
        QCOMPARE(w.labTs->text(), QStringLiteral("升级失败，仍为原版本！"));
        // The lock is released before the store is read below, so updateSettings is not blocked by
        // it.
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QCOMPARE(markOf(r->folder + QStringLiteral("岚舟浏览器.exe")), QStringLiteral("1.0"));
        QCOMPARE(r->dm->updateSettings().ser, QStringLiteral("1.0"));
        QTest::mouseClick(w.bbtnOk, Qt::LeftButton);
        QCOMPARE(r->started, QStringList{r->folder + QStringLiteral("岚舟浏览器.exe")});
        QCOMPARE(entries(r->folder),
                 (QStringList{"lzdat.dll", "lzini.ini", "lzup.dll", QStringLiteral("岚舟浏览器.exe")}));
    }

    void unwritableFolderChangesNothing()
    {
        auto r = prepare(true);
        TfrmSjj &w = *r->window;
        // Called before show, so showing takes the unwritable path at once: the message appears
        // and T2 never starts.
        w.setFolderUnwritable();
        w.show();
        QCOMPARE(w.labTs->text(), QStringLiteral("程序目录不可写，请用系统的软件管理升级。"));
        QVERIFY(w.bbtnOk->isVisible());
        QVERIFY(!w.T2->isActive());
        screenshot(&w, "sjj-unwritable");
        QTest::mouseClick(w.bbtnOk, Qt::LeftButton);
        // OK here starts no program but still ends the updater once, and lzup.exe is left in
        // place.
        QVERIFY(r->started.isEmpty());
        QCOMPARE(r->ended, 1);
        QVERIFY(QFile::exists(r->folder + "lzup.exe"));
    }
};

QTEST_MAIN(TestSjj)
#include "tst_sjj.moc"

// Ending processes by the name of their program file, with stand-in programs
// of names no one else uses.
#include "platform/ProcessList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TestProcessList : public QObject
{
    Q_OBJECT

private:
    QString standIn() const { return QCoreApplication::applicationDirPath() + "/lzstandin"; }

    // Starts a copy of the stand-in at path, waiting until it is ready.
    QProcess *start(const QString &path, const QString &mode = "--wait")
    {
        QDir().mkpath(QFileInfo(path).path());
        // Copies only when the file is absent, so a second start at the same path, as with the
        // stubborn copy in folder a, reuses the file already there.
        if (!QFile::exists(path))
            QFile::copy(standIn(), path);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        auto *p = new QProcess(this);
        p->start(path, {mode});
        if (!p->waitForStarted() || !p->waitForReadyRead(5000))
            qFatal("stand-in did not start: %s", qPrintable(path));
        return p;
    }

private slots:
    void matchesFileName_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        const QString exe = QStringLiteral("/opt/lz/岚舟浏览器.exe");
        QTest::newRow("file name") << exe << QStringLiteral("岚舟浏览器.exe") << true;
        QTest::newRow("upper-case extension") << QStringLiteral("/opt/lz/岚舟浏览器.EXE") << QStringLiteral("岚舟浏览器.exe") << true;
        QTest::newRow("whole path") << exe << exe << true;
        QTest::newRow("whole path, other case") << exe << QStringLiteral("/OPT/LZ/岚舟浏览器.Exe") << true;
        // Per these rows, a name matches only the whole path or the part after the last '/'; a
        // tail such as "lz/…" or a folder name does not.
        QTest::newRow("part of the path") << exe << QStringLiteral("lz/岚舟浏览器.exe") << false;
        QTest::newRow("longer name") << QStringLiteral("/opt/lz/岚舟浏览器.exe.bak") << QStringLiteral("岚舟浏览器.exe") << false;
        QTest::newRow("prefixed name") << QStringLiteral("/opt/lz/x岚舟浏览器.exe") << QStringLiteral("岚舟浏览器.exe") << false;
        // Case is ignored only for Latin letters: "Ä" and "ä" stay different.
        QTest::newRow("non-Latin case is exact") << QStringLiteral("/opt/Ärger.exe") << QStringLiteral("ärger.exe") << false;
        QTest::newRow("empty name") << exe << QString() << false;
        QTest::newRow("folder name only") << exe << QStringLiteral("lz") << false;
    }

    void matchesFileName()
    {
        QFETCH(QString, executable);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(ProcessList::matchesFileName(executable, name), matches);
    }

    // Copies in two folders, one with an upper-case extension, one that
    // ignores SIGTERM and one whose file was deleted while it runs are all
    // ended; another name is spared.
    void endsEveryCopyOfTheName()
    {
        QTemporaryDir dir;
        // The test's pid in the name keeps every other process on the machine from sharing it.
        const QString name = QStringLiteral("lzstand-%1.exe").arg(QCoreApplication::applicationPid());
        QProcess *a = start(dir.filePath("a/" + name));
        QProcess *stubborn = start(dir.filePath("a/" + name), "--ignore-term");
        QProcess *b = start(dir.filePath("b/" + name));
        // chopped(3) drops "exe" and keeps the dot, so this gives "lzstand-<pid>.EXE".
        QProcess *upper = start(dir.filePath("c/" + name.chopped(3) + "EXE"));
        QProcess *deleted = start(dir.filePath("d/" + name));
        // The file goes while its process runs, yet that process must still be found and ended.
        QVERIFY(QFile::remove(dir.filePath("d/" + name)));
        QProcess *other = start(dir.filePath("a/lzother-" + name));

        const ProcessList::EndResult r = ProcessList::endProcesses(name, {300, 3000});
        // Five copies carry the name; "lzother-" makes the sixth file name differ, so it is
        // spared.
        QCOMPARE(r.matched, 5);
        QCOMPARE(r.result, 1);
        QCOMPARE(r.stillAlive, 0);
        for (QProcess *p : {a, stubborn, b, upper, deleted})
            QVERIFY2(p->waitForFinished(3000), qPrintable(p->program()));
        QCOMPARE(stubborn->exitStatus(), QProcess::CrashExit);  // it took SIGKILL
        QCOMPARE(other->state(), QProcess::Running);
        // The spared copy is ended here so it does not outlive the test.
        other->kill();
        other->waitForFinished();
    }

    void nothingMatchedGivesZero()
    {
        const ProcessList::EndResult r = ProcessList::endProcesses(QStringLiteral("lz-no-such-program-%1.exe")
                                                                       .arg(QCoreApplication::applicationPid()));
        QCOMPARE(r.result, 0);
        QCOMPARE(r.matched, 0);
        // The free function gives 0 for a name with no running copy, like endProcesses.
        QCOMPARE(EndProcessesByFileName(QStringLiteral("lz-no-such-program.exe")), 0);
    }

    // The caller's own program never counts: the updater does not end itself.
    void spareTheCaller()
    {
        const QString self = QCoreApplication::applicationFilePath();
        // The test's own full path would match by whole path, yet the caller must not be counted.
        const ProcessList::EndResult r = ProcessList::endProcesses(self, {100, 100});
        QCOMPARE(r.matched, 0);
        QCOMPARE(r.result, 0);
    }
};

QTEST_GUILESS_MAIN(TestProcessList)
#include "tst_processlist.moc"

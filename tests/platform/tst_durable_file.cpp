// Files written durably: every change runs in a helper process that the
// test makes fail (files limited in size, a folder it may not write) or
// kills between two steps. Afterwards the target is the old file, intact, or
// the new one, whole; never a mix, a short or an empty file. The next change
// then goes through and leaves no temporary file behind.
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray oldContent(1000, 'o');
constexpr int newSize = 256 * 1024;
// Below the new file's size, far above the old one's.
constexpr rlim_t fileSizeLimit = 64 * 1024;

QString helper()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lzdurablestep");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

} // namespace

class DurableFileTest : public QObject
{
    Q_OBJECT

private slots:
    void faults_data()
    {
        QTest::addColumn<QString>("operation");  // write, copy
        QTest::addColumn<QString>("fault");      // "", "disk full", "read-only folder", "killed after STEP"
        QTest::addColumn<bool>("hadOld");
        QTest::addColumn<QString>("expected");   // old, new, none
        QTest::addColumn<QString>("failure");    // what the helper says; empty when it succeeds or dies

        const QString tooLarge = QString::fromLocal8Bit(strerror(EFBIG));
        const QString denied = QString::fromLocal8Bit(strerror(EACCES));
        for (const QString op : {"write", "copy"}) {
            const char *o = op == "write" ? "write: " : "copy: ";
            auto row = [o](const char *name) -> QTestData & { return QTest::newRow(qPrintable(o + QString::fromLatin1(name))); };
            row("a new file") << op << "" << false << "new" << "";
            row("over an old file") << op << "" << true << "new" << "";
            row("disk full") << op << "disk full" << true << "old" << "cannot write %1.part: " + tooLarge;
            row("disk full, no old file") << op << "disk full" << false << "none"
                                          << "cannot write %1.part: " + tooLarge;
            row("read-only folder") << op << "read-only folder" << true << "old"
                                    << "cannot open %1.part: " + denied;
            row("killed after opening") << op << "killed after open" << true << "old" << "";
            row("killed while writing") << op << "killed after write" << true << "old" << "";
            row("killed while writing, no old file") << op << "killed after write" << false << "none" << "";
            row("killed after the file's flush") << op << "killed after sync-file" << true << "old" << "";
            row("killed after the rename") << op << "killed after rename" << true << "new" << "";
            row("killed after the folder's flush") << op << "killed after sync-folder" << true << "new" << "";
        }
    }

    void faults()
    {
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        QFETCH(bool, hadOld);
        QFETCH(QString, expected);
        QFETCH(QString, failure);

        QTemporaryDir dir;
        const QString folder = dir.filePath("folder");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/目标.dat";
        const QString source = dir.filePath("source.dat");
        QByteArray newContent(newSize, 'n');
        if (operation == "copy") {
            for (int i = 0; i < newContent.size(); ++i)
                newContent[i] = char('a' + i % 26);
            writeFile(source, newContent);
        }
        if (hadOld)
            writeFile(target, oldContent);

        const QString step = fault.startsWith("killed after ") ? fault.mid(13) : QStringLiteral("-");
        const bool readOnly = fault == "read-only folder";
        const bool diskFull = fault == "disk full";
        if (readOnly) {
            // Root writes everywhere: the helper then runs as nobody.
            QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                              | QFile::ReadGroup | QFile::ExeGroup);
        }
        auto run = [&](bool faulty) {
            QStringList args{operation, target, operation == "write" ? QString::number(newSize) : source};
            if (faulty)
                args << step << (readOnly ? QStringList{"as-nobody"} : QStringList{});
            QProcess p;
            if (faulty && diskFull)
                p.setChildProcessModifier([] {
                    const rlimit limit{fileSizeLimit, fileSizeLimit};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                });
            p.start(helper(), args);
            p.waitForFinished(30000);
            return std::make_tuple(p.exitStatus(), p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed());
        };

        const auto [status, code, said] = run(true);
        if (readOnly)
            QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
        if (step != "-") {
            QCOMPARE(status, QProcess::CrashExit);
        } else {
            QCOMPARE(status, QProcess::NormalExit);
            QCOMPARE(said, failure.isEmpty() ? QStringLiteral("ok") : failure.arg(target));
            QCOMPARE(code, failure.isEmpty() ? 0 : 1);
        }

        if (expected == "old")
            QCOMPARE(readFile(target), oldContent);
        else if (expected == "new")
            QCOMPARE(readFile(target), newContent);
        else
            QVERIFY(!QFileInfo::exists(target));
        // A failure takes its temporary file with it; a killed change may
        // leave one, under a name nothing reads.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (step == "-" || expected == "new")
            QCOMPARE(left, expected == "none" ? QStringList{} : QStringList{"目标.dat"});

        // The next change is not hindered by what the failed one left.
        const auto [again, againCode, againSaid] = run(false);
        QCOMPARE(againSaid, QStringLiteral("ok"));
        QCOMPARE(readFile(target), newContent);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"目标.dat"});
    }

    // The permissions asked for, whatever the umask; a copy keeps its source's.
    void permissions()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("run.sh");
        const mode_t umaskBefore = ::umask(077);
        const DurableFile::Outcome o = DurableFile::write(file, "#!/bin/sh\n", 0755);
        ::umask(umaskBefore);
        QVERIFY2(o.ok(), qPrintable(o.errorString()));
        const auto exe = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ReadOther;
        QCOMPARE(QFile::permissions(file) & exe, exe);
        const QString copy = dir.filePath("copy.sh");
        QVERIFY(DurableFile::copy(file, copy));
        QCOMPARE(QFile::permissions(copy) & exe, exe);
        QVERIFY(DurableFile::copy(file, copy, 0600));
        QCOMPARE(QFile::permissions(copy) & exe, QFileDevice::Permissions());
        // A missing source is named, and nothing is made.
        const DurableFile::Outcome missing = DurableFile::copy(dir.filePath("none"), dir.filePath("made"));
        QCOMPARE(missing.failedStep, DurableFile::Step::Open);
        QCOMPARE(missing.systemError, ENOENT);
        QVERIFY(!QFileInfo::exists(dir.filePath("made")) && !QFileInfo::exists(dir.filePath("made.part")));
        QVERIFY(DurableFile::remove(copy));
        QVERIFY(DurableFile::remove(copy));  // already gone: no failure
        QVERIFY(!QFileInfo::exists(copy));
    }

    // One holder at a time; a holder that dies lets go at once.
    void lock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.lock");
        QProcess holder;
        holder.start(helper(), {"lock", path});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        QCOMPARE(readFile(path).trimmed(), QByteArray::number(holder.processId()));

        DurableFile::Lock lock;
        const DurableFile::Outcome busy = lock.acquire(path);
        QCOMPARE(busy.failedStep, DurableFile::Step::Lock);
        QCOMPARE(busy.systemError, EWOULDBLOCK);
        QVERIFY(!lock.isHeld());

        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(lock.acquire(path));
        lock.release(true);
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(DurableFileTest)
#include "tst_durable_file.moc"

// Where the browser keeps its profile and store: portable in a writable
// program folder, else in the user's data folder with a copy of the
// delivered store.
#include "browser/common/ProgramFolders.h"
#include "browser/shell/UnitFormMain.h"
#include "platform/WebContext.h"
#include "store/Dmsystem.h"
#include "tests/common/DeliveredStore.h"
#include "tests/common/TestMain.h"

#include <QWebEngineProfile>
#include <QtTest>

class ProgramFoldersTest : public QObject
{
    Q_OBJECT
private slots:
    void dataFolder_data();
    void dataFolder();
    void copyDeliveredStore_data();
    void copyDeliveredStore();
    void aFolderThatCannotBeMadeIsReported();
    void windowKeepsStoreAndProfileInTheDataFolder();

private:
    static QByteArray delivered();
};

// Reads the build's store file, or gives an empty array if it cannot be opened; callers treat
// empty as a failure.
QByteArray ProgramFoldersTest::delivered()
{
    QFile f(deliveredStore());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ProgramFoldersTest::dataFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");

    // A writable program folder is used as is, which makes the install portable; otherwise the
    // user's folder is used.
    QTest::newRow("writable: portable") << "/home/u/lz/" << true << "/home/u/.local/share/lz/" << "/home/u/lz/";
    QTest::newRow("not writable: the user's") << "/opt/lzie/" << false << "/home/u/.local/share/lz/"
                                              << "/home/u/.local/share/lz/";
    // Both paths come back with a trailing slash, so later joins such as profileFolder can append
    // names directly.
    QTest::newRow("separator added (program)") << "/home/u/lz" << true << "/x/" << "/home/u/lz/";
    QTest::newRow("separator added (user)") << "/opt/lzie/" << false << "/home/u/data" << "/home/u/data/";
}

void ProgramFoldersTest::dataFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, writable);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    QCOMPARE(ProgramFolders::dataFolder(program, writable, user), expected);
    // The profile folder is the data folder plus "profile", which relies on that trailing slash.
    QCOMPARE(ProgramFolders::profileFolder(expected), expected + QStringLiteral("profile"));
}

void ProgramFoldersTest::copyDeliveredStore_data()
{
    QTest::addColumn<bool>("hasDelivered");
    QTest::addColumn<bool>("deliveredReadOnly");
    QTest::addColumn<QByteArray>("existingCopy");  // empty: none
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<bool>("expectCopy");         // the data folder then holds the delivered file

    QTest::newRow("first run: copied") << true << false << QByteArray() << false << true;
    QTest::newRow("read-only delivered file: copy writable") << true << true << QByteArray() << false << true;
    QTest::newRow("copy exists: kept as it is") << true << false << QByteArray("the user's records") << false
                                                << false;
    QTest::newRow("nothing delivered: nothing made") << false << false << QByteArray() << false << false;
    // With data equal to program there is no separate copy to make.
    QTest::newRow("portable: nothing to copy") << true << false << QByteArray() << true << false;
}

void ProgramFoldersTest::copyDeliveredStore()
{
    QFETCH(bool, hasDelivered);
    QFETCH(bool, deliveredReadOnly);
    QFETCH(QByteArray, existingCopy);
    QFETCH(bool, sameFolder);
    QFETCH(bool, expectCopy);

    const QByteArray store = delivered();
    QVERIFY2(!store.isEmpty(), "the delivered lzdat.dll of the build");
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/app/");
    // sameFolder makes the data folder the program folder itself, which is the portable case.
    const QString data = sameFolder ? program : root.path() + QStringLiteral("/home/.local/share/lz/");
    QVERIFY(QDir().mkpath(program));
    if (hasDelivered) {
        QFile f(program + QStringLiteral("lzdat.dll"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(store);
        f.close();
        // Even when the delivered file is read-only, the copy must be writable, as checked below
        // through WriteOwner.
        if (deliveredReadOnly)
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    // A pre-existing copy with different bytes shows that the user's file is left alone instead of
    // being overwritten.
    if (!existingCopy.isEmpty()) {
        QVERIFY(QDir().mkpath(data));
        QFile f(data + QStringLiteral("lzdat.dll"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existingCopy);
    }

    QString error;
    // Every row counts as success, including when nothing is delivered; the error text must then
    // stay empty.
    QVERIFY2(ProgramFolders::copyDeliveredStore(program, data, &error), qPrintable(error));
    QVERIFY(error.isEmpty());

    QFile copy(data + QStringLiteral("lzdat.dll"));
    if (expectCopy) {
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), store);
        QVERIFY(copy.permissions() & QFileDevice::WriteOwner);
        // No partial file named lzdat.dll.part may be left beside the finished copy.
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("lzdat.dll.part")));
        // The copy opens as the store.
        TDm dm(data);
        QCOMPARE(dm.fileName(), data + QStringLiteral("lzdat.dll"));
        dm.background();
    } else if (!existingCopy.isEmpty()) {
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), existingCopy);
    } else if (!sameFolder) {
        QVERIFY(!copy.exists());
    }
}

// A file where the data folder should be: the copy fails and says where.
void ProgramFoldersTest::aFolderThatCannotBeMadeIsReported()
{
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/app/");
    QVERIFY(QDir().mkpath(program));
    QFile store(program + QStringLiteral("lzdat.dll"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(delivered());
    store.close();
    // A plain file named share stands where the data path needs a folder, so share/lz cannot be
    // created.
    QFile blocker(root.path() + QStringLiteral("/share"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString error;
    QVERIFY(!ProgramFolders::copyDeliveredStore(program, root.path() + QStringLiteral("/share/lz/"), &error));
    // The error must name the path that could not be made.
    QVERIFY2(error.contains(QStringLiteral("share")), qPrintable(error));
}

void ProgramFoldersTest::windowKeepsStoreAndProfileInTheDataFolder()
{
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/app/");
    const QString data = root.path() + QStringLiteral("/data/");
    QVERIFY(QDir().mkpath(program));
    QFile store(program + QStringLiteral("lzdat.dll"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(delivered());
    store.close();
    // A null error pointer is accepted when the caller does not want the message.
    QVERIFY(ProgramFolders::copyDeliveredStore(program, data, nullptr));

    // The window gets separate program and data folders, and each is checked below to be used for
    // its own part.
    TFormMain w(program, QStringLiteral("http://127.0.0.1:9"), data);
    QCOMPARE(w.appPath(), program);
    QCOMPARE(w.dataPath(), data);
    QCOMPARE(w.store()->fileName(), data + QStringLiteral("lzdat.dll"));
    QVERIFY2(w.webContext()->profile()->persistentStoragePath().startsWith(data + QStringLiteral("profile")),
             qPrintable(w.webContext()->profile()->persistentStoragePath()));
    // No profile folder may appear in the program folder when a separate data folder is given.
    QVERIFY(!QFileInfo::exists(program + QStringLiteral("profile")));
}

LZ_TEST_MAIN(ProgramFoldersTest)
#include "tst_program_folders.moc"

// The data module against temporary copies of the delivered store file.

#include "Dmsystem.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "tests/common/DeliveredStore.h"
#include "tests/common/ReadOnlyFile.h"

#include <QtTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// A program folder (with its trailing '/') holding a fresh copy of the delivered store.
QString copyOfStore(const QTemporaryDir &dir)
{
    // copyDeliveredStore reports failure with false, and the copy then yields an empty string.
    // init checks for exactly that empty string.
    if (!copyDeliveredStore(dir.path()))
        return QString();
    // The trailing '/' lets a file name be appended directly. TDm gets this folder and the tests
    // build m_folder + "lzdat.dll", and deliveredSettings checks that TDm::fileName() is that same
    // file.
    return dir.path() + QLatin1Char('/');
}

// Collects the bt field of each record in list order, so whole lists can be compared by title.
QStringList titles(const QVector<BtRecord> &records)
{
    QStringList list;
    for (const BtRecord &r : records)
        list << r.bt;
    return list;
}

// A second, plain connection to the same file, as another program would hold.
class RawStore
{
public:
    // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE opens an existing file only; it never makes
    // a new one.
    explicit RawStore(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawStore() { sqlite3_close_v2(db); }
    // sqlite3_exec runs every statement in the text in turn and stops at the first failure. The
    // result is true only if all of them succeeded.
    bool exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Reads the given column of every result row as UTF-8 text, and a NULL reads as an empty
    // string. A statement that fails to prepare gives the single value "<error>", so a comparison
    // shows the failure rather than an empty list.
    QStringList column(const char *sql, int index = 0)
    {
        QStringList values;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("<error>")};
        while (sqlite3_step(st) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, index)));
        sqlite3_finalize(st);
        return values;
    }
    sqlite3 *db = nullptr;
};

// The records of ids in the order of ids, as the lists show them.
QVector<BtRecord> listed(TDm &dm, const QVector<qint64> &ids)
{
    // recordsByIds may return rows in any order. The loops below rebuild the order of ids, and an
    // id with no record is simply left out.
    const QVector<BtRecord> found = dm.recordsByIds(ids);
    QVector<BtRecord> ordered;
    for (qint64 id : ids) {
        for (const BtRecord &r : found) {
            if (r.id == id)
                ordered.append(r);
        }
    }
    return ordered;
}

// New visits are stored with this moment: rq holds "2024-03-01" and sj holds "2024-03-01
// 13:05:09", as visitIsStoredAndFound checks.
const QDateTime kNoon(QDate(2024, 3, 1), QTime(13, 5, 9));

// The first line of every refusal at open, naming the file.
QString openRefusal(const TDm &dm)
{
    // Every StoreError raised at open starts with this line naming the file in native separators.
    // The tests append the expected reason to it.
    return QStringLiteral("本地数据文件“%1”无法打开：").arg(QDir::toNativeSeparators(dm.fileName()));
}

} // namespace

// QtTest calls init before each test function, and once more for each data row. That gives every
// case its own fresh copy of the store in m_dir.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void deliveredFileHoldsTheTables();
    void deliveredSettings();
    void visitIsStoredAndFound_data();
    void visitIsStoredAndFound();
    void titleLookupIsExact_data();
    void titleLookupIsExact();
    void listsOrderBySyThenId();
    void searchByTitle_data();
    void searchByTitle();
    void recordsOfDay_data();
    void recordsOfDay();
    void pagedListsAreTheWholeLists_data();
    void pagedListsAreTheWholeLists();
    void updateRecord();
    void deletes();
    void settingsWrites();
    void missingFile_data();
    void missingFile();
    void singleRowTableWithoutRow_data();
    void singleRowTableWithoutRow();
    void fileThatIsNoStore();
    void twoConnectionsShareCommittedRows();
    void busyWriterFailsAfterTimeoutWhileReadersGoOn();
    void openChecks_data();
    void openChecks();
    void sqliteErrorTexts_data();
    void sqliteErrorTexts();
    void quickCheckTexts_data();
    void quickCheckTexts();

private:
    // Owns the temporary folder. Resetting it in init deletes the previous folder and everything
    // in it.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_folder;
};

// Replacing m_dir before each case removes the last case's copy, so writes from one case never
// reach another.
void TestStore::init()
{
    QVERIFY2(QFile::exists(deliveredStore()), qPrintable(deliveredStore()));
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_folder = copyOfStore(*m_dir);
    QVERIFY(!m_folder.isEmpty());
}

// Reads the delivered file itself, not a copy. In table_info, column 1 is the column name, so the
// lists give each table's columns in order. The counts show that bt starts empty and that bj, tc
// and reg hold exactly one row each.
void TestStore::deliveredFileHoldsTheTables()
{
    RawStore raw(deliveredStore());
    QCOMPARE(raw.column("PRAGMA journal_mode"), QStringList{"wal"});
    QCOMPARE(raw.column("PRAGMA table_info(bt)", 1), (QStringList{"id", "bt", "ur", "rq", "sj", "sy"}));
    QCOMPARE(raw.column("PRAGMA table_info(bj)", 1), (QStringList{"bj", "lj"}));
    QCOMPARE(raw.column("PRAGMA table_info(tc)", 1), (QStringList{"tc", "mrt"}));
    QCOMPARE(raw.column("PRAGMA table_info(reg)", 1), (QStringList{"ip", "yhm", "mm", "ser"}));
    QCOMPARE(raw.column("SELECT count(*) FROM bt"), QStringList{"0"});
    QCOMPARE(raw.column("SELECT count(*) FROM bj"), QStringList{"1"});
    QCOMPARE(raw.column("SELECT count(*) FROM tc"), QStringList{"1"});
    QCOMPARE(raw.column("SELECT count(*) FROM reg"), QStringList{"1"});
}

void TestStore::deliveredSettings()
{
    TDm dm(m_folder);
    // TDm finds its file as lzdat.dll inside the folder it was given.
    QCOMPARE(dm.fileName(), QDir(m_dir->path()).absoluteFilePath("lzdat.dll"));
    const Background bg = dm.background();
    QCOMPARE(bg.bj, 0);
    QCOMPARE(bg.lj, QString());
    const ExitSettings ex = dm.exitSettings();
    QCOMPARE(ex.tc, 1);
    QCOMPARE(ex.mrt, 0);
    const UpdateSettings up = dm.updateSettings();
    QCOMPARE(up.ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(up.yhm, QStringLiteral("lzup"));
    QCOMPARE(up.mm, QStringLiteral("lzup"));
    QCOMPARE(up.ser, QStringLiteral("1.0"));
    QVERIFY(dm.recordIds().isEmpty());
}

void TestStore::visitIsStoredAndFound_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << "Example" << "http://127.0.0.1/a";
    QTest::newRow("quote in title") << "it's here" << "http://127.0.0.1/b";
    QTest::newRow("quote in address") << "Quote" << "http://127.0.0.1/?q='x'";
    QTest::newRow("statement in title") << "x'); DELETE FROM bt; --" << "http://127.0.0.1/c";
    QTest::newRow("percent and underscore") << "100% a_b" << "http://127.0.0.1/%20";
    QTest::newRow("chinese") << "岚舟浏览器‖新闻..." << "http://127.0.0.1/新闻";
    QTest::newRow("empty title") << "" << "about:blank";
}

// Titles and addresses holding quotes, SQL text, % and _ must be stored and found exactly as
// given.
void TestStore::visitIsStoredAndFound()
{
    QFETCH(QString, title);
    QFETCH(QString, url);
    TDm dm(m_folder);
    // The "earlier" row is inserted first so the record under test is not the only one. Having the
    // same sy of 0 and a larger id, it must be listed last.
    dm.insertVisit(QStringLiteral("earlier"), QStringLiteral("http://127.0.0.1/e"), kNoon);
    dm.insertVisit(title, url, kNoon);

    const std::optional<BtRecord> found = dm.findByTitle(title);
    QVERIFY(found.has_value());
    QCOMPARE(found->bt, title);
    QCOMPARE(found->ur, url);
    QCOMPARE(found->rq, QStringLiteral("2024-03-01"));
    QCOMPARE(found->sj, QStringLiteral("2024-03-01 13:05:09"));
    QCOMPARE(found->sy, 0);
    QVERIFY(found->id > 0);

    const QVector<BtRecord> all = listed(dm, dm.recordIds());
    QCOMPARE(titles(all), (QStringList{"earlier", title}));
    QCOMPARE(all.last().id, found->id);
}

// findByTitle matches the whole title exactly and case-sensitively. % and _ match only themselves,
// while a prefix or a trailing blank matches nothing.
void TestStore::titleLookupIsExact_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<bool>("found");
    QTest::newRow("same text") << "50% off" << true;
    QTest::newRow("underscore is no wildcard") << "50_ off" << false;
    QTest::newRow("percent is no wildcard") << "50%" << false;
    QTest::newRow("quote") << "it's" << true;
    QTest::newRow("prefix of a title") << "新闻" << false;
    QTest::newRow("whole chinese title") << "新闻中心" << true;
    QTest::newRow("other case") << "abc" << false;
    QTest::newRow("trailing blank") << "Abc " << false;
    // None of the four stored titles is empty, so an empty lookup finds nothing.
    QTest::newRow("empty, none stored") << "" << false;
}

void TestStore::titleLookupIsExact()
{
    QFETCH(QString, lookup);
    QFETCH(bool, found);
    TDm dm(m_folder);
    for (const char *t : {"50% off", "it's", "新闻中心", "Abc"})
        dm.insertVisit(QString::fromUtf8(t), QStringLiteral("http://127.0.0.1/"), kNoon);
    const std::optional<BtRecord> result = dm.findByTitle(lookup);
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(result->bt, lookup);
}

// Lists order by sy descending, then by id ascending. Traced: F (5), C (2), B then E (1, in id
// order), A then D (0), and last G (-1).
void TestStore::listsOrderBySyThenId()
{
    TDm dm(m_folder);
    const QList<QPair<QString, int>> rows = {
        {"A", 0}, {"B", 1}, {"C", 2}, {"D", 0}, {"E", 1}, {"F", 5}, {"G", -1}};
    for (const auto &row : rows)
        dm.insertVisit(row.first, QStringLiteral("http://127.0.0.1/") + row.first, kNoon);
    // insertVisit always stores sy 0, so each sy is set afterwards with updateRecord. The title
    // and address are passed back unchanged.
    for (const BtRecord &r : listed(dm, dm.recordIds())) {
        for (const auto &row : rows) {
            if (row.first == r.bt)
                dm.updateRecord(r.id, r.bt, r.ur, row.second);
        }
    }
    const QStringList expected = {"F", "C", "B", "E", "A", "D", "G"};
    QCOMPARE(titles(listed(dm, dm.recordIds())), expected);
}

// recordIdsByTitle matches the text anywhere in the title. % stands for any run of characters,
// including none, and _ for any one character. ASCII case is ignored. All rows have sy 0, so the
// results come in insertion order.
void TestStore::searchByTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = {"100% pure", "100 pure", "it's mine", "a_b", "axb", "新闻中心", "Tea"};
    QTest::newRow("empty text") << "" << all;
    QTest::newRow("percent alone") << "%" << all;
    // "100%" is "100" followed by any run of characters, so "100 pure" matches as well as "100%
    // pure".
    QTest::newRow("percent is a wildcard") << "100%" << QStringList{"100% pure", "100 pure"};
    QTest::newRow("underscore is a wildcard") << "a_b" << QStringList{"a_b", "axb"};
    QTest::newRow("quote") << "it's" << QStringList{"it's mine"};
    QTest::newRow("chinese") << "新闻" << QStringList{"新闻中心"};
    QTest::newRow("ascii case ignored") << "TEA" << QStringList{"Tea"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void TestStore::searchByTitle()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TDm dm(m_folder);
    for (const char *t : {"100% pure", "100 pure", "it's mine", "a_b", "axb", "新闻中心", "Tea"})
        dm.insertVisit(QString::fromUtf8(t), QStringLiteral("http://127.0.0.1/"), kNoon);
    QCOMPARE(titles(listed(dm, dm.recordIdsByTitle(text))), expected);
}

// A day runs from 00:00:00 to 23:59:59 inclusive. "late" is given sy 1, so it comes before
// "midnight" even though its id is larger.
void TestStore::recordsOfDay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two on the day, frequent first") << QDate(2024, 3, 1) << QStringList{"late", "midnight"};
    QTest::newRow("next day from midnight") << QDate(2024, 3, 2) << QStringList{"next"};
    QTest::newRow("same day a year before") << QDate(2023, 3, 1) << QStringList{"year before"};
    QTest::newRow("day without visits") << QDate(2024, 3, 3) << QStringList{};
    // An invalid QDate matches no record.
    QTest::newRow("invalid day") << QDate() << QStringList{};
}

void TestStore::recordsOfDay()
{
    QFETCH(QDate, day);
    QFETCH(QStringList, expected);
    TDm dm(m_folder);
    dm.insertVisit("midnight", "http://127.0.0.1/1", QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)));
    dm.insertVisit("late", "http://127.0.0.1/2", QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)));
    dm.insertVisit("next", "http://127.0.0.1/3", QDateTime(QDate(2024, 3, 2), QTime(0, 0, 0)));
    dm.insertVisit("year before", "http://127.0.0.1/4", QDateTime(QDate(2023, 3, 1), QTime(12, 0)));
    const BtRecord late = *dm.findByTitle("late");
    dm.updateRecord(late.id, late.bt, late.ur, 1);
    QCOMPARE(titles(listed(dm, dm.recordIdsOfDay(day))), expected);
}

// A list read a page at a time, whatever the page's size, is the list read
// at once: the same records in the same order, also in a damaged store whose
// sy holds texts and nulls; records added after the list began stay out.
void TestStore::pagedListsAreTheWholeLists_data()
{
    // There are 2 store states, 3 kinds of list and 5 size pairs, giving 30 rows. Kind 0 is all
    // records, kind 1 a title search and kind 2 one day.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("scanRows");
    QTest::addColumn<int>("maxIds");
    for (const bool damaged : {false, true}) {
        for (const int kind : {0, 1, 2}) {
            // Each call returns at most the smaller of the two numbers. The pairs cover pages of
            // one, either number smaller than the other, and both larger than the 23 rows.
            for (const auto &[scan, max] : {std::pair{1, 1}, {3, 2}, {2, 5}, {7, 7}, {1000, 1000}}) {
                QTest::addRow("%s, %s, pages of %d rows, %d ids", damaged ? "damaged" : "sound",
                              kind == 0 ? "all" : kind == 1 ? "title" : "day", scan, max)
                    << kind << damaged << scan << max;
            }
        }
    }
}

void TestStore::pagedListsAreTheWholeLists()
{
    QFETCH(int, kind);
    QFETCH(bool, damaged);
    QFETCH(int, scanRows);
    QFETCH(int, maxIds);
    if (damaged) {
        // The same table without its NOT NULL, as a foreign program may leave it.
        RawStore raw(m_folder + QStringLiteral("lzdat.dll"));
        // The table is rebuilt in one transaction so that sy may hold NULL and text. The bt_sy
        // index on (sy DESC, id) is created again on the new table.
        QVERIFY(raw.exec("BEGIN; CREATE TABLE bt2 (id INTEGER PRIMARY KEY AUTOINCREMENT, bt TEXT, ur TEXT, rq TEXT, "
                         "sj TEXT, sy INTEGER DEFAULT 0); DROP TABLE bt; ALTER TABLE bt2 RENAME TO bt; "
                         "CREATE INDEX bt_sy ON bt(sy DESC, id); COMMIT"));
    }
    TDm dm(m_folder);
    // The sy values are written by id from 1 to 23 through a raw connection. The lastRecordId
    // check below confirms that the visits took exactly those ids.
    const int syOf[] = {0, 1, 0, 5, 1, 0, -1, 0, 1, 0, 2, 0, 0, 1, 0, 0, 3, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < int(std::size(syOf)); ++i) {
        // When i is a multiple of 3, the title gets " 新闻", giving 8 matching titles (i = 0, 3, …,
        // 21). Even i fall on kNoon's date, giving 12 rows on that day and 11 on the next.
        dm.insertVisit(QStringLiteral("页 %1%2").arg(i).arg(i % 3 ? "" : " 新闻"), "http://127.0.0.1/",
                       kNoon.addDays(i % 2));
    }
    {
        RawStore raw(m_folder + QStringLiteral("lzdat.dll"));
        for (int i = 0; i < int(std::size(syOf)); ++i)
            QVERIFY(raw.exec(qPrintable(QStringLiteral("UPDATE bt SET sy = %1 WHERE id = %2").arg(syOf[i]).arg(i + 1))));
        // In the damaged store, ids 3, 8 and 9 get NULL, ids 4 and 12 the text 'x', and id 20 an
        // empty text. Paging must still return these records in the same order as the whole read.
        if (damaged)
            QVERIFY(raw.exec("UPDATE bt SET sy = NULL WHERE id IN (3, 8, 9); UPDATE bt SET sy = 'x' WHERE id IN (4, 12); "
                             "UPDATE bt SET sy = '' WHERE id = 20"));
    }

    RecordFilter filter;
    QVector<qint64> whole;
    if (kind == 0) {
        whole = dm.recordIds();
    } else if (kind == 1) {
        filter.kind = RecordFilter::Kind::Title;
        filter.text = QStringLiteral("新闻");
        whole = dm.recordIdsByTitle(filter.text);
    } else {
        filter.kind = RecordFilter::Kind::Day;
        filter.day = kNoon.date();
        whole = dm.recordIdsOfDay(filter.day);
    }
    QVERIFY(whole.size() > 3);
    // maxId is fixed at 23 before the next insert. The later record gets id 24, which matches
    // every filter (its title contains "新闻" and its date is kNoon's), yet it must stay out of the
    // paged list.
    filter.maxId = dm.lastRecordId();
    QCOMPARE(filter.maxId, qint64(std::size(syOf)));
    // Added after the list began: not in it.
    dm.insertVisit(QStringLiteral("页 新闻 later"), "http://127.0.0.1/", kNoon);

    RecordCursor cursor;
    QVector<qint64> paged;
    // The cursor starts at the beginning, and each nextRecordIds call advances it until atEnd is
    // set. Even pages of one row need only about 23 calls, so the 200-call bound only stops a loop
    // that would never end.
    for (int calls = 0; !cursor.atEnd; ++calls) {
        QVERIFY(calls < 200);
        const QVector<qint64> page = dm.nextRecordIds(filter, cursor, scanRows, maxIds);
        QVERIFY(page.size() <= std::min(scanRows, maxIds));
        paged += page;
    }
    QCOMPARE(paged, whole);
    // Once atEnd is set, a further call returns nothing.
    QVERIFY(dm.nextRecordIds(filter, cursor, scanRows, maxIds).isEmpty());
}

void TestStore::updateRecord()
{
    TDm dm(m_folder);
    dm.insertVisit("old", "http://127.0.0.1/old", kNoon);
    dm.insertVisit("other", "http://127.0.0.1/other", kNoon);
    const BtRecord before = *dm.findByTitle("old");

    // The title, address and sy change by id. rq and sj keep the visit's original date and time,
    // and the other record is untouched.
    dm.updateRecord(before.id, "new 'title' 100%", "http://127.0.0.1/?a='1'", 1);
    QVERIFY(!dm.findByTitle("old"));
    const BtRecord after = *dm.findByTitle("new 'title' 100%");
    QCOMPARE(after.id, before.id);
    QCOMPARE(after.ur, QStringLiteral("http://127.0.0.1/?a='1'"));
    QCOMPARE(after.sy, 1);
    QCOMPARE(after.rq, before.rq);
    QCOMPARE(after.sj, before.sj);
    QCOMPARE(dm.findByTitle("other")->ur, QStringLiteral("http://127.0.0.1/other"));

    // No record has id 0: nothing changes.
    const QStringList list = titles(listed(dm, dm.recordIds()));
    dm.updateRecord(0, "x", "y", 1);
    QCOMPARE(titles(listed(dm, dm.recordIds())), list);
}

void TestStore::deletes()
{
    TDm dm(m_folder);
    const QList<QPair<QString, int>> rows = {{"zero", 0}, {"one", 1}, {"two", 2}, {"minus", -1}, {"zero2", 0}};
    for (const auto &row : rows) {
        dm.insertVisit(row.first, "http://127.0.0.1/", kNoon);
        const BtRecord r = *dm.findByTitle(row.first);
        dm.updateRecord(r.id, r.bt, r.ur, row.second);
    }

    // id 0 belongs to no record, so all five records remain.
    dm.deleteRecord(0);
    QCOMPARE(listed(dm, dm.recordIds()).size(), 5);
    dm.deleteRecord(dm.findByTitle("zero2")->id);
    QVERIFY(!dm.findByTitle("zero2"));
    QCOMPARE(listed(dm, dm.recordIds()).size(), 4);

    // Only records with sy 0 are removed; negative sy values stay. The rest keep sy-descending
    // order: two, one, minus.
    dm.deleteNotFrequent();
    QCOMPARE(titles(listed(dm, dm.recordIds())), (QStringList{"two", "one", "minus"}));

    dm.deleteAll();
    QVERIFY(listed(dm, dm.recordIds()).isEmpty());
    dm.deleteAll();  // an empty table is no failure
    QVERIFY(listed(dm, dm.recordIds()).isEmpty());
}

// The built-in choices 3 and 5 are stored as given. A custom path sets bj to 6. Passing 6 or -1 to
// setBackground throws StoreError and leaves bj at 5.
void TestStore::settingsWrites()
{
    TDm dm(m_folder);
    dm.setBackground(3);
    QCOMPARE(dm.background().bj, 3);
    const QString path = QStringLiteral("/home/用户/it's 100%.png");
    dm.setCustomBackground(path);
    QCOMPARE(dm.background().bj, 6);
    QCOMPARE(dm.background().lj, path);
    dm.setBackground(5);
    QCOMPARE(dm.background().bj, 5);
    QCOMPARE(dm.background().lj, path);  // a built-in choice leaves the path alone
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.setBackground(6));
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.setBackground(-1));
    QCOMPARE(dm.background().bj, 5);

    // tc follows the prompt flag as 1 or 0, and mrt stays 0.
    dm.setExitPrompt(false);
    QCOMPARE(dm.exitSettings().tc, 0);
    QCOMPARE(dm.exitSettings().mrt, 0);
    dm.setExitPrompt(true);
    QCOMPARE(dm.exitSettings().tc, 1);

    // Apostrophes are kept exactly as given, and the yhm and mm values are left untouched.
    dm.setUpdateHost("ftp.lz'test");
    dm.setInstalledVersion("2.0'b");
    const UpdateSettings up = dm.updateSettings();
    QCOMPARE(up.ip, QStringLiteral("ftp.lz'test"));
    QCOMPARE(up.ser, QStringLiteral("2.0'b"));
    QCOMPARE(up.yhm, QStringLiteral("lzup"));
    QCOMPARE(up.mm, QStringLiteral("lzup"));
}

using StoreOp = std::function<void(TDm &)>;

// Names every store operation with fixed arguments, built once. std::map keeps the names sorted,
// so the data rows come in alphabetical order. at() throws std::out_of_range for a name not in the
// map.
static const std::map<QString, StoreOp> &storeOps()
{
    static const std::map<QString, StoreOp> ops = {
        {"recordIds", [](TDm &d) { d.recordIds(); }},
        {"findByTitle", [](TDm &d) { d.findByTitle("x"); }},
        {"insertVisit", [](TDm &d) { d.insertVisit("x", "y"); }},
        {"recordIdsByTitle", [](TDm &d) { d.recordIdsByTitle("x"); }},
        {"recordIdsOfDay", [](TDm &d) { d.recordIdsOfDay(QDate(2024, 3, 1)); }},
        {"recordsByIds", [](TDm &d) { d.recordsByIds({1}); }},
        {"updateRecord", [](TDm &d) { d.updateRecord(1, "x", "y", 1); }},
        {"deleteRecord", [](TDm &d) { d.deleteRecord(1); }},
        {"deleteNotFrequent", [](TDm &d) { d.deleteNotFrequent(); }},
        {"deleteAll", [](TDm &d) { d.deleteAll(); }},
        {"background", [](TDm &d) { d.background(); }},
        {"setBackground", [](TDm &d) { d.setBackground(1); }},
        {"setCustomBackground", [](TDm &d) { d.setCustomBackground("/tmp/a.png"); }},
        {"exitSettings", [](TDm &d) { d.exitSettings(); }},
        {"setExitPrompt", [](TDm &d) { d.setExitPrompt(false); }},
        {"updateSettings", [](TDm &d) { d.updateSettings(); }},
        {"setUpdateHost", [](TDm &d) { d.setUpdateHost("h"); }},
        {"setInstalledVersion", [](TDm &d) { d.setInstalledVersion("2"); }},
    };
    return ops;
}

void TestStore::missingFile_data()
{
    QTest::addColumn<QString>("op");
    for (const auto &entry : storeOps())
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

// Each operation on an empty folder must fail with the "文件不存在。" refusal, and must do so both
// times. Afterwards the folder is still empty, so no store file was created.
void TestStore::missingFile()
{
    QFETCH(QString, op);
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    TDm dm(empty.path() + '/');
    for (int attempt = 0; attempt < 2; ++attempt) {  // a failed open is tried again, not remembered
        try {
            storeOps().at(op)(dm);
            QFAIL("no StoreError");
        } catch (const StoreError &e) {
            QCOMPARE(e.text(), openRefusal(dm) + QStringLiteral("文件不存在。"));
        }
    }
    QCOMPARE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestStore::singleRowTableWithoutRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("working");
    QTest::newRow("bj") << "bj" << QStringList{"background", "setBackground", "setCustomBackground"}
                        << "exitSettings";
    QTest::newRow("tc") << "tc" << QStringList{"exitSettings", "setExitPrompt"} << "background";
    QTest::newRow("reg") << "reg" << QStringList{"updateSettings", "setUpdateHost", "setInstalledVersion"}
                         << "recordIds";
}

// Emptying one settings table makes only the operations on that table fail, with a message naming
// it. The operation named in working uses a different table and still runs, so a table without its
// row does not block opening.
void TestStore::singleRowTableWithoutRow()
{
    QFETCH(QString, table);
    QFETCH(QStringList, failing);
    QFETCH(QString, working);
    {
        RawStore raw(m_folder + "lzdat.dll");
        QVERIFY(raw.exec(qPrintable("DELETE FROM " + table)));
    }
    TDm dm(m_folder);
    for (const QString &op : failing) {
        try {
            storeOps().at(op)(dm);
            QFAIL(qPrintable(op + " gave no StoreError"));
        } catch (const StoreError &e) {
            QCOMPARE(e.text(), QStringLiteral("本地数据文件“%1”已损坏：表 %2 中没有数据行。")
                                       .arg(QDir::toNativeSeparators(dm.fileName()), table));
        }
    }
    storeOps().at(working)(dm);
}

void TestStore::fileThatIsNoStore()
{
    {
        QFile file(m_folder + "lzdat.dll");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of 'x' carry no SQLite header. Reading the list and reading a setting must
        // both throw StoreError.
        file.write(QByteArray(4096, 'x'));
    }
    TDm dm(m_folder);
    QVERIFY_THROWS_EXCEPTION(StoreError, listed(dm, dm.recordIds()));
    QVERIFY_THROWS_EXCEPTION(StoreError, dm.background());
}

void TestStore::twoConnectionsShareCommittedRows()
{
    {
        // Both connections see each other's committed rows at once. Both close at the end of the
        // block, and a new TDm then finds every change in the file.
        TDm browser(m_folder);
        TDm updater(m_folder);
        browser.insertVisit("shared", "http://127.0.0.1/s", kNoon);
        QCOMPARE(updater.findByTitle("shared")->ur, QStringLiteral("http://127.0.0.1/s"));
        updater.setInstalledVersion("1.1");
        QCOMPARE(browser.updateSettings().ser, QStringLiteral("1.1"));
        browser.setExitPrompt(false);
        QCOMPARE(updater.exitSettings().tc, 0);

        // Neither keeps a read open between calls: a full checkpoint by a third
        // connection is not held up (its first column, busy, is 0).
        listed(browser, browser.recordIds());
        updater.findByTitle("shared");
        RawStore third(m_folder + "lzdat.dll");
        QCOMPARE(third.column("PRAGMA wal_checkpoint(TRUNCATE)").value(0), QStringLiteral("0"));
    }
    TDm again(m_folder);
    QCOMPARE(titles(listed(again, again.recordIds())), QStringList{"shared"});
    QCOMPARE(again.updateSettings().ser, QStringLiteral("1.1"));
    QCOMPARE(again.exitSettings().tc, 0);
}

// With a 100 ms busy timeout, another connection takes the write lock with BEGIN IMMEDIATE and
// inserts a row without committing it. Reading still works and does not show that row. The insert
// waits, then fails with two lines: one naming the file, and one with SQLite's text and the
// statement.
void TestStore::busyWriterFailsAfterTimeoutWhileReadersGoOn()
{
    TDm dm(m_folder);
    dm.setBusyTimeout(100);
    dm.insertVisit("before", "http://127.0.0.1/b", kNoon);

    RawStore other(m_folder + "lzdat.dll");
    QVERIFY(other.exec("BEGIN IMMEDIATE"));
    QVERIFY(other.exec("INSERT INTO bt (bt, ur) VALUES ('pending', 'x')"));

    QCOMPARE(titles(listed(dm, dm.recordIds())), QStringList{"before"});  // the writer blocks no reader
    try {
        dm.insertVisit("blocked", "http://127.0.0.1/x", kNoon);
        QFAIL("no StoreError");
    } catch (const StoreError &e) {
        const QStringList lines = e.text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("本地数据文件“%1”正被另一程序使用，本次写入未能完成。")
                                      .arg(QDir::toNativeSeparators(dm.fileName())));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("SQLite 错误 5：文件正被另一程序使用，等待超时；语句：INSERT INTO bt")),
                 qPrintable(lines.at(1)));
    }

    // Once the other connection commits, its row gets the next id. The list then shows before,
    // pending and after in id order.
    QVERIFY(other.exec("COMMIT"));
    dm.insertVisit("after", "http://127.0.0.1/a", kNoon);
    QCOMPARE(titles(listed(dm, dm.recordIds())), (QStringList{"before", "pending", "after"}));
}

namespace {

// What a folder holds, byte for byte (a link by its target).
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    // A symlink is recorded by its target and never read through, so a link to /dev/null is safe
    // to list. A file that cannot be read is recorded as "<unreadable>". Comparing two snapshots
    // shows whether anything in the folder, hidden entries included, was added, removed or
    // changed.
    QMap<QString, QByteArray> contents;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink()) {
            contents.insert(entry.fileName(), "-> " + QFile::encodeName(entry.symLinkTarget()));
        } else {
            QFile file(entry.filePath());
            contents.insert(entry.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return contents;
}


// Breaks the first page of the day index: the tables still read, but the
// file fails its integrity check.
bool damageIndexPage(const QString &file)
{
    // Page numbers start at 1, so the index's root page starts at byte (root - 1) × pageSize. For
    // example, root 4 with 4096-byte pages starts at byte 12288. A root below 2 is refused, which
    // also covers a missing index, since its empty rootpage reads as 0.
    int root = 0, pageSize = 0;
    {
        RawStore raw(file);
        root = raw.column("SELECT rootpage FROM sqlite_master WHERE name = 'bt_rq'").value(0).toInt();
        pageSize = raw.column("PRAGMA page_size").value(0).toInt();
    }
    QFile f(file);
    if (root < 2 || pageSize <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek(qint64(root - 1) * pageSize))
        return false;
    return f.write(QByteArray(16, '\xff')) == 16;
}

} // namespace

void TestStore::openChecks_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("refusal");  // the error at open after its file name; empty: it opens
    QTest::addColumn<bool>("damaged");     // quick_check finds problems
    QTest::addColumn<bool>("writable");

    QTest::newRow("sound") << "sound" << "" << false << true;
    QTest::newRow("missing") << "missing" << "文件不存在。" << false << false;
    QTest::newRow("zero-length") << "zero-length" << "文件是空的，不是本程序的数据文件。" << false << false;
    QTest::newRow("link to /dev/null") << "devnull" << "不是普通文件。" << false << false;
    QTest::newRow("not a database") << "garbage" << "不是本程序的数据文件或已损坏。\nSQLite 错误 26：文件不是数据库"
                                    << false << false;
    QTest::newRow("empty database") << "empty-db" << "不是本程序的数据文件，缺少表 bt, bj, tc, reg。" << false << false;
    QTest::newRow("another program's database") << "other-db" << "不是本程序的数据文件，缺少表 tc, reg。" << false << false;
    QTest::newRow("damaged page") << "damaged" << "" << true << false;  // its index takes no new row
    QTest::newRow("read-only") << "read-only" << "" << false << false;
}

void TestStore::openChecks()
{
    QFETCH(QString, setUp);
    QFETCH(QString, refusal);
    QFETCH(bool, damaged);
    QFETCH(bool, writable);

    const QString file = m_folder + "lzdat.dll";
    std::unique_ptr<ReadOnlyFile> readOnly;
    // These cases need the path free: there should be no file at all, a link, or a new database in
    // its place.
    if (setUp == "missing" || setUp == "devnull" || setUp == "empty-db" || setUp == "other-db")
        QVERIFY(QFile::remove(file));
    if (setUp == "zero-length")
        QVERIFY(QFile::resize(file, 0));
    if (setUp == "devnull")
        QVERIFY(QFile::link("/dev/null", file));
    if (setUp == "garbage") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    }
    // sqlite3_open opens for reading and writing and creates the file when it is missing, so each
    // set-up builds a fresh database at the path.
    const auto makeDatabase = [&file](const char *statements) {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        const int rc = sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK;
    };
    if (setUp == "empty-db")
        QVERIFY(makeDatabase("PRAGMA user_version = 7"));  // a header and no table
    // This database has bt and bj but neither tc nor reg, and the refusal names only the missing
    // tables.
    if (setUp == "other-db")
        QVERIFY(makeDatabase("CREATE TABLE bt (x); CREATE TABLE bj (y); INSERT INTO bt VALUES (1)"));
    if (setUp == "damaged")
        QVERIFY(damageIndexPage(file));
    if (setUp == "read-only") {
        readOnly = std::make_unique<ReadOnlyFile>(file);
        if (!readOnly->isOn())
            QSKIP("this file system cannot make the store read-only for this user");
    }

    // A snapshot taken before opening, to prove afterwards that a refused store left the folder
    // exactly as it was.
    const QMap<QString, QByteArray> before = folderContents(m_dir->path());
    TDm dm(m_folder);
    for (int attempt = 0; attempt < 2; ++attempt) {  // a refused store is looked at again, never changed
        if (refusal.isEmpty()) {
            dm.open();
            continue;
        }
        try {
            dm.open();
            QFAIL("the store opened");
        } catch (const StoreError &e) {
            QCOMPARE(e.text(), openRefusal(dm) + refusal);
        }
        // After a refusal, the other calls refuse too, rather than running on a file that was not
        // opened.
        QVERIFY_THROWS_EXCEPTION(StoreError, dm.background());
        QVERIFY_THROWS_EXCEPTION(StoreError, dm.findByTitle("x"));
    }
    if (!refusal.isEmpty()) {
        QCOMPARE(folderContents(m_dir->path()), before);
        return;
    }

    // A store that opens reads its settings; only a writable one takes a visit.
    QCOMPARE(dm.background().bj, 0);
    const QStringList problems = TDm::quickCheck(dm.fileName());
    QCOMPARE(problems.isEmpty(), !damaged);
    if (damaged) {
        // The broken index page, told in Chinese words.
        const QRegularExpression told(QStringLiteral("^第 \\d+ 页无法读取（SQLite 错误 11：文件已损坏）$"));
        QVERIFY2(told.match(problems.first()).hasMatch(), qPrintable(problems.join('\n')));
    }
    // A damaged store and a read-only one both open and read their settings, but both refuse a new
    // visit.
    if (writable) {
        dm.insertVisit("visit", "http://127.0.0.1/v", kNoon);
        QCOMPARE(dm.findByTitle("visit")->ur, QStringLiteral("http://127.0.0.1/v"));
    } else {
        QVERIFY_THROWS_EXCEPTION(StoreError, dm.insertVisit("visit", "http://127.0.0.1/v", kNoon));
    }
}

// SQLite's code and its English message go in. The result is "SQLite 错误 N：" followed by Chinese
// words, and N is always the full code. For an extended code, the words come from its primary code
// in the low 8 bits: 522 & 0xFF = 10 gives the I/O text.
void TestStore::sqliteErrorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");  // SQLite's own
    QTest::addColumn<QString>("text");

    QTest::newRow("not a database") << SQLITE_NOTADB << "file is not a database" << "SQLite 错误 26：文件不是数据库";
    QTest::newRow("damaged") << SQLITE_CORRUPT << "database disk image is malformed" << "SQLite 错误 11：文件已损坏";
    QTest::newRow("cannot open") << SQLITE_CANTOPEN << "unable to open database file" << "SQLite 错误 14：无法打开文件";
    QTest::newRow("read-only") << SQLITE_READONLY << "attempt to write a readonly database" << "SQLite 错误 8：文件只读，无法写入";
    QTest::newRow("disk full") << SQLITE_FULL << "database or disk is full" << "SQLite 错误 13：磁盘已满";
    QTest::newRow("busy") << SQLITE_BUSY << "database is locked" << "SQLite 错误 5：文件正被另一程序使用，等待超时";
    QTest::newRow("no memory") << SQLITE_NOMEM << "out of memory" << "SQLite 错误 7：内存不足";
    QTest::newRow("type mismatch") << SQLITE_MISMATCH << "datatype mismatch" << "SQLite 错误 20：数据类型不符";
    QTest::newRow("parameter range") << SQLITE_RANGE << "column index out of range" << "SQLite 错误 25：参数序号超出范围";
    // The names in SQLite's message are kept; its English is not.
    QTest::newRow("missing table") << SQLITE_ERROR << "no such table: bt" << "SQLite 错误 1：缺少表 bt";
    QTest::newRow("missing column") << SQLITE_ERROR << "no such column: sy" << "SQLite 错误 1：缺少列 sy";
    QTest::newRow("table without column") << SQLITE_ERROR << "table bt has no column named sy"
                                          << "SQLite 错误 1：表 bt 缺少列 sy";
    // A message that fits none of the known forms gets the general text, and the English is
    // dropped.
    QTest::newRow("other error") << SQLITE_ERROR << "near \"SELCT\": syntax error" << "SQLite 错误 1：语句出错或文件缺少所需的内容";
    QTest::newRow("constraint") << SQLITE_CONSTRAINT << "UNIQUE constraint failed: bt.id"
                                << "SQLite 错误 19：违反约束条件 bt.id";
    QTest::newRow("constraint, no message") << SQLITE_CONSTRAINT << "" << "SQLite 错误 19：违反约束条件";
    // A trigger's refusal (1811) has its own text, quoting the file's message in parentheses. A
    // message that is too long is cut to 200 characters followed by "…", as the next row shows.
    QTest::newRow("trigger's refusal") << SQLITE_CONSTRAINT_TRIGGER << "read only"
                                       << "SQLite 错误 1811：触发器拒绝了这次操作（read only）";
    // The file's own words stop after a line's worth.
    QTest::newRow("trigger's refusal of 5,000 characters") << SQLITE_CONSTRAINT_TRIGGER << QString(5000, QLatin1Char('x'))
        << QStringLiteral("SQLite 错误 1811：触发器拒绝了这次操作（") + QString(200, QLatin1Char('x')) + QStringLiteral("…）");
    // An extended code reads as its primary code, and shows its own number.
    QTest::newRow("extended I/O error") << SQLITE_IOERR_SHORT_READ << "disk I/O error" << "SQLite 错误 522：读写磁盘出错";
    QTest::newRow("extended busy") << SQLITE_BUSY_SNAPSHOT << "database is locked" << "SQLite 错误 517：文件正被另一程序使用，等待超时";
    QTest::newRow("extended cannot open") << SQLITE_CANTOPEN_ISDIR << "" << "SQLite 错误 526：无法打开文件";
    // 99 is no known code, so the text says the error is unknown but keeps the number.
    QTest::newRow("unknown") << 99 << "what" << "SQLite 错误 99：未知错误";
}

void TestStore::sqliteErrorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(sqliteErrorText(code, message), text);
}

// Each finding is one line, and the "*** in database main ***" header line is dropped. Page
// numbers, row numbers and index or column names carry over into the Chinese text. A finding of
// any other form is kept verbatim after a Chinese lead-in.
void TestStore::quickCheckTexts_data()
{
    QTest::addColumn<QString>("line");  // as quick_check reports it
    QTest::addColumn<QString>("text");

    QTest::newRow("unreadable page") << "*** in database main ***\nPage 5: btreeInitPage() returns error code 11"
                                     << "第 5 页无法读取（SQLite 错误 11：文件已损坏）";
    QTest::newRow("row not in index") << "row 12 missing from index bt_rq" << "第 12 行不在索引 bt_rq 中";
    QTest::newRow("index count") << "wrong # of entries in index bt_sy" << "索引 bt_sy 的条目数与表不符";
    QTest::newRow("duplicate") << "non-unique entry in index sqlite_autoindex_x_1" << "索引 sqlite_autoindex_x_1 中有重复的条目";
    QTest::newRow("null value") << "NULL value in bt.bt" << "bt.bt 中有不允许的空值";
    QTest::newRow("unused page") << "*** in database main ***\nPage 40 is never used" << "第 40 页没有被使用";
    QTest::newRow("second reference") << "2nd reference to page 7" << "第 7 页被重复引用";
    QTest::newRow("rare finding") << "*** in database main ***\nTree 2 page 2 cell 0: Rowid 9 out of order"
                                  << "完整性检查的其他发现（SQLite 原文）：Tree 2 page 2 cell 0: Rowid 9 out of order";
}

void TestStore::quickCheckTexts()
{
    QFETCH(QString, line);
    QFETCH(QString, text);
    QCOMPARE(quickCheckProblemText(line), text);
}

// A main without a GUI application, because the store needs no window.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"

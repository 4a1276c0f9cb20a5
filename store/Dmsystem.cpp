/*
 * Wraps a SQLite data file that ships with the program. `TStoreConnection` opens it on the first
 * `handle()`, refusing a missing, empty or wrongly shaped file before anything is written, then
 * sets WAL and full sync. `TStoreQuery` holds one prepared statement on that connection, binds,
 * steps and reads columns by name, and turns every failure into a `StoreError` whose text names
 * the file, the step and the statement. `TDm` owns one connection and one query and runs each
 * record or settings operation through that single query, so each operation prepares, reads or
 * executes, and closes before the next begins. `sqliteErrorText` and `quickCheckProblemText` turn
 * SQLite codes and quick_check lines into messages for the user.
 */
#include "Dmsystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {


// `insertVisit` writes rq in this form and `recordIdsOfDay` and `nextRecordIds` compare rq as text
// against it, so all of them must share it.
const char kDayFormat[] = "yyyy-MM-dd";
const char kMomentFormat[] = "yyyy-MM-dd hh:mm:ss";

// Never returns; the message travels as UTF-8 inside the exception, and `StoreError::text` decodes
// it again.
[[noreturn]] void throwStoreError(const QString &message)
{
    throw StoreError(message.toUtf8().toStdString());
}

QString shownName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// The connection's last error as the second line of a message, by its
// extended code when the connection knows it (a trigger's refusal, which
// constraint) though the connection reports primary codes.
QString sqliteDetail(sqlite3 *db, int code)
{
    // Without a connection only the code can be described.
    if (!db)
        return sqliteErrorText(code);
    // The extended code is used only when its low byte matches the code given, so a leftover one
    // from an earlier failure is ignored: code 19 (constraint) with extended 1811 (19 plus 7×256,
    // the trigger variant) reports 1811.
    const int extended = sqlite3_extended_errcode(db);
    return sqliteErrorText((extended & 0xff) == (code & 0xff) ? extended : code,
                           QString::fromUtf8(sqlite3_errmsg(db)));
}

bool isBusy(int code)
{
    // Masking the low byte makes extended busy and locked variants count too.
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

} // namespace

// The primary code (low byte) picks the phrase, while the full code is shown; SQLite's English
// message contributes only the names the patterns capture, or, for constraints, its own words.
QString sqliteErrorText(int code, const QString &message)
{
    // Names SQLite puts in its own message (a table, a column) are the
    // detail a reader needs most; the rest of its English adds nothing.
    static const QRegularExpression noTable(QStringLiteral("^no such table: (\\S+)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (\\S+)$"));
    static const QRegularExpression tableNoColumn(QStringLiteral("^table (\\S+) has no column named (\\S+)$"));
    static const QRegularExpression constraint(QStringLiteral("^[A-Z ]*constraint failed: (.+)$"));
    // A trigger's or a constraint's words come from the file itself, which may
    // be anyone's: a message box shows no more than a line of them.
    constexpr int kMaxFileWords = 200;
    // File words longer than 200 characters keep their first 200 plus an ellipsis.
    const auto fromFile = [](const QString &words) {
        return words.size() > kMaxFileWords ? words.left(kMaxFileWords) + QStringLiteral("…") : words;
    };

    const int primary = code & 0xff;
    QString phrase;
    switch (primary) {
    case SQLITE_ERROR:
    {
        // The patterns are anchored, so only a message that is wholly one of these forms yields a
        // name; otherwise the general phrase is used.
        const auto table = noTable.match(message);
        const auto tableColumn = tableNoColumn.match(message);
        const auto column = noColumn.match(message);
        if (table.hasMatch())
            phrase = QStringLiteral("缺少表 %1").arg(table.captured(1));
        else if (tableColumn.hasMatch())
            phrase = QStringLiteral("表 %1 缺少列 %2").arg(tableColumn.captured(1), tableColumn.captured(2));
        else if (column.hasMatch())
            phrase = QStringLiteral("缺少列 %1").arg(column.captured(1));
        else
            phrase = QStringLiteral("语句出错或文件缺少所需的内容");
        break;
    }
    case SQLITE_INTERNAL: phrase = QStringLiteral("数据库程序内部出错"); break;
    case SQLITE_PERM: phrase = QStringLiteral("没有访问该文件的权限"); break;
    case SQLITE_ABORT: phrase = QStringLiteral("操作被中止"); break;
    case SQLITE_BUSY: phrase = QStringLiteral("文件正被另一程序使用，等待超时"); break;
    case SQLITE_LOCKED: phrase = QStringLiteral("数据表被锁定，等待超时"); break;
    case SQLITE_NOMEM: phrase = QStringLiteral("内存不足"); break;
    case SQLITE_READONLY: phrase = QStringLiteral("文件只读，无法写入"); break;
    case SQLITE_INTERRUPT: phrase = QStringLiteral("操作被中断"); break;
    case SQLITE_IOERR: phrase = QStringLiteral("读写磁盘出错"); break;
    case SQLITE_CORRUPT: phrase = QStringLiteral("文件已损坏"); break;
    case SQLITE_FULL: phrase = QStringLiteral("磁盘已满"); break;
    case SQLITE_CANTOPEN: phrase = QStringLiteral("无法打开文件"); break;
    case SQLITE_PROTOCOL: phrase = QStringLiteral("文件加锁出错"); break;
    case SQLITE_SCHEMA: phrase = QStringLiteral("数据表结构已改变"); break;
    case SQLITE_TOOBIG: phrase = QStringLiteral("文字或数据过长"); break;
    case SQLITE_CONSTRAINT: {
        // A trigger's refusal says why in the file's own words.
        if (code == SQLITE_CONSTRAINT_TRIGGER) {
            phrase = message.isEmpty() ? QStringLiteral("触发器拒绝了这次操作")
                                       : QStringLiteral("触发器拒绝了这次操作（%1）").arg(fromFile(message));
            break;
        }
        // "UNIQUE constraint failed: bt.bt" captures "bt.bt" as the constraint's detail.
        const auto m = constraint.match(message);
        phrase = m.hasMatch() ? QStringLiteral("违反约束条件 %1").arg(fromFile(m.captured(1)))
                              : QStringLiteral("违反约束条件");
        break;
    }
    case SQLITE_MISMATCH: phrase = QStringLiteral("数据类型不符"); break;
    case SQLITE_MISUSE: phrase = QStringLiteral("程序调用数据库的方式有误"); break;
    case SQLITE_NOLFS: phrase = QStringLiteral("系统不支持大文件"); break;
    case SQLITE_AUTH: phrase = QStringLiteral("操作未获授权"); break;
    case SQLITE_RANGE: phrase = QStringLiteral("参数序号超出范围"); break;
    case SQLITE_NOTADB: phrase = QStringLiteral("文件不是数据库"); break;
    default: phrase = QStringLiteral("未知错误"); break;
    }
    // The phrase goes in by the last `arg`, so a percent sign inside file words is never taken as
    // a placeholder.
    return QStringLiteral("SQLite 错误 %1：%2").arg(code).arg(phrase);
}

QString StoreError::text() const
{
    return QString::fromUtf8(what());
}

// Strips the "*** in database … ***" prefix, then tries the unreadable-page form and the table of
// patterns in order; a line that matches none is returned as SQLite wrote it, behind a marker.
QString quickCheckProblemText(const QString &line)
{
    struct Pattern {
        QRegularExpression match;
        QString text;  // %1, %2 … are the captured parts in order
    };
    static const Pattern patterns[] = {
        {QRegularExpression(QStringLiteral("^row (\\d+) missing from index (\\S+)$")),
         QStringLiteral("第 %1 行不在索引 %2 中")},
        {QRegularExpression(QStringLiteral("^wrong # of entries in index (\\S+)$")),
         QStringLiteral("索引 %1 的条目数与表不符")},
        {QRegularExpression(QStringLiteral("^non-unique entry in index (\\S+)$")),
         QStringLiteral("索引 %1 中有重复的条目")},
        {QRegularExpression(QStringLiteral("^NULL value in (\\S+)$")),
         QStringLiteral("%1 中有不允许的空值")},
        {QRegularExpression(QStringLiteral("^Page (\\d+) is never used$")),
         QStringLiteral("第 %1 页没有被使用")},
        {QRegularExpression(QStringLiteral("^2nd reference to page (\\d+)$")),
         QStringLiteral("第 %1 页被重复引用")},
    };
    static const QRegularExpression database(QStringLiteral("^\\*\\*\\* in database \\S+ \\*\\*\\*\\s*"));
    static const QRegularExpression unreadablePage(
            QStringLiteral("^Page (\\d+): btreeInitPage\\(\\) returns error code (\\d+)$"));

    // A problem inside the file's pages comes after a line naming the database.
    QString problem = line;
    problem.remove(database);
    problem = problem.trimmed();
    if (const auto m = unreadablePage.match(problem); m.hasMatch())
        return QStringLiteral("第 %1 页无法读取（%2）").arg(m.captured(1), sqliteErrorText(m.captured(2).toInt()));
    for (const Pattern &pattern : patterns) {
        const auto m = pattern.match.match(problem);
        if (!m.hasMatch())
            continue;
        QString text = pattern.text;
        // Each `arg` fills the lowest remaining placeholder, so capture 1 goes to %1, capture 2 to
        // %2.
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            text = text.arg(m.captured(i));
        return text;
    }
    // The rarer findings are told in SQLite's own words, marked as such.
    return QStringLiteral("完整性检查的其他发现（SQLite 原文）：") + problem;
}

// ---------------------------------------------------------------------------

TStoreConnection::TStoreConnection(QString fileName)
    : m_fileName(std::move(fileName))
{
}

TStoreConnection::~TStoreConnection()
{
    // Closing a null handle does nothing, so a connection that never opened ends quietly.
    sqlite3_close_v2(m_db);
}

// The value is kept for a later open and applied at once when the file is already open.
void TStoreConnection::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

// Opens on the first call and returns the cached handle afterwards; every failure throws, with the
// reason on the first line of the message and SQLite's detail on the second.
sqlite3 *TStoreConnection::handle()
{
    if (m_db)
        return m_db;

    // reason ends the first line; detail, when there is one, is the second.
    const auto refuse = [this](const QString &reason, const QString &detail = QString()) {
        throwStoreError(openFailure(reason, detail));
    };

    // SQLite takes an empty file (or a link to /dev/null) for an empty
    // database and the first pragma below would make one of it. The store is
    // delivered with the program: anything else is left as it is and reported.
    const QFileInfo file(m_fileName);
    if (!file.exists())
        refuse(QStringLiteral("文件不存在"));
    if (!file.isFile())
        refuse(QStringLiteral("不是普通文件"));
    if (file.size() == 0)
        refuse(QStringLiteral("文件是空的，不是本程序的数据文件"));

    // Without SQLITE_OPEN_CREATE a missing file stays missing: the store is
    // delivered with the program and a fresh empty one would only hide that.
    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(m_fileName).constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString detail = sqliteDetail(db, code);
        sqlite3_close_v2(db);
        // A file that is gone since the checks above is reported as missing rather than as
        // unreadable.
        if (!QFileInfo::exists(m_fileName))
            refuse(QStringLiteral("文件不存在"));
        refuse(isBusy(code) ? QStringLiteral("文件正被另一程序使用") : QStringLiteral("文件不能读写"), detail);
    }

    // Calls on this connection return primary codes; `sqliteDetail` still asks for the extended
    // one where it helps.
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, m_busyTimeoutMs);

    // The shape is checked before anything is written: a file that is not one
    // of ours is never turned into one.
    try {
        checkShape(db);
    } catch (const StoreError &) {
        sqlite3_close_v2(db);
        throw;
    }

    // The file is delivered in WAL mode; asking again costs nothing and keeps a
    // store that lost the setting working. Its answer is not needed.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // A failure here closes the handle; a busy file gets the busy reason, anything else the
    // write-mode reason, with the statement in the detail.
    const int syncCode = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (syncCode != SQLITE_OK) {
        const QString detail = sqliteDetail(db, syncCode) + QStringLiteral("；语句：PRAGMA synchronous=FULL");
        sqlite3_close_v2(db);
        refuse(isBusy(syncCode) ? QStringLiteral("文件正被另一程序使用") : QStringLiteral("无法设置写入方式"), detail);
    }
    // `m_db` is set only after every step succeeded, so a failed open is tried again on the next
    // `handle()`.
    m_db = db;
    return m_db;
}

void TStoreConnection::open()
{
    handle();
}

QString TStoreConnection::openFailure(const QString &reason, const QString &detail) const
{
    QString text = QStringLiteral("本地数据文件“%1”无法打开：%2。").arg(shownName(m_fileName), reason);
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

// One statement is reset and rebound for each required table, and every missing name is collected,
// so the message lists all of them at once, for example "bj, reg". The first SQLite error ends the
// loop and decides the message instead.
void TStoreConnection::checkShape(sqlite3 *db) const
{
    static const char *const tables[] = {"bt", "bj", "tc", "reg"};
    QStringList missing;
    sqlite3_stmt *st = nullptr;
    int code = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1",
                                  -1, &st, nullptr);
    for (const char *table : tables) {
        if (code != SQLITE_OK)
            break;
        sqlite3_reset(st);
        // SQLITE_STATIC is enough: the names are string literals that outlive the statement.
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        code = sqlite3_step(st);
        if (code == SQLITE_DONE)
            missing << QString::fromLatin1(table);
        // ROW or DONE are both normal here; only another code stays and stops the loop.
        if (code == SQLITE_ROW || code == SQLITE_DONE)
            code = SQLITE_OK;
    }
    const QString detail = code == SQLITE_OK ? QString() : sqliteDetail(db, sqlite3_errcode(db));
    sqlite3_finalize(st);
    if (isBusy(code))
        throwStoreError(openFailure(QStringLiteral("文件正被另一程序使用"), detail));
    if (code != SQLITE_OK)
        throwStoreError(openFailure(QStringLiteral("不是本程序的数据文件或已损坏"), detail));
    if (!missing.isEmpty())
        throwStoreError(openFailure(QStringLiteral("不是本程序的数据文件，缺少表 %1")
                                            .arg(missing.join(QStringLiteral(", ")))));
}

// Returns an empty list both for a file that passes and for one it cannot open or check, so an
// empty answer means no damage was found. quick_check(20) stops after 20 findings.
QStringList TStoreConnection::quickCheck(const QString &fileName)
{
    // A connection of its own, read-only: the check may run on another thread
    // while the program's connection goes on serving the window.
    const QFileInfo file(fileName);
    if (!file.isFile() || file.size() == 0)
        return {};
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return {};  // the program's own connection says why
    }
    sqlite3_busy_timeout(db, 5000);
    QStringList problems;
    sqlite3_stmt *st = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check(20)", -1, &st, nullptr);
    // A failed prepare skips the loop and leaves its code for the check below; otherwise steps run
    // until the rows end or an error comes.
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(st);
        if (code == SQLITE_ROW) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (line != QLatin1String("ok"))
                problems << quickCheckProblemText(line);
        }
    }
    // A file this connection could not get at (busy, no shared-memory file
    // in a read-only folder) is not known to be damaged.
    const int primary = code & 0xff;
    // Busy, unopenable and read-only results say the check could not run, not that the file is
    // damaged, so they add no finding.
    if (code != SQLITE_DONE && !isBusy(code) && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY)
        problems << sqliteDetail(db, code);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return problems;
}

// ---------------------------------------------------------------------------

TStoreQuery::TStoreQuery(TStoreConnection &connection)
    : m_connection(connection)
{
}

TStoreQuery::~TStoreQuery()
{
    close();
}

// Finalising a null statement does nothing, so `close` may run any number of times.
void TStoreQuery::close()
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_columns.clear();
}

// The code, the detail and the statement text are taken first, then the statement is closed so the
// query can be prepared again after the throw. `isOpen` keeps a failure report from opening the
// file.
void TStoreQuery::fail(Step step) const
{
    sqlite3 *db = m_connection.isOpen() ? m_connection.handle() : nullptr;
    const int code = db ? sqlite3_errcode(db) : SQLITE_ERROR;
    const QString detail = sqliteDetail(db, code);
    const QString statement = QString::fromStdString(m_text);
    const_cast<TStoreQuery *>(this)->close();
    const QString file = shownName(m_connection.fileName());
    QString headline;
    // A busy or locked file gets one headline naming only whether a write or a read failed; other
    // failures get one headline for each step.
    if (isBusy(code)) {
        headline = QStringLiteral("本地数据文件“%1”正被另一程序使用，本次%2未能完成。")
                .arg(file, step == Step::Write ? QStringLiteral("写入") : QStringLiteral("读取"));
    } else {
        switch (step) {
        case Step::Prepare: headline = QStringLiteral("本地数据文件“%1”不接受语句。"); break;
        case Step::Bind: headline = QStringLiteral("本地数据文件“%1”不接受语句的参数。"); break;
        case Step::Read: headline = QStringLiteral("读取本地数据文件“%1”出错。"); break;
        case Step::Write: headline = QStringLiteral("写入本地数据文件“%1”出错。"); break;
        }
        headline = headline.arg(file);
    }
    throwStoreError(headline + QLatin1Char('\n') + detail + QStringLiteral("；语句：") + statement);
}

// Any earlier statement is closed first; the column names are kept so later reads can find columns
// by name.
void TStoreQuery::prepare(const char *statement)
{
    close();
    m_text = statement;
    sqlite3 *db = m_connection.handle();
    if (sqlite3_prepare_v2(db, statement, -1, &m_statement, nullptr) != SQLITE_OK)
        fail(Step::Prepare);
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i)
        m_columns.emplace_back(sqlite3_column_name(m_statement, i));
}

// The UTF-8 bytes are copied by SQLite (SQLITE_TRANSIENT), so the local array may go away after
// the call.
void TStoreQuery::bind(int index, const QString &value)
{
    // A null QString is bound as empty text, never as NULL.
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail(Step::Bind);
}

void TStoreQuery::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        fail(Step::Bind);
}

// Null, 64-bit integer, double and byte array are bound with their own SQLite types; anything
// else, an int QVariant for one, is bound as its text.
void TStoreQuery::bind(int index, const QVariant &value)
{
    int code;
    if (value.isNull()) {
        code = sqlite3_bind_null(m_statement, index);
    } else if (value.typeId() == QMetaType::LongLong) {
        code = sqlite3_bind_int64(m_statement, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::Double) {
        code = sqlite3_bind_double(m_statement, index, value.toDouble());
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        code = sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        bind(index, value.toString());
        return;
    }
    if (code != SQLITE_OK)
        fail(Step::Bind);
}

// ROW gives true, DONE false; any other code throws through `fail`.
bool TStoreQuery::next()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(Step::Read);
}

// A statement that returns rows is accepted as well; the change count is read from the connection
// before the statement is closed.
int TStoreQuery::exec()
{
    const int code = sqlite3_step(m_statement);
    if (code != SQLITE_DONE && code != SQLITE_ROW)
        fail(Step::Write);
    const int changed = sqlite3_changes(m_connection.handle());
    close();
    return changed;
}

// Names compare without case, against the columns recorded at prepare time; an unknown name
// throws, since each statement here lists the columns it reads.
int TStoreQuery::columnIndex(const char *column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (sqlite3_stricmp(m_columns[i].c_str(), column) == 0)
            return int(i);
    }
    // Every statement names the columns it reads, so this is a mistake in the
    // program, not in the file.
    const_cast<TStoreQuery *>(this)->close();
    throwStoreError(QStringLiteral("本地数据文件“%1”的查询结果中没有列 %2。\n语句：%3")
                            .arg(shownName(m_connection.fileName()), QString::fromUtf8(column),
                                 QString::fromStdString(m_text)));
}

qint64 TStoreQuery::int64Value(const char *column) const
{
    return sqlite3_column_int64(m_statement, columnIndex(column));
}

// The stored type of the current row picks the QVariant type, so an integer sy comes back as
// qint64 and binds again as an integer.
QVariant TStoreQuery::value(const char *column) const
{
    const int i = columnIndex(column);
    switch (sqlite3_column_type(m_statement, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, i)),
                          sqlite3_column_bytes(m_statement, i));
    default:
        return textValue(column);
    }
}

// A NULL column gives a null QString; the byte count keeps text with embedded zero bytes whole.
QString TStoreQuery::textValue(const char *column) const
{
    const int index = columnIndex(column);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    if (!text)
        return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
}

// ---------------------------------------------------------------------------

namespace {

// A slash is added when missing, and an empty folder makes the path relative to the current
// directory before it is made absolute.
QString storeFileName(const QString &programFolder)
{
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QFileInfo(folder + QLatin1String(TDm::StoreFileName)).absoluteFilePath();
}

} // namespace

TDm::TDm(const QString &programFolder)
    : adocl(storeFileName(programFolder)), adoql(adocl)
{
}

TDm::~TDm() = default;

QString TDm::fileName() const
{
    return adocl.fileName();
}

void TDm::open()
{
    adocl.open();
}

void TDm::setBusyTimeout(int ms)
{
    adocl.setBusyTimeout(ms);
}

// Reads every row of the prepared statement, then closes it so the query is free for the next
// operation.
QVector<BtRecord> TDm::readRecords()
{
    QVector<BtRecord> records;
    while (adoql.next()) {
        BtRecord record;
        record.id = adoql.int64Value("id");
        record.bt = adoql.textValue("bt");
        record.ur = adoql.textValue("ur");
        record.rq = adoql.textValue("rq");
        record.sj = adoql.textValue("sj");
        record.sy = adoql.intValue("sy");
        records.append(std::move(record));
    }
    adoql.close();
    return records;
}

// When several rows share a title, the one with the lowest id is returned.
std::optional<BtRecord> TDm::findByTitle(const QString &title)
{
    adoql.prepare("SELECT id, bt, ur, rq, sj, sy FROM bt WHERE bt = ?1 ORDER BY id LIMIT 1");
    adoql.bind(1, title);
    const QVector<BtRecord> records = readRecords();
    if (records.isEmpty())
        return std::nullopt;
    return records.first();
}

// An invalid time is refused before any statement; rq and sj are both formatted from the same
// moment.
void TDm::insertVisit(const QString &title, const QString &url, const QDateTime &when)
{
    if (!when.isValid())
        throwStoreError(QStringLiteral("访问时间无效，浏览记录未写入本地数据文件“%1”。").arg(shownName(fileName())));
    adoql.prepare("INSERT INTO bt (bt, ur, rq, sj) VALUES (?1, ?2, ?3, ?4)");
    adoql.bind(1, title);
    adoql.bind(2, url);
    adoql.bind(3, when.toString(QLatin1String(kDayFormat)));
    adoql.bind(4, when.toString(QLatin1String(kMomentFormat)));
    adoql.exec();
}

QVector<qint64> TDm::readIds()
{
    QVector<qint64> ids;
    while (adoql.next())
        ids.append(adoql.int64Value("id"));
    adoql.close();
    return ids;
}

// The list order used throughout: sy from high to low, then id ascending.
QVector<qint64> TDm::recordIds()
{
    // Read from the index bt_sy alone.
    adoql.prepare("SELECT id FROM bt ORDER BY sy DESC, id");
    return readIds();
}

QVector<qint64> TDm::recordIdsByTitle(const QString &text)
{
    // The text is bound, so quotes in it are harmless, but % and _ in it still act as LIKE
    // wildcards.
    adoql.prepare("SELECT id FROM bt WHERE bt LIKE '%' || ?1 || '%' ORDER BY sy DESC, id");
    adoql.bind(1, text);
    return readIds();
}

QVector<qint64> TDm::recordIdsOfDay(const QDate &day)
{
    // An invalid day yields an empty list without a query.
    if (!day.isValid())
        return {};
    adoql.prepare("SELECT id FROM bt WHERE rq = ?1 ORDER BY sy DESC, id");
    adoql.bind(1, day.toString(QLatin1String(kDayFormat)));
    return readIds();
}

// 500 ids per statement keep the parameter count well under SQLite's limit: 1203 ids run as 500,
// 500 and 203. With no ORDER BY, rows come in SQLite's order within each chunk; ids with no row
// are simply absent.
QVector<BtRecord> TDm::recordsByIds(const QVector<qint64> &ids)
{
    // One statement per chunk of ids, each bound as a parameter.
    constexpr int Chunk = 500;
    QVector<BtRecord> records;
    records.reserve(ids.size());
    for (int start = 0; start < ids.size(); start += Chunk) {
        const int count = std::min<int>(Chunk, ids.size() - start);
        std::string statement = "SELECT id, bt, ur, rq, sj, sy FROM bt WHERE id IN (?";
        for (int i = 1; i < count; ++i)
            statement += ",?";
        statement += ")";
        adoql.prepare(statement.c_str());
        for (int i = 0; i < count; ++i)
            adoql.bind(i + 1, ids.at(start + i));
        records += readRecords();
    }
    return records;
}

// Pages through the list ordered by sy descending, then id, with the cursor holding the last row
// looked at. `scanRows` caps rows examined and `maxIds` caps matches returned; the filter is
// computed as column m, so rows that don't match still move the cursor. A negative `filter.maxId`
// means no cap on id.
QVector<qint64> TDm::nextRecordIds(const RecordFilter &filter, RecordCursor &cursor, int scanRows, int maxIds)
{
    QVector<qint64> ids;
    if (cursor.atEnd || (filter.kind == RecordFilter::Kind::Day && !filter.day.isValid())) {
        cursor.atEnd = true;
        return ids;
    }
    // With no filter, m is 1 and every row counts.
    std::string match = "1";
    if (filter.kind == RecordFilter::Kind::Title)
        match = "bt LIKE '%' || ?3 || '%'";
    else if (filter.kind == RecordFilter::Kind::Day)
        match = "rq = ?3";
    const qint64 maxId = filter.maxId < 0 ? std::numeric_limits<qint64>::max() : filter.maxId;

    // The stretches of the list after the cursor, in order, each read along
    // the index bt_sy: the rest of the cursor's sy, the lower sy values,
    // then (in a damaged store only) the rows without sy, which sort last.
    enum Stretch { First, SameSy, LowerSy, NoSy };
    std::vector<Stretch> stretches;
    // Before the first row the whole list is read in one stretch; a cursor on a null sy has only
    // other null rows after it, which SameSy finds because `sy IS NULL` matches them.
    if (!cursor.started)
        stretches = {First};
    else if (cursor.sy.isNull())
        stretches = {SameSy};
    else
        stretches = {SameSy, LowerSy, NoSy};

    int scanned = 0;
    for (const Stretch stretch : stretches) {
        std::string where;
        switch (stretch) {
        case First: where = "id <= ?4 ORDER BY sy DESC, id"; break;
        case SameSy: where = "sy IS ?1 AND id > ?2 AND id <= ?4 ORDER BY id"; break;
        case LowerSy: where = "sy < ?1 AND id <= ?4 ORDER BY sy DESC, id"; break;
        case NoSy: where = "sy IS NULL AND id <= ?4 ORDER BY id"; break;
        }
        // LIMIT takes the scan budget still left: with `scanRows` 200 and 150 rows read in SameSy,
        // LowerSy gets 50.
        const std::string statement = "SELECT id, sy, " + match + " AS m FROM bt WHERE " + where + " LIMIT ?5";
        adoql.prepare(statement.c_str());
        if (stretch == SameSy || stretch == LowerSy)
            adoql.bind(1, cursor.sy);
        if (stretch == SameSy)
            adoql.bind(2, cursor.id);
        if (filter.kind == RecordFilter::Kind::Title)
            adoql.bind(3, filter.text);
        else if (filter.kind == RecordFilter::Kind::Day)
            adoql.bind(3, filter.day.toString(QLatin1String(kDayFormat)));
        adoql.bind(4, maxId);
        adoql.bind(5, scanRows - scanned);
        // The cursor moves with every row read, so the next call resumes right after the last row
        // examined, matched or not.
        while (scanned < scanRows && ids.size() < maxIds && adoql.next()) {
            ++scanned;
            cursor.started = true;
            cursor.sy = adoql.value("sy");
            cursor.id = adoql.int64Value("id");
            if (adoql.int64Value("m") != 0)
                ids.append(cursor.id);
        }
        adoql.close();
        // A budget that ran out returns without `atEnd`, even on the last row; the next call then
        // finds nothing and sets it.
        if (scanned >= scanRows || ids.size() >= maxIds)
            return ids;
        // This stretch is done; a null sy met in it ends the list.
        if (cursor.started && cursor.sy.isNull())
            break;
    }
    cursor.atEnd = true;
    return ids;
}

qint64 TDm::lastRecordId()
{
    adoql.prepare("SELECT max(id) AS id FROM bt");
    // max(id) of an empty table is NULL, which reads as 0.
    const qint64 id = adoql.next() ? adoql.int64Value("id") : 0;
    adoql.close();
    return id;
}

void TDm::updateRecord(qint64 id, const QString &title, const QString &url, int sy)
{
    adoql.prepare("UPDATE bt SET bt = ?1, ur = ?2, sy = ?3 WHERE id = ?4");
    adoql.bind(1, title);
    adoql.bind(2, url);
    adoql.bind(3, sy);
    adoql.bind(4, id);
    // The change count is not checked, so an id with no row changes nothing and raises nothing.
    adoql.exec();
}

void TDm::deleteRecord(qint64 id)
{
    adoql.prepare("DELETE FROM bt WHERE id = ?1");
    adoql.bind(1, id);
    adoql.exec();
}

void TDm::deleteNotFrequent()
{
    // Rows whose sy is NULL are kept, since `sy = 0` never matches NULL.
    adoql.prepare("DELETE FROM bt WHERE sy = 0");
    adoql.exec();
}

void TDm::deleteAll()
{
    adoql.prepare("DELETE FROM bt");
    adoql.exec();
}

void TDm::missingRow(const char *table)
{
    throwStoreError(QStringLiteral("本地数据文件“%1”已损坏：表 %2 中没有数据行。")
                            .arg(shownName(fileName()), QString::fromUtf8(table)));
}

// The UPDATE has no WHERE and so changes every row; a count of 0 means the table has no row.
void TDm::updateSingleRow(const char *table)
{
    // The single-row tables are written without a condition; a store that lost
    // the row would swallow the write, so say so instead.
    if (adoql.exec() == 0)
        missingRow(table);
}

Background TDm::background()
{
    // Only the first row by rowid is read; an empty table throws.
    adoql.prepare("SELECT bj, lj FROM bj ORDER BY rowid LIMIT 1");
    if (!adoql.next()) {
        adoql.close();
        missingRow("bj");
    }
    Background result;
    result.bj = adoql.intValue("bj");
    result.lj = adoql.textValue("lj");
    adoql.close();
    return result;
}

void TDm::setBackground(int bj)
{
    // Only 0 to 5 are accepted here; 6 is written by `setCustomBackground` together with lj.
    if (bj < 0 || bj > 5)
        throwStoreError(QStringLiteral("内置背景图片只有 0 到 5 号，没有 %1 号；未写入本地数据文件“%2”。")
                                .arg(bj).arg(shownName(fileName())));
    adoql.prepare("UPDATE bj SET bj = ?1");
    adoql.bind(1, bj);
    updateSingleRow("bj");
}

void TDm::setCustomBackground(const QString &path)
{
    adoql.prepare("UPDATE bj SET bj = 6, lj = ?1");
    adoql.bind(1, path);
    updateSingleRow("bj");
}

ExitSettings TDm::exitSettings()
{
    // Read like `background`: the first row by rowid, and an empty table throws.
    adoql.prepare("SELECT tc, mrt FROM tc ORDER BY rowid LIMIT 1");
    if (!adoql.next()) {
        adoql.close();
        missingRow("tc");
    }
    ExitSettings result;
    result.tc = adoql.intValue("tc");
    result.mrt = adoql.intValue("mrt");
    adoql.close();
    return result;
}

void TDm::setExitPrompt(bool on)
{
    adoql.prepare("UPDATE tc SET tc = ?1");
    // Stored as 1 or 0.
    adoql.bind(1, on ? 1 : 0);
    updateSingleRow("tc");
}

UpdateSettings TDm::updateSettings()
{
    // The first reg row, read like the other single-row tables.
    adoql.prepare("SELECT ip, yhm, mm, ser FROM reg ORDER BY rowid LIMIT 1");
    if (!adoql.next()) {
        adoql.close();
        missingRow("reg");
    }
    UpdateSettings result;
    result.ip = adoql.textValue("ip");
    result.yhm = adoql.textValue("yhm");
    result.mm = adoql.textValue("mm");
    result.ser = adoql.textValue("ser");
    adoql.close();
    return result;
}

void TDm::setUpdateHost(const QString &ip)
{
    adoql.prepare("UPDATE reg SET ip = ?1");
    adoql.bind(1, ip);
    updateSingleRow("reg");
}

void TDm::setInstalledVersion(const QString &ser)
{
    adoql.prepare("UPDATE reg SET ser = ?1");
    adoql.bind(1, ser);
    updateSingleRow("reg");
}

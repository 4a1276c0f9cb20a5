/*
 * Reads bookmarks from the Favorites folder's .url shortcuts, Firefox's places.sqlite, a Chromium
 * Bookmarks JSON file and exported HTML bookmark files, building one BookmarkFolder tree per
 * source. Each reader builds the folders itself and hands every link to a single Collector, which
 * checks the address, cleans the title and counts the links dropped or over the limit in the
 * shared SourceReading. The browser readers put each of the browser's own root folders under root
 * and drop any root left empty. findBrowserSources lists profiles under home without reading them;
 * readSource then picks the reader by kind and sets the heading on whatever comes back. Every read
 * is capped in bytes, depth, rows or text, and a capped or damaged file yields a reading that
 * holds only a failure text.
 */
#include "browser/favourites/FavouritesSources.h"

#include "browser/favourites/FavouritesPages.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace LzFav {

namespace {

// Failure texts a reading carries in place of links; readSmallFile returns them too, and the
// Firefox profile search uses NotAFolder for a profile that is not a folder.
const QString Damaged = QStringLiteral("文件已损坏");
const QString TooLarge = QStringLiteral("文件太大");
const QString Unreadable = QStringLiteral("文件无法打开");
const QString NotAFolder = QStringLiteral("文件夹无法打开");

// Adds the links of one source, keeping its counts and its limit.
class Collector
{
public:
    // There is one Collector per source: m_links is what MaxLinksPerSource is checked against,
    // while the drop counts go straight into the reading, which must outlive the Collector.
    explicit Collector(SourceReading &reading) : m_reading(reading) {}

    // The checks run in order, so a bad address past the limit still counts in leftOut, and only
    // valid ones beyond 10000 count in overLimit; the address is trimmed before both checks and
    // stored trimmed.
    void add(BookmarkFolder &folder, const QString &title, const QString &address)
    {
        const QString trimmed = address.trimmed();
        if (trimmed.size() > MaxAddressChars || !isWebAddress(trimmed)) {
            ++m_reading.leftOut;
            return;
        }
        if (m_links >= MaxLinksPerSource) {
            ++m_reading.overLimit;
            return;
        }
        ++m_links;
        // A title never spans lines; an empty one files the address instead.
        QString clean = title.left(MaxTitleChars);
        for (QChar &c : clean) {
            if (c.unicode() < 32)
                c = QLatin1Char(' ');
        }
        clean = clean.trimmed();
        folder.links.append({clean.isEmpty() ? trimmed : clean, trimmed});
    }

private:
    SourceReading &m_reading;
    int m_links = 0;
};

// A browser's own folder that holds nothing (the mobile bookmarks of a
// desktop user) is not listed.
void dropIfEmpty(BookmarkFolder &root)
{
    // Only the last subfolder is looked at, so this must run straight after that folder was pushed
    // and filled; root.folders must not be empty.
    const BookmarkFolder &last = root.folders.back();
    if (last.links.isEmpty() && last.folders.empty())
        root.folders.pop_back();
}

// The heading stays empty here; readSource fills it from the source.
SourceReading failed(const QString &why)
{
    SourceReading r;
    r.failure = why;
    return r;
}

// The bytes of a regular file of at most limit bytes; a device, a folder or a
// pipe is never read, so a link to /dev/zero cannot fill memory.
QString readSmallFile(const QString &path, qint64 limit, QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Unreadable;
    if (info.size() > limit)
        return TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unreadable;
    // The read asks for limit + 1 bytes, so a file that grew past limit after the size check is
    // still caught; success returns an empty text and leaves the file's bytes in bytes.
    bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return TooLarge;
    return QString();
}

// ---- the Favorites folder ----

QString shortcutOf(const QFileInfo &file)
{
    // A shortcut is a few lines; anything else is not one.
    if (!file.isFile() || file.size() > 64 * 1024)
        return QString();
    // An empty or non-web result still reaches Collector and is counted in leftOut, so each .url
    // file is either listed or counted.
    return shortcutAddress(file.filePath());
}

// The folder's links come before its subfolders, both sorted by name ignoring case, and hidden
// files are read. visited holds canonical paths for the whole walk, so a folder reached twice is
// read once. The Favorites folder itself is depth 0.
void readFolder(const QString &path, BookmarkFolder &into, Collector &collect, QSet<QString> &visited, int depth)
{
    // canonicalFilePath is empty for a path that no longer exists, which also ends the walk there.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A folder reached again through a link would repeat without end.
    if (canonical.isEmpty() || visited.contains(canonical) || depth > MaxFolderDepth)
        return;
    visited.insert(canonical);

    const QDir dir(path);
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, order)) {
        const QString name = file.fileName();
        if (!name.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
            continue;
        // The title is the file name without its suffix, matched in any case: "News.URL" is filed
        // as "News".
        collect.add(into, name.left(name.size() - 4), shortcutOf(file));
    }
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, order)) {
        if (sub.fileName().startsWith(QLatin1Char('.')))
            continue;
        // The entry is added before the walk below it, so a folder already visited or past
        // MaxFolderDepth still appears, but empty. into.folders.back() stays valid through the
        // call because the recursion adds only to that child's own folders.
        into.folders.push_back({sub.fileName(), {}, {}});
        readFolder(sub.filePath(), into.folders.back(), collect, visited, depth + 1);
    }
}

// ---- Firefox ----

struct PlacesRow {
    // A moz_bookmarks row as read: type 1 rows carry a url and become links, type 2 rows are
    // folders whose id is the parent key of their children.
    qint64 id;
    int type;
    QString title;
    QString url;
};

// Closes the connection on every return path; sqlite3_close accepts a null handle.
struct Sqlite {
    sqlite3 *db = nullptr;
    ~Sqlite() { sqlite3_close(db); }
};

// Finalizes the statement on every return path; a null statement is accepted.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// sqlite3_column_text is called before sqlite3_column_bytes, so the count is that of the UTF-8
// text. At most 4 × MaxAddressChars = 8188 bytes are decoded, room for 2047 four-byte characters.
// A NULL column gives an empty text.
QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return text ? QString::fromUtf8(text, std::min(bytes, 4 * MaxAddressChars)) : QString();
}

// Firefox's own folders, in the order its library shows them.
struct PlacesRoot {
    const char *guid;
    const char *name;
};
// Each guid is looked up among the rows the first query found; the names become the folder names
// on the page, in this order.
const PlacesRoot PlacesRoots[] = {
    {"menu________", "书签菜单"},
    {"toolbar_____", "书签工具栏"},
    {"unfiled_____", "其他书签"},
    {"mobile______", "移动设备书签"},
};

// visited is shared by all four roots, and the check in the second loop keeps a folder met again
// from getting even an empty entry. A folder past MaxFolderDepth still gets its entry, left empty.
void walkPlaces(qint64 folderId, BookmarkFolder &into, const QHash<qint64, QList<PlacesRow>> &children,
                Collector &collect, QSet<qint64> &visited, int depth)
{
    if (visited.contains(folderId) || depth > MaxFolderDepth)
        return;
    visited.insert(folderId);
    // value gives an empty list for a folder with no rows, so it gets no links and no subfolders.
    const QList<PlacesRow> rows = children.value(folderId);
    for (const PlacesRow &row : rows) {
        if (row.type == 1)
            collect.add(into, row.title, row.url);
    }
    for (const PlacesRow &row : rows) {
        if (row.type != 2 || visited.contains(row.id))
            continue;
        into.folders.push_back({row.title, {}, {}});
        walkPlaces(row.id, into.folders.back(), children, collect, visited, depth + 1);
    }
}

// ---- Chromium ----

void walkChromium(const QJsonArray &nodes, BookmarkFolder &into, Collector &collect, int depth)
{
    if (depth > MaxFolderDepth)
        return;
    for (const QJsonValue &node : nodes) {
        const QJsonObject o = node.toObject();
        if (o.value(QLatin1String("type")).toString() == QLatin1String("url"))
            collect.add(into, o.value(QLatin1String("name")).toString(), o.value(QLatin1String("url")).toString());
    }
    for (const QJsonValue &node : nodes) {
        const QJsonObject o = node.toObject();
        if (o.value(QLatin1String("type")).toString() != QLatin1String("folder"))
            continue;
        into.folders.push_back({o.value(QLatin1String("name")).toString(), {}, {}});
        walkChromium(o.value(QLatin1String("children")).toArray(), into.folders.back(), collect, depth + 1);
    }
}

// ---- exported HTML ----

QString decodeEntities(QStringView text)
{
    if (!text.contains(QLatin1Char('&')))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out.append(c);
            continue;
        }
        // An entity must close within 10 characters of its "&", so "&amp;" and "&#x10FFFF;" decode
        // while a lone "&" in running text is kept as written.
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        if (semi < 0 || semi - i > 10) {
            out.append(c);
            continue;
        }
        const QStringView name = text.mid(i + 1, semi - i - 1);
        char32_t code = 0;
        // Decimal, or hex after "#x"/"#X": "&#65;" and "&#x41;" both give "A". Zero, values past
        // U+10FFFF and surrogate halves are refused and left as written.
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint value = (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                code = value;
        } else if (name == QLatin1String("amp")) {
            code = '&';
        } else if (name == QLatin1String("lt")) {
            code = '<';
        } else if (name == QLatin1String("gt")) {
            code = '>';
        } else if (name == QLatin1String("quot")) {
            code = '"';
        } else if (name == QLatin1String("apos")) {
            code = '\'';
        } else if (name == QLatin1String("nbsp")) {
            code = ' ';
        }
        if (!code) {
            out.append(c);
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        // One pass: i jumps to the ";", so the output is never scanned again, and "&amp;lt;"
        // becomes "&lt;", not "<".
        i = semi;
    }
    return out;
}

// The text between a tag and its closing tag, with inner tags removed.
QString textUntil(const QString &html, qsizetype &pos, QLatin1String closing)
{
    // The closing tag is matched ignoring case, so "</a>" ends an "<A>". Entities are decoded only
    // after the tags are removed, so "&lt;b&gt;" stays as the text "<b>".
    const qsizetype end = html.indexOf(closing, pos, Qt::CaseInsensitive);
    const qsizetype stop = end < 0 ? html.size() : end;
    QString text;
    bool inTag = false;
    for (qsizetype i = pos; i < stop; ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<'))
            inTag = true;
        else if (c == QLatin1Char('>'))
            inTag = false;
        else if (!inTag)
            text.append(c);
    }
    // pos moves past the closing tag, or to the end when there is none, so the caller's scan
    // resumes after this text.
    pos = end < 0 ? html.size() : end + closing.size();
    return decodeEntities(text);
}

QString charsetOf(const QByteArray &bytes)
{
    static const QRegularExpression meta(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the first 64 KiB are searched, read as Latin-1 so each byte is one character whatever
    // the encoding; <meta charset="UTF-8"> gives "utf-8", lower-cased for decodeBookmarksHtml's
    // comparisons.
    const QRegularExpressionMatch m = meta.match(QString::fromLatin1(bytes.left(64 * 1024)));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool isGbkName(const QString &charset)
{
    // Lower-case names to match charsetOf; each one is decoded as GB18030.
    static const QStringList names = {"gbk", "gb2312", "gb18030", "x-gbk", "cp936", "windows-936", "euc-cn"};
    return names.contains(charset);
}

} // namespace

bool isWebAddress(const QString &address)
{
    static const QRegularExpression web(QStringLiteral("^(https?|ftp)://[^/?#\\s]"),
                                        QRegularExpression::CaseInsensitiveOption);
    return web.match(address).hasMatch();
}

SourceReading readFavoritesFolder(const QString &folder)
{
    SourceReading r;
    Collector collect(r);
    QSet<QString> visited;
    readFolder(folder, r.root, collect, visited, 0);
    return r;
}

// The file is copied, opened as a copy and read in two queries: the ids of the four root folders,
// then every bookmark and folder grouped by parent. The tree is then walked from each root found.
SourceReading readFirefoxPlaces(const QString &placesFile)
{
    const QFileInfo info(placesFile);
    if (!info.isFile())
        return failed(Unreadable);
    if (info.size() > MaxPlacesBytes)
        return failed(TooLarge);

    // Firefox holds the file open and locked, with recent changes still in
    // its -wal: a copy of both is read, so neither side waits for the other.
    QTemporaryDir copy;
    if (!copy.isValid())
        return failed(Unreadable);
    const QString copied = copy.filePath(QStringLiteral("places.sqlite"));
    if (!QFile::copy(placesFile, copied))
        return failed(Unreadable);
    const QFileInfo wal(placesFile + QStringLiteral("-wal"));
    // A missing or oversized -wal is not copied, and a failed copy is ignored; the main file's
    // copy is then read alone.
    if (wal.isFile() && wal.size() <= MaxPlacesBytes)
        QFile::copy(wal.filePath(), copied + QStringLiteral("-wal"));

    // Declared after copy and before the statements, so on return the statements are finalized
    // first, then the connection is closed, then the temporary folder is removed.
    Sqlite db;
    if (sqlite3_open_v2(QFile::encodeName(copied).constData(), &db.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return failed(Damaged);
    // The file is a stranger's: its schema runs nothing of ours.
    sqlite3_db_config(db.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_exec(db.db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);

    Statement roots;
    // Only type 2 rows with these guids are taken; a root missing from the file is skipped below.
    if (sqlite3_prepare_v2(db.db, "SELECT id, guid FROM moz_bookmarks WHERE type = 2 AND guid IN "
                                  "('menu________', 'toolbar_____', 'unfiled_____', 'mobile______')",
                           -1, &roots.stmt, nullptr) != SQLITE_OK)
        return failed(Damaged);
    QHash<QString, qint64> rootIds;
    int rc;
    while ((rc = sqlite3_step(roots.stmt)) == SQLITE_ROW)
        rootIds.insert(columnText(roots.stmt, 1), sqlite3_column_int64(roots.stmt, 0));
    // A step that ends in anything but SQLITE_DONE reports Damaged.
    if (rc != SQLITE_DONE)
        return failed(Damaged);

    // Every bookmark and folder: titles and addresses cut in the query, and
    // the text kept in all bounded, so no file can fill the memory.
    Statement all;
    // Rows come grouped by parent in position order, id breaking ties, at most 200000 of them. The
    // LEFT JOIN keeps folders, which have no place row, and a URL over 8192 characters comes back
    // NULL.
    if (sqlite3_prepare_v2(db.db, "SELECT b.id, b.type, b.parent, substr(b.title, 1, 1000),"
                                  " CASE WHEN length(p.url) <= 8192 THEN p.url END"
                                  " FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk"
                                  " WHERE b.type IN (1, 2)"
                                  " ORDER BY b.parent, b.position, b.id LIMIT 200000",
                           -1, &all.stmt, nullptr) != SQLITE_OK)
        return failed(Damaged);
    QHash<qint64, QList<PlacesRow>> children;
    qint64 textKept = 0;
    while ((rc = sqlite3_step(all.stmt)) == SQLITE_ROW) {
        const int type = sqlite3_column_int(all.stmt, 1);
        PlacesRow row{sqlite3_column_int64(all.stmt, 0), type, columnText(all.stmt, 3),
                      type == 1 ? columnText(all.stmt, 4) : QString()};
        // The count covers every row kept, folders included; passing MaxPlacesText fails the whole
        // source rather than listing part of it.
        textKept += row.title.size() + row.url.size();
        if (textKept > MaxPlacesText)
            return failed(TooLarge);
        // Rows arrive in position order, so each parent's list keeps the browser's order.
        children[sqlite3_column_int64(all.stmt, 2)].append(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return failed(Damaged);

    SourceReading r;
    Collector collect(r);
    QSet<qint64> visited;
    for (const PlacesRoot &root : PlacesRoots) {
        const auto id = rootIds.constFind(QLatin1String(root.guid));
        if (id == rootIds.constEnd())
            continue;
        r.root.folders.push_back({QString::fromUtf8(root.name), {}, {}});
        // Roots start at depth 1, so each walk reads one level fewer below its root than
        // readFolder does below the Favorites folder.
        walkPlaces(*id, r.root.folders.back(), children, collect, visited, 1);
        dropIfEmpty(r.root);
    }
    return r;
}

// Damaged covers text that is not a JSON object and an object without a non-empty "roots"; a root
// without "children" gets an empty array and is dropped just after.
SourceReading readChromiumBookmarksJson(const QByteArray &json)
{
    QJsonParseError error;
    // The parser refuses nesting deeper than its own limit and invalid UTF-8.
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return failed(Damaged);
    const QJsonObject roots = doc.object().value(QLatin1String("roots")).toObject();
    if (roots.isEmpty())
        return failed(Damaged);

    static const struct {
        const char *key;
        const char *name;
    } Roots[] = {{"bookmark_bar", "书签栏"}, {"other", "其他书签"}, {"synced", "移动设备书签"}};
    SourceReading r;
    Collector collect(r);
    for (const auto &root : Roots) {
        const QJsonObject node = roots.value(QLatin1String(root.key)).toObject();
        if (node.isEmpty())
            continue;
        r.root.folders.push_back({QString::fromUtf8(root.name), {}, {}});
        walkChromium(node.value(QLatin1String("children")).toArray(), r.root.folders.back(), collect, 1);
        dropIfEmpty(r.root);
    }
    return r;
}

SourceReading readChromiumBookmarks(const QString &bookmarksFile)
{
    QByteArray bytes;
    const QString why = readSmallFile(bookmarksFile, MaxJsonBytes, bytes);
    if (!why.isEmpty())
        return failed(why);
    return readChromiumBookmarksJson(bytes);
}

QString decodeBookmarksHtml(const QByteArray &bytes)
{
    // A UTF-8 byte order mark outranks any <meta>; it is cut so the text does not begin with
    // U+FEFF.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    const QString charset = charsetOf(bytes);
    if (isGbkName(charset))
        return TextCodec::fromGb18030(bytes);
    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8"))
        return QString::fromUtf8(bytes);
    // Any other charset goes to Qt's decoder when it knows the name; an unknown name falls through
    // to the guess below as if none were given.
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.toLatin1().constData());
        if (named.isValid())
            return named.decode(bytes);
    }
    // The stateless decoder records any invalid sequence, and a single one sends the whole file to
    // GB18030.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return TextCodec::fromGb18030(bytes);
}

SourceReading readBookmarksHtmlBytes(const QByteArray &bytes)
{
    const QString html = decodeBookmarksHtml(bytes);
    // Double-quoted, single-quoted or unquoted; only one group matches, so joining the three
    // captures gives the value.
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    SourceReading r;
    Collector collect(r);
    // The open folders; false entries are lists that opened no folder of
    // their own (the outermost one, and those past the depth limit).
    std::vector<BookmarkFolder *> open = {&r.root};
    // One entry per open DL, true when that DL pushed a folder onto open; open always keeps r.root
    // at the bottom.
    std::vector<bool> opened;
    QString pendingFolder;
    bool havePending = false;
    qsizetype pos = 0;
    while ((pos = html.indexOf(QLatin1Char('<'), pos)) >= 0) {
        qsizetype nameEnd = pos + 1;
        if (nameEnd < html.size() && html.at(nameEnd) == QLatin1Char('/'))
            ++nameEnd;
        while (nameEnd < html.size() && html.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        const QString tag = html.mid(pos + 1, nameEnd - pos - 1).toUpper();
        qsizetype tagEnd = html.indexOf(QLatin1Char('>'), nameEnd);
        // A "<" with no later ">" ends the parse, keeping what was read so far.
        if (tagEnd < 0)
            break;
        const QStringView inside = QStringView(html).mid(pos, tagEnd - pos + 1);
        pos = tagEnd + 1;
        if (tag == QLatin1String("H3")) {
            // The text waits for the next DL, which makes it a folder; a second H3 before any DL
            // replaces it.
            pendingFolder = textUntil(html, pos, QLatin1String("</H3>"));
            havePending = true;
        } else if (tag == QLatin1String("DL")) {
            // open starts with r.root, so at most MaxFolderDepth folders nest. A deeper DL, or one
            // with no H3 before it, opens nothing, and its links go to the folder around it.
            const bool folder = havePending && open.size() <= size_t(MaxFolderDepth);
            if (folder) {
                open.back()->folders.push_back({pendingFolder.left(MaxTitleChars), {}, {}});
                // The pointers in open stay valid because a folder's vector grows only while that
                // folder is on top, after its earlier children have closed.
                open.push_back(&open.back()->folders.back());
            }
            opened.push_back(folder);
            havePending = false;
        } else if (tag == QLatin1String("/DL")) {
            // A /DL with nothing open is ignored; one whose DL opened no folder leaves open as it
            // was.
            if (!opened.empty()) {
                if (opened.back())
                    open.pop_back();
                opened.pop_back();
            }
        } else if (tag == QLatin1String("A")) {
            // inside holds only this A tag, so the href cannot come from a later tag. "&amp;" in
            // the address becomes "&", and a tag without an href gives an empty address, counted
            // in leftOut.
            const QRegularExpressionMatch m = href.match(inside);
            const QString address = m.hasMatch() ? decodeEntities(m.captured(1) + m.captured(2) + m.captured(3))
                                                 : QString();
            const QString title = textUntil(html, pos, QLatin1String("</A>"));
            collect.add(*open.back(), title, address);
        }
    }
    // A folder's links were added as they came; the page lists them before
    // its subfolders, as every other source does.
    return r;
}

SourceReading readBookmarksHtml(const QString &file)
{
    QByteArray bytes;
    const QString why = readSmallFile(file, MaxHtmlBytes, bytes);
    if (!why.isEmpty())
        return failed(why);
    return readBookmarksHtmlBytes(bytes);
}

QString bookmarksFileHeading(const QString &file)
{
    // Only the file name, not its folder, goes into the heading.
    return QStringLiteral("书签文件（%1）").arg(QFileInfo(file).fileName());
}

// seen holds the canonical paths of bases and profiles across every browser, so a folder reached
// through two bases or a link is listed once.
QList<BookmarkSource> findBrowserSources(const QString &home, const QString &configHome)
{
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    QList<BookmarkSource> found;
    QSet<QString> seen;

    // Firefox: each profiles.ini names its profiles.
    const QStringList firefoxBases = {
        home + QStringLiteral("/.mozilla/firefox"),
        config + QStringLiteral("/mozilla/firefox"),
        home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
        home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"),
    };
    for (const QString &base : firefoxBases) {
        const QString canonicalBase = QFileInfo(base).canonicalFilePath();
        if (canonicalBase.isEmpty() || seen.contains(canonicalBase))
            continue;
        seen.insert(canonicalBase);
        const QString ini = base + QStringLiteral("/profiles.ini");
        if (!QFileInfo::exists(ini))
            continue;
        QByteArray bytes;
        // A profiles.ini that cannot be read still yields a source, headed "Firefox", so the page
        // can say why.
        const QString why = readSmallFile(ini, MaxProfilesIniBytes, bytes);
        if (!why.isEmpty()) {
            found.append({SourceKind::Firefox, QStringLiteral("Firefox"), ini, why});
            continue;
        }
        IniFile profiles;
        profiles.parse(bytes);
        for (const QString &section : profiles.sections()) {
            if (!section.startsWith(QLatin1String("Profile"), Qt::CaseInsensitive))
                continue;
            const QString path = profiles.value(section, QStringLiteral("Path"));
            if (path.isEmpty())
                continue;
            // A missing IsRelative counts as relative, and only "0" makes Path absolute:
            // Path=abc.default under ~/.mozilla/firefox gives ~/.mozilla/firefox/abc.default.
            const bool relative = profiles.value(section, QStringLiteral("IsRelative"), QStringLiteral("1")) != QLatin1String("0");
            const QString folder = relative ? base + QLatin1Char('/') + path : path;
            QString name = profiles.value(section, QStringLiteral("Name"));
            if (name.isEmpty())
                name = QFileInfo(path).fileName();
            const QString heading = QStringLiteral("Firefox（%1）").arg(name);
            const QFileInfo info(folder);
            // A link whose target is gone fails exists() but is still kept, and the isDir check
            // then lists it as NotAFolder.
            if (!info.exists() && !info.isSymLink())
                continue; // a profile removed by hand
            if (!info.isDir()) {
                found.append({SourceKind::Firefox, heading, folder, NotAFolder});
                continue;
            }
            const QString canonical = info.canonicalFilePath();
            if (seen.contains(canonical))
                continue;
            seen.insert(canonical);
            const QString places = folder + QStringLiteral("/places.sqlite");
            // A dangling link is listed too, and readFirefoxPlaces then reports Unreadable; a
            // profile without places.sqlite gives no source.
            if (QFileInfo::exists(places) || QFileInfo(places).isSymLink())
                found.append({SourceKind::Firefox, heading, places, QString()});
        }
    }

    // The Chromium family: every profile folder with a Bookmarks file.
    const struct {
        const char *name;
        const char *folder;
        const char *flatpak;
    } Chromiums[] = {
        {"Chromium", "chromium", "org.chromium.Chromium"},
        {"Google Chrome", "google-chrome", "com.google.Chrome"},
        {"Brave", "BraveSoftware/Brave-Browser", "com.brave.Browser"},
        {"Microsoft Edge", "microsoft-edge", "com.microsoft.Edge"},
        {"Vivaldi", "vivaldi", "com.vivaldi.Vivaldi"},
    };
    for (const auto &browser : Chromiums) {
        const QStringList bases = {
            config + QLatin1Char('/') + QLatin1String(browser.folder),
            home + QStringLiteral("/.var/app/") + QLatin1String(browser.flatpak) + QStringLiteral("/config/")
                + QLatin1String(browser.folder),
        };
        for (const QString &base : bases) {
            const QString canonicalBase = QFileInfo(base).canonicalFilePath();
            if (canonicalBase.isEmpty() || seen.contains(canonicalBase) || !QFileInfo(base).isDir())
                continue;
            seen.insert(canonicalBase);
            // AllEntries includes files, so a file named "Default" is found and listed as
            // NotAFolder; "Profile *" needs the space.
            QFileInfoList profiles = QDir(base).entryInfoList({QStringLiteral("Default"), QStringLiteral("Profile *")},
                                                              QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
            // Default first, then Profile 1, 2, ..., 10 by number.
            std::sort(profiles.begin(), profiles.end(), [](const QFileInfo &a, const QFileInfo &b) {
                // "Profile 10" gives mid(8) = "10", so 10, and "Profile 2" gives 2, placing 2
                // before 10 though the text sorts the other way; a suffix that is not a number
                // gives 0, and ties go by name.
                const int na = a.fileName() == QLatin1String("Default") ? -1 : a.fileName().mid(8).toInt();
                const int nb = b.fileName() == QLatin1String("Default") ? -1 : b.fileName().mid(8).toInt();
                return na != nb ? na < nb : a.fileName() < b.fileName();
            });
            for (const QFileInfo &profile : profiles) {
                const QString heading =
                    QStringLiteral("%1（%2）").arg(QLatin1String(browser.name), profile.fileName());
                if (!profile.isDir()) {
                    found.append({SourceKind::Chromium, heading, profile.filePath(), NotAFolder});
                    continue;
                }
                const QString bookmarks = profile.filePath() + QStringLiteral("/Bookmarks");
                // A dangling link is listed, and readChromiumBookmarks then reports Unreadable.
                if (QFileInfo::exists(bookmarks) || QFileInfo(bookmarks).isSymLink())
                    found.append({SourceKind::Chromium, heading, bookmarks, QString()});
            }
        }
    }
    return found;
}

SourceReading readSource(const BookmarkSource &source)
{
    SourceReading r;
    // A source found unusable is not read; whichever branch runs, the heading comes from the
    // source, replacing anything the reader left.
    if (!source.failure.isEmpty()) {
        r.failure = source.failure;
    } else {
        switch (source.kind) {
        case SourceKind::FavoritesFolder:
            r = readFavoritesFolder(source.path);
            break;
        case SourceKind::Firefox:
            r = readFirefoxPlaces(source.path);
            break;
        case SourceKind::Chromium:
            r = readChromiumBookmarks(source.path);
            break;
        case SourceKind::BookmarksHtml:
            r = readBookmarksHtml(source.path);
            break;
        }
    }
    r.heading = source.heading;
    return r;
}

QList<SourceReading> readComputerSources(const QString &favoritesFolder, const QString &home,
                                         const QString &configHome)
{
    // The Favorites folder comes first with an empty heading, then the sources in
    // findBrowserSources's order; a failed source still gives a reading with its failure text.
    QList<SourceReading> readings = {readFavoritesFolder(favoritesFolder)};
    for (const BookmarkSource &source : findBrowserSources(home, configHome))
        readings.append(readSource(source));
    return readings;
}

} // namespace LzFav

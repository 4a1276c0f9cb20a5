// Small bookmark stores made the way the browsers make them: Firefox's
// places.sqlite (WAL, held open by its own connection), Chromium's Bookmarks
// JSON and an exported bookmarks page.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <sqlite3.h>

// Creates any missing parent directories first, so a fixture can be written deep inside an empty
// home, such as ".config/chromium/Profile 1/Bookmarks". The bytes are written as given, with no
// encoding applied. If the file cannot be opened, nothing is written and the caller is not told.
inline void writeFixtureFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// places.sqlite with the tables and columns Firefox keeps bookmarks in. Like a
// running Firefox, the connection stays open with an exclusive lock and its
// changes stay in the -wal file until the fixture closes.
class PlacesFixture
{
public:
    // The six rows inserted here are the root folders. Id 1 is the root, with parent 0, and ids 2
    // to 6 sit under it at positions 0 to 4, which is why Root uses those numbers.
    explicit PlacesFixture(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        // With wal_autocheckpoint=0, SQLite never copies the log back on its own. Everything
        // folder and bookmark write therefore stays in the -wal for the fixture's whole life.
        exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA locking_mode=EXCLUSIVE;"
             "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
             " rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,"
             " typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER,"
             " guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL,"
             " description TEXT, preview_image_url TEXT, origin_id INTEGER, site_name TEXT);"
             "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
             " parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT,"
             " dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0,"
             " syncChangeCounter INTEGER NOT NULL DEFAULT 1);"
             "CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type);"
             "CREATE INDEX moz_bookmarks_parentindex ON moz_bookmarks (parent, position);"
             "INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES"
             " (1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________'),"
             " (3, 2, 1, 1, 'toolbar', 'toolbar_____'), (4, 2, 1, 2, 'tags', 'tags________'),"
             " (5, 2, 1, 3, 'unfiled', 'unfiled_____'), (6, 2, 1, 4, 'mobile', 'mobile______');");
    }
    ~PlacesFixture() { sqlite3_close(m_db); }

    // Each value equals the id of a root row inserted by the constructor, so it can be passed
    // straight as the parent of folder or bookmark.
    enum Root { Menu = 2, Toolbar = 3, Tags = 4, Other = 5, Mobile = 6 };

    // Type 2 is the type the roots carry. The returned id can be used as a parent in later calls;
    // on a fresh fixture the first folder gets 7, after the roots 1 to 6.
    int folder(int parent, const QString &title) { return add(2, parent, title, QString()); }
    // Adds a moz_places row for the URL first and links it through fk.
    int bookmark(int parent, const QString &title, const QString &url) { return add(1, parent, title, url); }
    // Both strings passed are null, so a separator gets a NULL title and a NULL fk.
    void separator(int parent) { add(3, parent, QString(), QString()); }
    sqlite3 *db() const { return m_db; }

private:
    // Runs several semicolon-separated statements in one call. There is no callback, and no error
    // message is collected.
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // Returns the rowid of the new moz_bookmarks row. Only type 1 gets a place, so folders and
    // separators keep fk NULL.
    int add(int type, int parent, const QString &title, const QString &url)
    {
        sqlite3_stmt *s = nullptr;
        qint64 place = 0;
        if (type == 1) {
            // Every place gets title '' and guid 'p', and every bookmark gets guid 'b', so guids
            // repeat across rows.
            sqlite3_prepare_v2(m_db, "INSERT INTO moz_places (url, title, guid) VALUES (?, '', 'p')", -1, &s, nullptr);
            const QByteArray u = url.toUtf8();
            sqlite3_bind_text(s, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_finalize(s);
            // Read right after this insert, before the bookmark insert replaces the last rowid.
            place = sqlite3_last_insert_rowid(m_db);
        }
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO moz_bookmarks (type, fk, parent, position, title, guid) VALUES"
                           " (?, ?, ?, (SELECT count(*) FROM moz_bookmarks WHERE parent = ?3), ?, 'b')",
                           -1, &s, nullptr);
        sqlite3_bind_int(s, 1, type);
        // place stays 0 for folders and separators, and that is what selects NULL here.
        if (place)
            sqlite3_bind_int64(s, 2, place);
        else
            sqlite3_bind_null(s, 2);
        sqlite3_bind_int(s, 3, parent);
        // QString() is null but QString("") is not, so an empty title is stored as '' while a
        // missing one becomes NULL.
        const QByteArray t = title.toUtf8();
        // Firefox leaves the title of a bookmark saved without one NULL.
        if (title.isNull())
            sqlite3_bind_null(s, 4);
        else
            sqlite3_bind_text(s, 4, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
        return int(sqlite3_last_insert_rowid(m_db));
    }

    sqlite3 *m_db = nullptr;
};

// Chromium's Bookmarks file: a checksum, three roots, nested folders.
inline QJsonObject chromiumUrl(const QString &name, const QString &url)
{
    // Every URL node carries the same id "7", guid and date_added.
    return QJsonObject{{"date_added", "13300000000000000"}, {"guid", "00000000-0000-4000-8000-000000000001"},
                       {"id", "7"}, {"name", name}, {"type", "url"}, {"url", url}};
}

inline QJsonObject chromiumFolder(const QString &name, const QJsonArray &children)
{
    // Every folder gets id "3". Folders nest by putting chromiumFolder results inside the children
    // array.
    return QJsonObject{{"children", children}, {"date_added", "13300000000000000"},
                       {"date_modified", "13300000000000000"}, {"id", "3"}, {"name", name}, {"type", "folder"}};
}

inline QByteArray chromiumBookmarks(const QJsonArray &bar, const QJsonArray &other, const QJsonArray &synced)
{
    // The three roots are named as Chromium names them. An empty array gives an empty root, as the
    // test passes for other and synced.
    const QJsonObject roots{{"bookmark_bar", chromiumFolder("Bookmarks bar", bar)},
                            {"other", chromiumFolder("Other bookmarks", other)},
                            {"synced", chromiumFolder("Mobile bookmarks", synced)}};
    // The checksum is a fixed string, not computed from the content.
    return QJsonDocument(QJsonObject{{"checksum", "0123456789abcdef0123456789abcdef"}, {"roots", roots},
                                     {"version", 1}})
        .toJson(QJsonDocument::Indented);
}

// The exported page every browser writes; meta empty leaves the <meta> out.
inline QString exportedPage(const QString &meta, const QString &body)
{
    QString page = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                  "<!-- This is an automatically generated file. -->\n");
    // Null and empty meta both leave the line out. Otherwise %1 becomes the charset, so "UTF-8"
    // gives charset=UTF-8.
    if (!meta.isEmpty())
        page += QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=%1\">\n").arg(meta);
    // body goes in raw inside the outer DL, so callers pass ready-made DT entries and nested DL
    // lists.
    page += QStringLiteral("<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n") + body + QStringLiteral("</DL><p>\n");
    return page;
}

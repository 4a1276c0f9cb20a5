#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The places the computer keeps bookmarks in, read without widgets and never
// modified: the Favorites folder, Firefox profiles, the profiles of the
// Chromium family and an exported bookmarks file. Every reader is bounded in
// what it reads and keeps, and says in Chinese why a source could not be read.
namespace LzFav {

// What one source may hold on the page, and what may be read to find it.
constexpr int MaxLinksPerSource = 10000;
constexpr int MaxFolderDepth = 64;
constexpr qint64 MaxJsonBytes = 20 * 1024 * 1024;
constexpr qint64 MaxHtmlBytes = 32 * 1024 * 1024;
constexpr qint64 MaxPlacesBytes = 1024LL * 1024 * 1024;
constexpr qint64 MaxPlacesText = 32 * 1024 * 1024; // characters of titles and addresses kept
constexpr qint64 MaxProfilesIniBytes = 1024 * 1024;
// The service takes titles of up to 500 characters; the Favorites folder's
// shortcuts hold addresses of up to 2047.
constexpr int MaxTitleChars = 500;
constexpr int MaxAddressChars = 2047;

struct Bookmark {
    QString title;
    QString address;
};

// A folder of bookmarks: its links first, then its subfolders, each in the
// order the source keeps them.
struct BookmarkFolder {
    QString name;
    QList<Bookmark> links;
    std::vector<BookmarkFolder> folders;
};

// What was read from one source.
struct SourceReading {
    // "Firefox（default-release）"; empty for the Favorites folder.
    QString heading;
    // Its subfolders are the source's own folders (bookmark bar, menu, ...).
    BookmarkFolder root;
    // Bookmarks left out: not addresses a page can be opened from.
    int leftOut = 0;
    // Bookmarks beyond MaxLinksPerSource, not listed.
    int overLimit = 0;
    // Why nothing could be read ("文件已损坏"); empty when the source was read.
    QString failure;
};

enum class SourceKind { FavoritesFolder, Firefox, Chromium, BookmarksHtml };

// A source found on the computer, not yet read.
struct BookmarkSource {
    SourceKind kind;
    QString heading;
    QString path; // the folder, places.sqlite, Bookmarks or the HTML file
    QString failure; // found but unusable (a profile that is no folder)
};

// True for the addresses a page can be opened from: http, https and ftp.
bool isWebAddress(const QString &address);

// Every source below home (and the XDG config folder, empty: home/.config):
// Firefox profiles from each profiles.ini, then the Chromium family's profile
// folders that hold a Bookmarks file. The Favorites folder is not among them.
QList<BookmarkSource> findBrowserSources(const QString &home, const QString &configHome);

// The readers. Each one fills heading only when the caller does.
SourceReading readFavoritesFolder(const QString &folder);
SourceReading readFirefoxPlaces(const QString &placesFile);
SourceReading readChromiumBookmarks(const QString &bookmarksFile);
SourceReading readChromiumBookmarksJson(const QByteArray &json);
SourceReading readBookmarksHtml(const QString &file);
SourceReading readBookmarksHtmlBytes(const QByteArray &bytes);

// The text of an exported bookmarks file: the charset its <meta> names, or
// without one UTF-8 when the bytes are valid UTF-8, else GB18030.
QString decodeBookmarksHtml(const QByteArray &bytes);

// Reads one source found by findBrowserSources (or the file chosen by the user).
SourceReading readSource(const BookmarkSource &source);

// The Favorites folder, then every browser source found: what the page lists.
QList<SourceReading> readComputerSources(const QString &favoritesFolder, const QString &home,
                                         const QString &configHome);

// The heading of an exported bookmarks file: "书签文件（name）".
QString bookmarksFileHeading(const QString &file);

} // namespace LzFav

/*
 * Builds and writes the favourites page that the import dialog shows. favouritesPage wraps each
 * bookmark source's HTML lines, folder by folder, between a fixed head and closing tags.
 * writePageFile encodes the lines as GB18030, each ending in CR LF, and saves them through a
 * temporary file. The same code forms the service addresses: the lookup of favourites by password
 * and the filing of one link, both with percent-encoded query values. A folder set through
 * setFavouritesFolder replaces the home folder's Favorites.
 */
#include "browser/favourites/FavouritesPages.h"

#include "browser/common/ServiceSite.h"
#include "browser/favourites/FavouritesSources.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace LzFav {

namespace {

QString &folderOverride()
{
    // A single process-wide override, shared by favouritesFolder and setFavouritesFolder; empty
    // means no override.
    static QString folder;
    return folder;
}

// Characters of code 32 or below removed from both ends.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Example: "\t abc \n" gives "abc"; a text made only of spaces gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

void folderLines(const BookmarkFolder &folder, QStringList &lines)
{
    // A folder's own links come before its subfolders. Each subfolder is preceded by a blank line
    // and its escaped name, and the recursion goes to any depth.
    for (const Bookmark &link : folder.links)
        lines.append(linkLine(link.title, link.address));
    for (const BookmarkFolder &sub : folder.folders) {
        lines.append(QStringLiteral("<BR>"));
        lines.append(htmlEscaped(sub.name) + QStringLiteral("<BR>"));
        folderLines(sub, lines);
    }
}

// The lines of one source: the Favorites folder as it is, every other one in a
// section whose check box says whether its links are filed.
void sourceLines(const SourceReading &source, QStringList &lines)
{
    const QString heading = htmlEscaped(source.heading);
    // A source that could not be read gives only a message line, with no section or check box, so
    // none of its links appear.
    if (!source.failure.isEmpty()) {
        lines.append(QStringLiteral("<BR>"));
        lines.append(QStringLiteral("无法读取 %1的书签：%2。<BR>").arg(heading, source.failure));
        return;
    }
    // A source with no heading is written bare, without a section wrapper or check box.
    const bool section = !source.heading.isEmpty();
    if (section) {
        lines.append(QStringLiteral("<div data-source>"));
        lines.append(QStringLiteral("<BR>"));
        lines.append(QStringLiteral("<label><input type=\"checkbox\" checked><b>%1</b></label><BR>").arg(heading));
    }
    if (source.overLimit > 0)
        lines.append(QStringLiteral("只列出了前 %1 个书签，另有 %2 个未列出。<BR>").arg(MaxLinksPerSource).arg(source.overLimit));
    if (source.leftOut > 0)
        lines.append(QStringLiteral("<span data-left-out=\"%1\"></span>").arg(source.leftOut));
    folderLines(source.root, lines);
    if (section)
        lines.append(QStringLiteral("</div>"));
}

} // namespace

QString favouritesFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // The default when no override is set is Favorites in the user's home folder.
    return QDir::homePath() + QStringLiteral("/Favorites");
}

void setFavouritesFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString htmlEscaped(const QString &text)
{
    // The HTML special characters are escaped, so a title or address cannot break the markup
    // around it.
    return text.toHtmlEscaped();
}

QString linkLine(const QString &title, const QString &address)
{
    return QStringLiteral("<a href=\"") + htmlEscaped(address) + QStringLiteral("\">") + htmlEscaped(title)
        + QStringLiteral("</a><BR>");
}

QString shortcutAddress(const QString &urlFile)
{
    IniFile ini;
    ini.load(urlFile);
    // Takes the URL value of the InternetShortcut section, cut to its first 2047 characters.
    return ini.value(QStringLiteral("InternetShortcut"), QStringLiteral("URL")).left(2047);
}

QStringList GetIEFavourites(const QString &folder)
{
    QStringList lines;
    // Only the folder's links and subfolders are returned, without the page head, any heading or
    // any failure message.
    folderLines(readFavoritesFolder(folder).root, lines);
    return lines;
}

QStringList favouritesPage(const QList<SourceReading> &sources)
{
    QStringList lines;
    lines << QStringLiteral("<html>") << QStringLiteral("<head><Title>我的收藏夹</Title></head>")
          << QStringLiteral("<Body bgcolor=\"white\" style=\"color:#000000; font-size: 12px;\" "
                            "oncontextmenu=\"event.returnValue=false;\">");
    for (const SourceReading &source : sources)
        sourceLines(source, lines);
    lines << QStringLiteral("</BODY></HTML>");
    return lines;
}

QStringList favouritesPage(const QString &folder)
{
    return favouritesPage(QList<SourceReading>{readFavoritesFolder(folder)});
}

QByteArray pageFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += TextCodec::toGb18030(line) + "\r\n";
    return bytes;
}

QString queryValue(const QString &value)
{
    // Every character except unreserved ASCII is percent-encoded from its UTF-8 bytes, so an "&"
    // or "=" inside a value cannot start another query field.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString lookupAddress(const QString &site, const QString &password)
{
    // The password is trimmed of spaces and control characters before encoding, so whitespace
    // around it does not change the lookup.
    return lookupPageAddress(site) + queryValue(trimControls(password));
}

QString filingAddress(const QString &site, const QString &title, const QString &address,
                      const QString &password, const QDate &date)
{
    // Here the password is encoded as given, without trimming; the date is written as yyyy-MM-dd,
    // followed by the fixed sql value.
    return site + QStringLiteral("/Internet.asp?ss_Title=") + queryValue(title)
        + QStringLiteral("&ss_Addr=") + queryValue(address)
        + QStringLiteral("&ss_Class=") + queryValue(QStringLiteral("空"))
        + QStringLiteral("&ss_Check=") + queryValue(password)
        + QStringLiteral("&ss_Date=") + date.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral("&sql=2006-03-30");
}

} // namespace LzFav

namespace LzFav {

QString writePageFile(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    const QByteArray bytes = pageFileBytes(lines);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any old page in place; a short write also counts as failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString());
    // An empty string means success; the caller tests it with isEmpty.
    return QString();
}

} // namespace LzFav

/*
 * Parses INI bytes line by line into a flat list of entries, each tagged with the section in force
 * when it appeared, plus the section names in the order they came. load() reads the whole file and
 * hands it to parse(); both clear first, so a reused object never mixes two files and a failed
 * load leaves it empty. Lookups scan the entries from the start, which is why the first of two
 * equal keys wins.
 */
#include "platform/IniFile.h"

#include "platform/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Each line on its own: UTF-8 when it is valid UTF-8, else GB18030 (GBK's
// superset), so a file written partly by each kind of editor still reads right.
QString decodeLine(const QByteArray &bytes)
{
    // A new stateless decoder for every line, so a bad sequence in one line cannot colour how the
    // next is read.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return TextCodec::fromGb18030(bytes);
}

// The desktop's reader drops one pair of matching quotes around a value.
QString unquote(QString value)
{
    // For example "a b" in double quotes gives a b, and 'x' gives x; a lone quote, or a value
    // opened with one kind of quote and closed with the other, stays as it is.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

bool IniFile::load(const QString &path)
{
    m_entries.clear();
    m_sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parse(file.readAll());
    return true;
}

void IniFile::parse(const QByteArray &bytes)
{
    m_entries.clear();
    m_sections.clear();
    QString section;
    QByteArray data = bytes;
    // The byte order mark is looked for only at the very start of the data, not at the start of
    // each line.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Splitting on LF alone leaves the CR of a CRLF line at its end; trimmed() below drops it with
    // the other blanks.
    for (const QByteArray &raw : data.split('\n')) {
        const QString decoded = decodeLine(raw);
        QStringView line(decoded);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // A header without ']' takes the rest of the line: "[Main" gives Main; text after ']'
            // is ignored.
            section = (end < 0 ? line.mid(1) : line.mid(1, end - 1)).trimmed().toString();
            m_sections.append(section);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' (index -1) and lines that start with '=' (an empty key). Entries
        // before any header get an empty section name.
        if (eq <= 0)
            continue;
        m_entries.append({section, line.left(eq).trimmed().toString(), unquote(line.mid(eq + 1).trimmed().toString())});
    }
}

const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const
{
    for (const Entry &e : m_entries) {
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *e = find(section, key);
    return e ? e->value : defaultValue;
}

QList<QString> IniFile::sections() const
{
    return m_sections;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A read-only INI file: "[section]" lines, "key=value" lines, comments after
// ";" at the start of a line. Section and key names compare without regard to
// case, as the desktop's own profile functions do; a name that appears twice
// gives its first value. Blanks around names and values are dropped, and one
// pair of matching quotes around a value. Lines end in CRLF or LF; a UTF-8
// byte order mark is dropped; each line is UTF-8 when it is valid UTF-8 and
// GB18030 (GBK) otherwise.
class IniFile
{
public:
    IniFile() = default;
    // Reads path; a missing or unreadable file reads as empty (false).
    bool load(const QString &path);
    void parse(const QByteArray &bytes);

    bool contains(const QString &section, const QString &key) const;
    // The value of key in section with blanks around it removed, or
    // defaultValue when there is no such key.
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // The section names in the order they come (a name repeated is listed
    // each time).
    QList<QString> sections() const;

private:
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    const Entry *find(const QString &section, const QString &key) const;

    QList<Entry> m_entries;
    QList<QString> m_sections;
};

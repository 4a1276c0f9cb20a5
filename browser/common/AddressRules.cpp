/*
 * Implements the address-bar text rules as plain string functions. afterDoubleBar splits a text at
 * its first double bar, and addressBarAddress builds on it. pageTitle cleans titles for tabCaption
 * and addressItem, so any item built here splits back at the bar just before its address.
 */
#include "browser/common/AddressRules.h"

namespace AddressRules {

QString afterDoubleBar(const QString &text)
{
    const int bar = text.indexOf(DoubleBar);
    if (bar < 0)
        return text;
    return text.mid(bar + DoubleBar.size());
}

QString addressBarAddress(const QString &text)
{
    QString address = afterDoubleBar(text);
    address.remove(QLatin1Char('\''));
    return address;
}

static bool isBidiControl(char16_t c)
{
    // Matches the Arabic letter mark, the left-to-right and right-to-left marks, the embeddings
    // and overrides 202A–202E and the isolates 2066–2069.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

QString pageTitle(const QString &title)
{
    QString shown;
    shown.reserve(title.size());
    for (const QChar c : title) {
        if (isBidiControl(c.unicode()))
            continue;
        shown += c == DoubleBar.at(0) ? QChar(u'|') : c;
    }
    return shown;
}

QString tabCaption(const QString &pageTitleText)
{
    const QString title = pageTitle(pageTitleText);
    if (title.size() <= 8)
        return title;
    // A character outside the basic plane is never cut in half.
    const int keep = title.at(7).isHighSurrogate() ? 7 : 8;
    return title.left(keep) + QStringLiteral("...");
}

QString addressItem(int sy, const QString &title, const QString &url)
{
    const QString prefix = sy == 1 ? QStringLiteral("常用: ") : QString();
    return prefix + pageTitle(title) + DoubleBar + url;
}

QString defaultAddressText(const QString &serviceSite)
{
    return QStringLiteral("常用：岚舟_轻舟畅游网络") + DoubleBar + serviceSite;
}

} // namespace AddressRules

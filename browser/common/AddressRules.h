#pragma once

#include <QString>

// The rules that turn address-bar texts into addresses and titles into tab
// captions. Plain text in, text out.
namespace AddressRules {

// The double bar that separates an address item's title from its address.
inline const QString DoubleBar = QStringLiteral("\u2016");

// The longest address the engine opens (and the address bar takes).
constexpr int MaxAddressLength = 2 * 1024 * 1024;

// What follows the first double bar, whole; a text without a double bar,
// whole. (The address of a list entry is its whole address: a cut one would
// open another page than the one listed.)
QString afterDoubleBar(const QString &text);

// The address the go command opens for an address-bar text: the double-bar
// rule, then every apostrophe removed.
QString addressBarAddress(const QString &text);

// A page's title as the browser shows and stores it: without bidirectional
// controls (a page's title must not turn the address after it around), and
// with every double bar made a plain bar "|", so that the first double bar of
// an address item is always the one before the address.
QString pageTitle(const QString &title);

// A tab's caption: the page title when it has at most 8 characters, else its
// first 8 characters and "...".
QString tabCaption(const QString &title);

// One entry of the address bar's list: "常用: " for a frequently used page,
// the title (as pageTitle shows it), the double bar and the address.
QString addressItem(int sy, const QString &title, const QString &url);

// The address bar's default text, naming the service's home page.
QString defaultAddressText(const QString &serviceSite);

} // namespace AddressRules

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the browser makes of the arguments it is started with
// ("岚舟浏览器.exe [ADDRESS|FILE]…"): each becomes the address of an added tab,
// in order, after the first tab. Plain text in, addresses out.
namespace StartArguments {

// The most tabs one start opens: a mistyped wildcard in a folder of
// thousands of files must not open thousands of pages.
constexpr int MaxAddresses = 20;

struct Addresses
{
    // Absolute addresses, each fully encoded (no blank, no line break).
    QStringList addresses;
    // Arguments that are neither a file nor an address (an empty text, an
    // option the browser does not know, a text no address can be made of).
    int notAddresses = 0;
    // Addresses beyond MaxAddresses.
    int overLimit = 0;

    int notOpened() const { return notAddresses + overLimit; }
};

// The addresses of arguments. A path (relative to workingFolder, or
// absolute) for which isFile is true opens as a file address; any other
// text goes through the address bar's rule and then, like a typed address,
// gets the scheme it lacks ("example.com" opens http://example.com).
Addresses fromArguments(const QStringList &arguments, const QString &workingFolder,
                        const std::function<bool(const QString &path)> &isFile);

// Whether text, as a second start sends it, is an address to open: one of
// fromArguments' addresses, not anything else a program may send.
bool isAddress(const QString &text);

// The lines a second start sends the browser that runs on its profile:
// the addresses, then how many arguments were not opened.
QStringList requestLines(const Addresses &addresses);
// What a received request asks for. Lines that are no address (isAddress)
// and a count line that is not well-formed are ignored; addresses beyond
// MaxAddresses are not opened and count as such.
Addresses fromRequest(const QStringList &lines);

// What the status bar says of arguments that were not opened; empty when
// every argument opened.
QString notOpenedText(int notAddresses, int overLimit);

} // namespace StartArguments

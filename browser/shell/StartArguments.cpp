#include "browser/shell/StartArguments.h"

#include "browser/common/AddressRules.h"

#include <QDir>
#include <QUrl>

namespace StartArguments {

namespace {

// The line that tells how many arguments were not opened; an address never
// begins with "#".
const QString NotOpenedLine = QStringLiteral("#not-opened %1 %2");
// More than any command line can hold.
constexpr int MaxCount = 1000000;

// The address of a file on this computer, by its absolute path.
QString fileAddress(const QString &path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

// The address a typed text opens, or empty when it makes none.
QString typedAddress(const QString &argument)
{
    const QString text = AddressRules::addressBarAddress(argument).trimmed();
    if (text.isEmpty() || text.size() > AddressRules::MaxAddressLength)
        return QString();
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid() || url.scheme().isEmpty())
        return QString();
    const QString address = QString::fromLatin1(url.toEncoded());
    return address.size() <= AddressRules::MaxAddressLength ? address : QString();
}

} // namespace

Addresses fromArguments(const QStringList &arguments, const QString &workingFolder,
                        const std::function<bool(const QString &path)> &isFile)
{
    Addresses result;
    const QDir here(workingFolder);
    for (const QString &argument : arguments) {
        QString address;
        if (!argument.trimmed().isEmpty()) {
            const QString path = QDir::cleanPath(here.absoluteFilePath(argument));
            if (isFile && isFile(path))
                address = fileAddress(path);
            // An option meant for another program (a desktop may add one) is
            // no address; a file of such a name opens by its path ("./-x").
            else if (!argument.startsWith(QLatin1Char('-')))
                address = typedAddress(argument);
        }
        if (address.isEmpty())
            ++result.notAddresses;
        else if (result.addresses.size() >= MaxAddresses)
            ++result.overLimit;
        else
            result.addresses.append(address);
    }
    return result;
}

bool isAddress(const QString &text)
{
    if (text.isEmpty() || text.size() > AddressRules::MaxAddressLength)
        return false;
    for (const QChar c : text) {
        // fromArguments' addresses are encoded: printable ASCII only.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.isRelative();
}

QStringList requestLines(const Addresses &addresses)
{
    QStringList lines = addresses.addresses;
    if (addresses.notOpened() > 0)
        lines << NotOpenedLine.arg(addresses.notAddresses).arg(addresses.overLimit);
    return lines;
}

Addresses fromRequest(const QStringList &lines)
{
    Addresses result;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            const QStringList words = line.split(QLatin1Char(' '));
            bool counted = words.size() == 3 && words.at(0) == QLatin1String("#not-opened");
            int counts[2] = {0, 0};
            for (int i = 0; counted && i < 2; ++i) {
                counts[i] = words.at(i + 1).toInt(&counted);
                counted = counted && counts[i] >= 0 && counts[i] <= MaxCount
                          && words.at(i + 1) == QString::number(counts[i]);
            }
            if (counted) {
                result.notAddresses = counts[0];
                result.overLimit += counts[1];
            }
        } else if (isAddress(line)) {
            if (result.addresses.size() >= MaxAddresses)
                ++result.overLimit;
            else
                result.addresses.append(line);
        }
    }
    return result;
}

QString notOpenedText(int notAddresses, int overLimit)
{
    QStringList parts;
    if (notAddresses > 0)
        parts << QStringLiteral("%1 个参数既不是网址也不是文件，没有打开").arg(notAddresses);
    if (overLimit > 0)
        parts << QStringLiteral("一次最多打开 %1 个网页，另有 %2 个没有打开").arg(MaxAddresses).arg(overLimit);
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("命令行：") + parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

} // namespace StartArguments

/*
 * Writes and reads the file of kept tabs, a JSON object holding a format name, a version and a
 * list of address/caption pairs. format skips tabs it cannot keep, while parse refuses the whole
 * content on the first bad entry. TTabKeeper reads the last run's file when it is built, rewrites
 * the file through a single-shot timer after changes, and removes it in programEnding. m_written
 * mirrors the file's content, so writes that would change nothing are skipped.
 */
#include "browser/shell/KeptTabs.h"

#include "browser/shell/StartArguments.h"
#include "platform/DurableFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace KeptTabs {

namespace {

// parse refuses any file whose format name or version differs from these.
const QString FormatName = QStringLiteral("lzie-kept-tabs");
constexpr int Version = 1;

} // namespace

QByteArray format(const QList<TTabAddress> &tabs, int *kept)
{
    QJsonArray list;
    for (const TTabAddress &tab : tabs) {
        // The limit counts kept entries, so skipped tabs do not use up places.
        if (list.size() == MaxTabs)
            break;
        // Encoded addresses are pure ASCII, so Latin-1 reads them exactly. An empty or invalid URL
        // gives an empty address, which is skipped.
        const QString address = QString::fromLatin1(QUrl(tab.address).toEncoded());
        if (address.isEmpty() || address.size() > MaxAddressLength || !StartArguments::isAddress(address))
            continue;
        list.append(QJsonObject{{QStringLiteral("address"), address},
                                {QStringLiteral("caption"), tab.caption.left(MaxCaptionLength)}});
    }
    const QJsonObject file{{QStringLiteral("format"), FormatName},
                           {QStringLiteral("version"), Version},
                           {QStringLiteral("tabs"), list}};
    if (kept)
        *kept = int(list.size());
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

bool parse(const QByteArray &content, QList<TTabAddress> *tabs, QString *why)
{
    // Cleared first, and again by refuse, so every failure leaves *tabs empty.
    tabs->clear();
    const auto refuse = [tabs, why](const QString &reason) {
        tabs->clear();
        *why = reason;
        return false;
    };
    // Checked before parsing; the keeper reads MaxFileBytes + 1 bytes, so a file that is too large
    // shows up here.
    if (content.size() > MaxFileBytes)
        return refuse(QStringLiteral("larger than %1 bytes").arg(MaxFileBytes));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset));
    const QJsonObject file = document.object();
    if (!document.isObject() || file.value(QStringLiteral("format")).toString() != FormatName)
        return refuse(QStringLiteral("not a list of kept tabs"));
    const QJsonValue version = file.value(QStringLiteral("version"));
    // JSON numbers are doubles, so 1 or 1.0 passes, while "1" as a string is refused.
    if (!version.isDouble() || version.toDouble() != Version)
        return refuse(QStringLiteral("version %1 is not known").arg(version.toVariant().toString()));
    const QJsonValue list = file.value(QStringLiteral("tabs"));
    if (!list.isArray())
        return refuse(QStringLiteral("no list of tabs"));
    const QJsonArray entries = list.toArray();
    // Too many tabs refuses the file rather than cutting the list, since format never writes more.
    if (entries.size() > MaxTabs)
        return refuse(QStringLiteral("more than %1 tabs").arg(MaxTabs));
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        const QJsonValue address = entry.value(QStringLiteral("address"));
        const QJsonValue caption = entry.value(QStringLiteral("caption"));
        // toObject gives an empty object for a non-object, so the entry's own type is checked as
        // well. Tabs are numbered from 1 in the reason.
        if (!entries.at(i).isObject() || !address.isString() || !caption.isString())
            return refuse(QStringLiteral("tab %1 is not an address and a caption").arg(i + 1));
        const QString text = address.toString();
        if (text.size() > MaxAddressLength || !StartArguments::isAddress(text))
            return refuse(QStringLiteral("tab %1 has no usable address").arg(i + 1));
        if (caption.toString().size() > MaxCaptionLength)
            return refuse(QStringLiteral("tab %1 has too long a caption").arg(i + 1));
        tabs->append({text, caption.toString()});
    }
    return true;
}

} // namespace KeptTabs

TTabKeeper::TTabKeeper(const QString &path, std::function<QList<TTabAddress>()> openTabs, QObject *parent)
    : QObject(parent), m_path(path), m_openTabs(std::move(openTabs))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(WriteIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TTabKeeper::write);

    QFile file(m_path);
    if (!file.exists())
        return;
    QString why;
    // Both a file that cannot be opened and one parse refuses are logged and ignored, leaving
    // m_lastRun empty and nothing offered.
    if (!file.open(QIODevice::ReadOnly))
        why = file.errorString();
    else if (!KeptTabs::parse(file.read(KeptTabs::MaxFileBytes + 1), &m_lastRun, &why))
        m_lastRun.clear();
    if (!why.isEmpty()) {
        qWarning("the kept tabs in %s are ignored: %s", qPrintable(m_path), qPrintable(why));
        return;
    }
    m_offerStands = !m_lastRun.isEmpty();
    // Taken as what the file holds, so a first write of the same tabs in the same form is skipped.
    m_written = KeptTabs::format(m_lastRun);
}

TTabKeeper::~TTabKeeper() = default;

// Acts only once. The next write leaves the last run's tabs out of the file.
void TTabKeeper::offerAnswered()
{
    if (!m_offerStands)
        return;
    m_offerStands = false;
    m_lastRun.clear();
    tabsChanged();
}

void TTabKeeper::tabsChanged()
{
    // A running timer is not restarted, so a burst of changes gives a single write WriteIntervalMs
    // after the first one.
    if (!m_ended && !m_timer.isActive())
        m_timer.start();
}

void TTabKeeper::programEnding()
{
    // m_ended set before the removal keeps a pending or later write from bringing the file back.
    m_ended = true;
    m_timer.stop();
    const DurableFile::Outcome removed = DurableFile::remove(m_path);
    if (!removed)
        qWarning("the kept tabs stay: %s", qPrintable(removed.errorString()));
}

void TTabKeeper::write()
{
    if (m_ended)
        return;
    // The last run's tabs come first while their offer stands, so they survive a second crash.
    QList<TTabAddress> tabs = m_offerStands ? m_lastRun : QList<TTabAddress>();
    if (m_openTabs)
        tabs += m_openTabs();
    int kept = 0;
    const QByteArray content = KeptTabs::format(tabs, &kept);
    // No tab worth keeping: no file, so that nothing is offered.
    const QByteArray wanted = kept == 0 ? QByteArray() : content;
    // A failed write leaves m_written unchanged, so the next change tries again.
    if (wanted == m_written)
        return;
    const DurableFile::Outcome outcome =
        wanted.isEmpty() ? DurableFile::remove(m_path) : DurableFile::write(m_path, wanted, 0600);
    if (outcome.ok()) {
        m_written = wanted;
        m_failureTold = false;
    } else if (!m_failureTold) {
        // Told once per run of failures; the next change tries again.
        m_failureTold = true;
        qWarning("the open tabs cannot be kept: %s", qPrintable(outcome.errorString()));
    }
}

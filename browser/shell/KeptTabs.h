#pragma once

#include "browser/shell/DownloadIEInterface.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The open added tabs, kept in a file of the profile folder while the
// browser runs, so that a crash, a kill or a power cut does not lose them.
// A normal end removes the file; a file found at start means the last run
// did not end normally, and its tabs are offered back.
namespace KeptTabs {

// The most tabs kept, and the longest address kept: a longer one (a
// picture inside its own data: address) is not kept.
constexpr int MaxTabs = 500;
constexpr int MaxAddressLength = 8 * 1024;
constexpr int MaxCaptionLength = 256;
// A larger file is none of ours.
constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;

// The file's content for tabs in their order. Tabs without an address, with
// too long an address and beyond MaxTabs are left out; addresses are written
// fully encoded, captions cut to MaxCaptionLength. *kept: how many tabs the
// content holds.
QByteArray format(const QList<TTabAddress> &tabs, int *kept = nullptr);

// The tabs of a file's content, in their order. False, with the reason in
// English in *why, for content that is damaged or not a list of kept tabs;
// *tabs is then empty.
bool parse(const QByteArray &content, QList<TTabAddress> *tabs, QString *why);

} // namespace KeptTabs

// Keeps the open added tabs in a file while the program runs.
class TTabKeeper : public QObject
{
    Q_OBJECT
public:
    // A change is written at most this often, and no later than this after it.
    static constexpr int WriteIntervalMs = 1000;

    // path: the file. openTabs: the open added tabs now, in strip order.
    // The file the last run left is read here (a damaged or foreign one is
    // ignored with a line in the log).
    TTabKeeper(const QString &path, std::function<QList<TTabAddress>()> openTabs, QObject *parent = nullptr);
    ~TTabKeeper() override;

    QString path() const { return m_path; }
    // The tabs the last run left open; empty when it ended normally.
    QList<TTabAddress> lastRun() const { return m_lastRun; }
    // The user answered the offer of lastRun (took the tabs, which are open
    // now, or declined them). Until then the file keeps them ahead of the
    // open tabs, so a second crash does not lose them.
    void offerAnswered();

    // The open tabs changed.
    void tabsChanged();
    // The program ends normally: the file goes, and nothing is written again.
    void programEnding();

private:
    void write();

    QString m_path;
    std::function<QList<TTabAddress>()> m_openTabs;
    QList<TTabAddress> m_lastRun;
    bool m_offerStands = false;
    bool m_ended = false;
    bool m_failureTold = false;
    // What the file holds now (empty: no file).
    QByteArray m_written;
    QTimer m_timer;
};

#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class TMainHost;
class TStoreNotices;

// How a visit goes into the address records.
namespace VisitRecords {

// The address a visit to address is recorded and offered under. The
// favourites service's lookup page carries the user's password in its query
// (and, when the password holds "&" or "#", in further keys and the
// fragment); it is recorded as the bare lookup page with an empty password,
// which is what opening it with no password would show. Every other address
// is kept as it is.
QString recordedAddress(const QString &address, const QString &serviceSite);

} // namespace VisitRecords

// What the visit recorder reads of the window's tabs.
class TVisitedTabs
{
public:
    virtual ~TVisitedTabs() = default;
    // The caption and page address of the current tab; false on the first
    // tab, or when the current tab has no page.
    virtual bool currentVisit(QString *caption, QString *address) const = 0;
    // Leaves the current tab's address item where the next opener of a tab
    // finds it (the tab manager's PendingUrl).
    virtual void leaveItem(const QString &item) = 0;
};

// The visit recorder: when the user clicks the tab strip, the page of the
// current added tab goes into the address records under its caption, once per
// caption, and its address item into the address box (appended to the list
// when it is new). The favourites lookup page goes without its password.
class TVisitRecorder
{
public:
    // addressBox: the address bar; notices: where a store that cannot take
    // the visit is told (once).
    TVisitRecorder(TMainHost &host, TVisitedTabs &tabs, QComboBox *addressBox, TStoreNotices *notices);

    void recordCurrentTab();

private:
    TMainHost &m_host;
    TVisitedTabs &m_tabs;
    QComboBox *m_addressBox;
    TStoreNotices *m_notices;
};

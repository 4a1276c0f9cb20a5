/*
 * Turns a visited address into the form it is recorded under, and records the current tab's visit:
 * the address item goes to the tabs, the address box and, for a title not yet stored, the store.
 * Store failures are passed to the notices instead of reaching the caller.
 */
#include "browser/records/VisitRecords.h"

#include "browser/common/AddressRules.h"
#include "browser/common/ServiceSite.h"
#include "browser/records/StoreNotices.h"
#include "browser/shell/MainHost.h"
#include "store/Dmsystem.h"

#include <QComboBox>
#include <QUrl>

namespace VisitRecords {

QString recordedAddress(const QString &address, const QString &serviceSite)
{
    const QString bareLookup = lookupPageAddress(serviceSite);
    // Either address being invalid keeps the visit unchanged.
    const QUrl visited(address);
    const QUrl lookup(bareLookup);
    if (!visited.isValid() || !lookup.isValid())
        return address;
    // The default port of the lookup page's scheme serves both sides, so a visit naming port 80
    // explicitly matches a lookup page with no port.
    const int defaultPort = lookup.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    // The server may take the path without regard to case, as ".asp" pages
    // are: every spelling of it loses its password.
    const bool lookupPage = visited.scheme().compare(lookup.scheme(), Qt::CaseInsensitive) == 0
            && visited.host().compare(lookup.host(), Qt::CaseInsensitive) == 0
            && visited.port(defaultPort) == lookup.port(defaultPort)
            && visited.path(QUrl::FullyDecoded).compare(lookup.path(QUrl::FullyDecoded), Qt::CaseInsensitive) == 0;
    // A match returns the bare lookup page, dropping the query and fragment of the visit.
    return lookupPage ? bareLookup : address;
}

} // namespace VisitRecords

TVisitRecorder::TVisitRecorder(TMainHost &host, TVisitedTabs &tabs, QComboBox *addressBox, TStoreNotices *notices)
    : m_host(host), m_tabs(tabs), m_addressBox(addressBox), m_notices(notices)
{
}

void TVisitRecorder::recordCurrentTab()
{
    QString title;
    QString visited;
    if (!m_tabs.currentVisit(&title, &visited))
        return;
    const QString address = VisitRecords::recordedAddress(visited, m_host.serviceSite());
    const QString item = title + AddressRules::DoubleBar + address;
    m_tabs.leaveItem(item);
    TDm *store = m_host.store();
    if (!store)
        return;
    try {
        // Only a title not yet stored appends the item and inserts a record; a known title only
        // shows the item in the edit field.
        if (!store->findByTitle(title)) {
            m_addressBox->setEditText(item);
            m_addressBox->addItem(item);
            store->insertVisit(title, address);
        } else {
            m_addressBox->setEditText(item);
        }
    } catch (const std::exception &e) {
        // Notices are optional; without them a failure is dropped silently.
        if (m_notices)
            m_notices->visitNotRecorded(e);
    }
}

#include "browser/records/VisitRecords.h"

#include "browser/favourites/FavouritesPages.h"

#include <QUrl>

namespace VisitRecords {

QString recordedAddress(const QString &address, const QString &serviceSite)
{
    const QString bareLookup = LzFav::lookupAddress(serviceSite, QString());
    const QUrl visited(address);
    const QUrl lookup(bareLookup);
    if (!visited.isValid() || !lookup.isValid())
        return address;
    const int defaultPort = lookup.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    // The server may take the path without regard to case, as ".asp" pages
    // are: every spelling of it loses its password.
    const bool lookupPage = visited.scheme().compare(lookup.scheme(), Qt::CaseInsensitive) == 0
            && visited.host().compare(lookup.host(), Qt::CaseInsensitive) == 0
            && visited.port(defaultPort) == lookup.port(defaultPort)
            && visited.path(QUrl::FullyDecoded).compare(lookup.path(QUrl::FullyDecoded), Qt::CaseInsensitive) == 0;
    return lookupPage ? bareLookup : address;
}

} // namespace VisitRecords

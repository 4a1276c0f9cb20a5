#pragma once

#include <QString>
#include <QStringList>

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

/*
 * Files favourite links with the service, one at a time. start drops repeated links and sends the
 * first one. Each request arms a single-shot pause, and when the pause ends the next link is sent
 * or the run finishes. Replies only lower the pending count and raise the failed count; they never
 * drive the sequence. A run number captured in each reply callback makes answers from an earlier
 * or finished run ignored.
 */
#include "browser/favourites/FavouritesImport.h"

#include "browser/favourites/FavouritesPages.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QUrl>

NetworkFilingSender::NetworkFilingSender()
    : m_network(std::make_unique<QNetworkAccessManager>())
{
}

NetworkFilingSender::~NetworkFilingSender() = default;

void NetworkFilingSender::send(const QString &address, std::function<void(bool ok)> done)
{
    // In strict mode an address with invalid characters is not corrected but gives an invalid URL.
    QNetworkRequest request(QUrl(address, QUrl::StrictMode));
    // A request that moves no data for 30 seconds is aborted, so it ends with an error and counts
    // as failed.
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    // The reply is the connection's context, so the handler lives with the reply; done runs after
    // deleteLater is queued, while the reply is still usable.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        done(ok);
    });
}

FavouritesImport::FavouritesImport(std::unique_ptr<FilingSender> sender, QObject *parent)
    : QObject(parent), m_sender(std::move(sender))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(1000);
    connect(&m_pause, &QTimer::timeout, this, &FavouritesImport::pauseOver);
}

// The sender goes first: no reply may call back into a half-destroyed import.
FavouritesImport::~FavouritesImport()
{
    m_sender.reset();
}

void FavouritesImport::start(const QList<FavouriteLink> &links, const QString &site, const QString &password,
                             const QDate &date)
{
    if (m_running)
        return;
    // The same title and address are filed once, however many sources hold them.
    m_links.clear();
    QSet<QPair<QString, QString>> seen;
    for (const FavouriteLink &link : links) {
        if (!seen.contains({link.text, link.href})) {
            seen.insert({link.text, link.href});
            m_links.append(link);
        }
    }
    m_site = site;
    m_password = password;
    m_date = date;
    m_next = 0;
    m_pending = 0;
    m_failed = 0;
    // Raising the run number here makes any callback still outstanding from an earlier run stale.
    ++m_run;
    m_running = true;
    if (m_links.isEmpty())
        finish();
    else
        sendNext();
}

void FavouritesImport::sendNext()
{
    // Requires m_next below the link count; start and pauseOver both check this before calling.
    const FavouriteLink &link = m_links.at(m_next++);
    ++m_pending;
    const int run = m_run;
    // Through the QPointer, a reply arriving after this import is destroyed sees a null self and
    // returns.
    QPointer<FavouritesImport> self(this);
    m_sender->send(LzFav::filingAddress(m_site, link.text, link.href, m_password, m_date), [self, run](bool ok) {
        if (!self || self->m_run != run)
            return;
        --self->m_pending;
        if (!ok)
            ++self->m_failed;
    });
    // The pause starts whatever the reply does, so requests go out once per interval even when the
    // service is slow.
    m_pause.start();
}

void FavouritesImport::pauseOver()
{
    emit advanced();
    if (m_next < m_links.size()) {
        sendNext();
        return;
    }
    finish();
}

// The replies still missing count as failed; a new run makes their late
// answers stale.
void FavouritesImport::finish()
{
    // Example: 5 links, with 1 refused and 1 still unanswered when the last pause ends, gives
    // failed = 2.
    const int failed = m_failed + m_pending;
    m_pending = 0;
    ++m_run;
    m_running = false;
    emit finished(failed);
}

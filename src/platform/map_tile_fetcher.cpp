/*
 * Brings each requested tile from disk or network and reports the outcome by signal. A key enters
 * the pending set in request(), stays there through the disk read and a possible download, and
 * leaves it on success, failure or abort. Results come back on this object's thread, so the sets
 * need no lock. Aborting takes a reply out of the table first, and finishReply() ignores a reply
 * the table no longer holds.
 */
#include "platform/map_tile_fetcher.h"

#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace zavoriz {

namespace {

// Equal to the cache's own limit, so a tile accepted here is not turned away by store() for its
// size.
constexpr qint64 maxTileBytes = 2 * 1024 * 1024;
constexpr int tileTransferTimeoutMs = 20000;

Logger tileFetchLogger() { return getLogger(QStringLiteral("map_tiles")); }

} // namespace

MapTileFetcher::MapTileFetcher(MapTileSettings settings, std::shared_ptr<MapTileCache> cache, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_cache(std::move(cache)),
      m_network(new QNetworkAccessManager(this))
{
    m_network->setTransferTimeout(tileTransferTimeoutMs);
}

// The network manager is a child object, deleted only after the members are gone; aborting here
// ends the replies while the tables still exist.
MapTileFetcher::~MapTileFetcher() { abortAll(); }

bool MapTileFetcher::looksLikeImage(const QByteArray &bytes)
{
    // A WebP file has "RIFF", four bytes of length, then "WEBP", hence the look at offset 8.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xFF\xD8\xFF")
        || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
}

void MapTileFetcher::request(const TileKey &key)
{
    if (m_pending.contains(key) || m_failed.contains(key) || m_cache->fromMemory(key))
        return;
    m_pending.insert(key);
    // abortAll() raises the number, so a disk answer from before it is dropped even if the same
    // key is pending again.
    const quint64 generation = m_generation;
    whenDone(m_cache->fromDisk(key), this, [this, key, generation](const std::optional<QByteArray> &bytes) {
        if (generation != m_generation || !m_pending.contains(key))
            return;
        // A stored file that is no image falls through to the network, and the good download then
        // overwrites it.
        if (bytes && looksLikeImage(*bytes)) {
            m_pending.remove(key);
            m_cache->remember(key, *bytes);
            emit tileLoaded(key, *bytes);
            return;
        }
        fetchFromNetwork(key);
    });
}

void MapTileFetcher::fetchFromNetwork(const TileKey &key)
{
    QNetworkRequest request{QUrl(tileUrl(m_settings.urlTemplate, key))};
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.userAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    ++m_networkRequests;
    m_replies.insert(key, reply);
    // Stops an oversized body while it is still arriving. The property lets finishReply() tell
    // this abort, which counts as a failure, from one made because the tile left the view.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxTileBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { finishReply(reply, key); });
}

void MapTileFetcher::finishReply(QNetworkReply *reply, const TileKey &key)
{
    reply->deleteLater();
    if (m_replies.value(key) != reply)
        return; // aborted and asked for again meanwhile
    m_replies.remove(key);
    m_pending.remove(key);
    if (reply->error() == QNetworkReply::OperationCanceledError && !reply->property("tooLarge").toBool()) {
        // Aborted because it left the view: asked for again when it comes back.
        return;
    }
    // Without an HTTP status this is 0, so such a reply fails too; a 204 also fails although Qt
    // reports no error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        tileFetchLogger().debug(QStringLiteral("Map tile %1/%2/%3 not loaded (status %4); it stays blank")
                                    .arg(key.z).arg(key.x).arg(key.y).arg(status),
                                reply->errorString());
        fail(key);
        return;
    }
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > maxTileBytes || !looksLikeImage(bytes)) {
        tileFetchLogger().debug(QStringLiteral("Map tile %1/%2/%3 is not an image; it stays blank")
                                    .arg(key.z).arg(key.x).arg(key.y));
        fail(key);
        return;
    }
    // The memory copy is in place before the signal, so a slot can already read the tile with
    // cached(); the disk write may still be running.
    logFailures(m_cache->store(key, bytes), QStringLiteral("Keeping a map tile"));
    emit tileLoaded(key, bytes);
}

void MapTileFetcher::fail(const TileKey &key)
{
    // Recorded before the signal, so a slot that calls request() for this key again starts
    // nothing.
    m_failed.insert(key);
    emit tileFailed(key);
}

void MapTileFetcher::retainOnly(const QSet<TileKey> &keep)
{
    // A copy of the keys, because the loop removes from m_pending.
    const QList<TileKey> loading = m_pending.values();
    for (const TileKey &key : loading) {
        if (keep.contains(key))
            continue;
        m_pending.remove(key);
        if (QNetworkReply *reply = m_replies.take(key))
            reply->abort(); // finished() arrives with OperationCanceledError; nothing is kept
    }
}

void MapTileFetcher::abortAll()
{
    ++m_generation;
    m_pending.clear();
    // abort() can emit finished() at once and run finishReply(), so the table is emptied first and
    // the loop walks a copy.
    const auto replies = m_replies;
    m_replies.clear();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

} // namespace zavoriz

#include "moc_map_tile_fetcher.cpp"

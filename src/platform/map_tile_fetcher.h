#pragma once

#include "platform/map_tile_cache.h"
#include "platform/map_tiles.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace zavoriz {

// Loads the tiles of one map view: from the cache's memory, then its disk, then the tile server
// over a network manager of its own (tile traffic stays out of the app's request log). Every
// request carries the configured User-Agent. A tile that fails (network error, a status other
// than 200, a body that is no PNG, JPEG or WebP image) is reported once and not asked for again,
// so it stays blank; good tiles are kept in the cache. Requests for tiles that have left the
// view are aborted (retainOnly), and all of them when the view goes (abortAll). UI thread; owned
// by its map view.
class MapTileFetcher final : public QObject {
    Q_OBJECT
public:
    MapTileFetcher(MapTileSettings settings, std::shared_ptr<MapTileCache> cache, QObject *parent = nullptr);
    ~MapTileFetcher() override;

    const MapTileSettings &settings() const { return m_settings; }
    MapTileCache &cache() const { return *m_cache; }
    // The bytes when the tile is in memory; otherwise none (ask with request()).
    std::optional<QByteArray> cached(const TileKey &key) const { return m_cache->fromMemory(key); }
    bool isPending(const TileKey &key) const { return m_pending.contains(key); }
    bool hasFailed(const TileKey &key) const { return m_failed.contains(key); }
    int pendingCount() const { return int(m_pending.size()); }
    int networkRequestCount() const { return m_networkRequests; }

    // Starts loading a tile unless it is in memory, already loading or failed before.
    void request(const TileKey &key);
    // Aborts the loads of every tile not in `keep`.
    void retainOnly(const QSet<TileKey> &keep);
    void abortAll();
    // Forgets the failures, so that those tiles are asked for again.
    void clearFailures() { m_failed.clear(); }

    // Whether the bytes start like a PNG, JPEG or WebP image.
    static bool looksLikeImage(const QByteArray &bytes);

signals:
    void tileLoaded(const zavoriz::TileKey &key, const QByteArray &bytes);
    void tileFailed(const zavoriz::TileKey &key);

private:
    void fetchFromNetwork(const TileKey &key);
    void finishReply(QNetworkReply *reply, const TileKey &key);
    void fail(const TileKey &key);

    MapTileSettings m_settings;
    std::shared_ptr<MapTileCache> m_cache;
    QNetworkAccessManager *m_network = nullptr;
    QSet<TileKey> m_pending;                  // disk or network load under way
    QHash<TileKey, QNetworkReply *> m_replies; // the network part of m_pending
    QSet<TileKey> m_failed;
    quint64 m_generation = 0;                 // disk answers of an aborted generation are dropped
    int m_networkRequests = 0;
};

} // namespace zavoriz

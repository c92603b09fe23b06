/*
 * Keeps tile bytes in two layers that callers combine themselves: a memory cache answered at once,
 * and PNG-named files reached through futures. A disk read does not fill the memory layer; the
 * caller passes the result to remember(). Storing fills memory before it returns, while the file
 * is written later on the thread pool.
 */
#include "platform/map_tile_cache.h"

#include "utils/atomic_file.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace zavoriz {

namespace {

// A tile larger than this is not a map tile; it is neither kept nor read back.
constexpr qint64 maxCachedTileBytes = 2 * 1024 * 1024;

} // namespace

QString MapTileCache::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map_tiles");
}

MapTileCache::MapTileCache(QString directory, int memoryTiles) : m_directory(std::move(directory))
{
    // Tiles are inserted with the default cost of 1, so the maximum cost is a number of tiles;
    // zero or a negative count becomes 1.
    m_memory.setMaxCost(std::max(1, memoryTiles));
}

QString MapTileCache::pathOf(const TileKey &key) const
{
    return QStringLiteral("%1/%2/%3/%4/%5.png")
        .arg(m_directory, tileStylePath(key.style))
        .arg(key.z)
        .arg(key.x)
        .arg(key.y);
}

std::optional<QByteArray> MapTileCache::fromMemory(const TileKey &key) const
{
    if (const QByteArray *bytes = m_memory.object(key))
        return *bytes;
    return std::nullopt;
}

QFuture<std::optional<QByteArray>> MapTileCache::fromDisk(const TileKey &key) const
{
    // The path is worked out before the task starts, so the task uses nothing of this object and
    // may outlive it.
    return QtConcurrent::run([path = pathOf(key)]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.exists() || file.size() > maxCachedTileBytes || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray bytes = file.readAll();
        // An empty file and a failed read both end here and count as not stored.
        if (bytes.isEmpty())
            return std::nullopt;
        return bytes;
    });
}

QFuture<QString> MapTileCache::store(const TileKey &key, const QByteArray &bytes)
{
    remember(key, bytes);
    if (bytes.size() > maxCachedTileBytes)
        return QtFuture::makeReadyFuture(QStringLiteral("tile too large to keep"));
    return QtConcurrent::run([path = pathOf(key), bytes]() {
        const QString error = writeFileAtomically(path, bytes);
        if (!error.isEmpty())
            getLogger(QStringLiteral("map_tiles")).warning(QStringLiteral("Could not keep a map tile on disk; it will be fetched again"), error);
        return error;
    });
}

void MapTileCache::remember(const TileKey &key, const QByteArray &bytes)
{
    if (bytes.size() <= maxCachedTileBytes)
        m_memory.insert(key, new QByteArray(bytes));
}

} // namespace zavoriz

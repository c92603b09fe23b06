#pragma once

#include "platform/map_tiles.h"

#include <QByteArray>
#include <QCache>
#include <QFuture>
#include <QString>

#include <optional>

namespace zavoriz {

// The tiles already fetched: the newest ones in memory, every one on disk under
//   <directory>/<style path>/<z>/<x>/<y>.png
// (written atomically, so a reader never sees half a tile). The memory part is for the thread
// that owns the cache (the UI thread); the disk reads and writes run on the thread pool and work
// on copies. The folder names come from numbers and the fixed style words only.
class MapTileCache {
public:
    // The default folder: "map_tiles" in the platform's cache folder.
    static QString defaultDirectory();

    explicit MapTileCache(QString directory = defaultDirectory(), int memoryTiles = 512);

    const QString &directory() const { return m_directory; }
    QString pathOf(const TileKey &key) const;

    std::optional<QByteArray> fromMemory(const TileKey &key) const;
    // The tile's bytes from disk (none when it is not stored or cannot be read); kept in memory
    // when the caller hands them to remember().
    QFuture<std::optional<QByteArray>> fromDisk(const TileKey &key) const;
    // Keeps the tile in memory and writes it to disk (the future ends with the write; an empty
    // text on success, else what failed).
    QFuture<QString> store(const TileKey &key, const QByteArray &bytes);
    void remember(const TileKey &key, const QByteArray &bytes);

private:
    QString m_directory;
    mutable QCache<TileKey, QByteArray> m_memory;
};

} // namespace zavoriz

#pragma once

#include "common_components/graph/tags/tag_display_mode.h"

#include <QPointF>
#include <QSizeF>

#include <map>
#include <vector>

namespace zavoriz {

// Pixel positions of plotted points by their local day (midnight, ms since the epoch).
using TagPointPositions = std::map<qint64, QPointF>;

// Places the tag markers of a graph by display mode: grouped by the local day of their start,
// under the x axis, above the points, in a side panel or next to the points, with an overflow
// indicator for days with more tags than the configuration allows. Pure; any thread.
class TagPositioning final {
public:
    static std::vector<TagPosition> calculateTagPositions(QSizeF size, const TagDisplayConfiguration &config,
                                                          const TagPointPositions &points,
                                                          const std::vector<TagDisplayData> &tags);
    // The width a chip needs: the marker size without labels; with labels 8 per character of
    // the shown name plus 16, at least 40.
    static double estimateTagWidth(const TagDisplayData &tag, const TagDisplayConfiguration &config);
    // How far the rows of chips under the x axis reach below their base line: one row per tag
    // of the fullest day up to the limit, one more for an overflow indicator.
    static double underXAxisDepth(const TagDisplayConfiguration &config, const std::vector<TagDisplayData> &tags);
    // "+N more" count of an overflow indicator: the day's tags beyond the limit, 0 to 99.
    static int overflowCount(const std::vector<TagDisplayData> &tags, const QDate &day,
                             const TagDisplayConfiguration &config);
};

// Tag extraction from chart rows (each row object once).
// The value of a tag field found under its key, its snake-case key, or a key ending in
// ".tag.<last part>"; none when absent.
std::optional<Value> findTagField(const Value &row, const QString &key);
// The row with its tag entries under the normalised keys ("tag.abstractTagId", "tag.color", ...).
Value normalizeTagData(const Value &row);
// One tag per abstract tag id, from its first row; rows whose tag cannot be read are skipped.
std::vector<TagDisplayData> extractTagData(const ValueList &rows, const QDateTime &now = QDateTime::currentDateTime());
// Abstract tag id to colour, over rows with both an id and a colour that parses.
std::vector<std::pair<QString, QColor>> getUniqueTags(const ValueList &rows);

}  // namespace zavoriz

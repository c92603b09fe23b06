#pragma once

#include "core/graph_configuration.h"
#include "core/value.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One tag as a graph shows it, taken from the tag entries of its chart rows.
struct TagDisplayData {
    QString tagId;                      // the abstract tag id, "" when absent
    std::optional<QString> customName;
    std::optional<QString> comment;
    QString color = QStringLiteral("0xFF000000");
    QDateTime startTime;
    QDateTime endTime;
    QString tagTypeCode;

    // The custom name when set, else the type code.
    QString shownName() const { return customName && !customName->isEmpty() ? *customName : tagTypeCode; }
    // From a map in the normalised tag form ("tag.abstractTagId", "tag.color", ...); times
    // missing read as `now`. Throws std::runtime_error for a field of the wrong type.
    static TagDisplayData fromMap(const Value &map, const QDateTime &now = QDateTime::currentDateTime());
    bool operator==(const TagDisplayData &) const = default;
};

// Where one marker goes: its top-left corner in the graph's drawing area. An overflow
// indicator has the tag id "overflow_<day>".
struct TagPosition {
    double x = 0;
    double y = 0;
    QString tagId;
    QDateTime day;
    bool isOverflow() const { return tagId.startsWith(QLatin1String("overflow_")); }
    bool operator==(const TagPosition &) const = default;
};

// Marker, dot and label font sizes of each TagDisplaySize.
double tagMarkerSize(TagDisplaySize size);
double tagDotSize(TagDisplaySize size);
int tagFontSize(TagDisplaySize size);

// "0x" and "#" removed, six digits made opaque, read as ARGB; grey (0xFF9E9E9E) when it does not
// parse.
QColor parseTagColor(const QString &text);
// "0x" removed, read as a 32-bit ARGB number; none when it does not parse.
std::optional<QColor> parseTagColorStrict(const QString &text);

}  // namespace zavoriz

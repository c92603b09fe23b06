/*
 * Turns chart rows into tags and works out where their markers go for each display mode.
 * extractTagData finds the id in each row, drops repeats, brings the keys to one form with
 * normalizeTagData and lets TagDisplayData::fromMap read the fields. calculateTagPositions then
 * groups those tags by local day and looks up the data point of that day, so the point map must be
 * keyed by the same local-midnight milliseconds that dayKey gives. underXAxisDepth uses the same
 * row height and tag limit as the under-axis layout and must change along with it. getUniqueTags
 * takes a separate path and reads only ids and colours from the rows.
 */
#include "common_components/graph/tags/tag_positioning.h"

#include "common_components/graph/graph_rows.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace zavoriz {

double tagMarkerSize(TagDisplaySize size)
{
    switch (size) {
    case TagDisplaySize::Small: return 18;
    case TagDisplaySize::Medium: return 24;
    case TagDisplaySize::Large: return 30;
    }
    // Reached for a value without a case above; the fallback equals the Medium size, as it does in
    // the two functions below.
    return 24;
}

double tagDotSize(TagDisplaySize size)
{
    switch (size) {
    case TagDisplaySize::Small: return 12;
    case TagDisplaySize::Medium: return 14;
    case TagDisplaySize::Large: return 16;
    }
    return 14;
}

int tagFontSize(TagDisplaySize size)
{
    switch (size) {
    case TagDisplaySize::Small: return 10;
    case TagDisplaySize::Medium: return 12;
    case TagDisplaySize::Large: return 14;
    }
    return 12;
}

// Adds no alpha, unlike parseTagColor: "0x80FF0000" is half-transparent red, while six digits
// alone read as alpha 0. A '#' makes the parse fail.
std::optional<QColor> parseTagColorStrict(const QString &text)
{
    QString hex = text;
    hex.remove(QStringLiteral("0x"));
    bool ok = false;
    const qulonglong argb = hex.toULongLong(&ok, 16);
    // The range check comes before the cast to QRgb, which would silently drop the upper bits of a
    // number with nine or more hex digits.
    if (!ok || hex.isEmpty() || argb > 0xFFFFFFFFull)
        return std::nullopt;
    return QColor::fromRgba(QRgb(argb));
}

QColor parseTagColor(const QString &text)
{
    QString hex = text;
    hex.remove(QStringLiteral("0x"));
    hex.remove(QLatin1Char('#'));
    // "#FF0000" has become "FF0000" here and turns into "FFFF0000", opaque red. The length is only
    // meaningful after both prefixes are gone.
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong argb = hex.toULongLong(&ok, 16);
    if (!ok || hex.isEmpty() || argb > 0xFFFFFFFFull)
        return QColor::fromRgba(0xFF9E9E9E);
    return QColor::fromRgba(QRgb(argb));
}

namespace {

// Whole numbers are accepted and written in decimal, so a numeric id 42 becomes "42"; any other
// type throws, with the field name in the message.
QString textOf(const Value &value, const char *field)
{
    if (value.isString())
        return value.toQString();
    if (value.isInt())
        return QString::number(value.toInt());
    throw std::runtime_error(std::string("tag field is not a text: ") + field);
}

// The first key with a non-null value wins, so a null under the first spelling still lets the next
// one be tried. Returns the address of the entry, not a copy, so the map has to outlive its use.
const Value *firstPresent(const Value &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Value &v = map[QString::fromLatin1(key)];
        if (!v.isNull())
            return &v;
    }
    return nullptr;
}

// An integer is taken as milliseconds since the epoch. A time given as text is not parsed but
// throws.
QDateTime timeOf(const Value *value, const QDateTime &now)
{
    if (!value)
        return now;
    if (value->isDateTime())
        return value->toDateTime();
    if (value->isInt())
        return QDateTime::fromMSecsSinceEpoch(value->toInt());
    throw std::runtime_error("tag time is not a date-time");
}

// "tag.abstractTagId" becomes "tag.abstract_tag_id"; dots pass through unchanged.
QString snakeCase(const QString &key)
{
    QString out;
    for (QChar c : key) {
        if (c.isUpper()) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out.toLower();
}

// Without a dot lastIndexOf gives -1, so mid starts at 0 and the whole key comes back.
QString lastPart(const QString &key) { return key.mid(key.lastIndexOf(QLatin1Char('.')) + 1); }

qint64 dayKey(const QDateTime &t)
{
    return localMidnightMs(t.date());
}

}  // namespace

// Fields that are missing or null keep the defaults of the struct, and both times fall back to the
// same `now`.
TagDisplayData TagDisplayData::fromMap(const Value &map, const QDateTime &now)
{
    TagDisplayData tag;
    if (const Value *id = firstPresent(map, {"tag.abstractTagId", "tag.id"}))
        tag.tagId = textOf(*id, "id");
    if (const Value *name = firstPresent(map, {"tag.customName", "tag.custom_name"}))
        tag.customName = textOf(*name, "customName");
    if (const Value *comment = firstPresent(map, {"tag.comment"}))
        tag.comment = textOf(*comment, "comment");
    if (const Value *color = firstPresent(map, {"tag.color"}))
        tag.color = textOf(*color, "color");
    tag.startTime = timeOf(firstPresent(map, {"tag.startTime", "tag.start_time"}), now);
    tag.endTime = timeOf(firstPresent(map, {"tag.endTime", "tag.end_time"}), now);
    if (const Value *code = firstPresent(map, {"tag.tagTypeCode", "tag.tag_type_code"}))
        tag.tagTypeCode = textOf(*code, "tagTypeCode");
    return tag;
}

double TagPositioning::estimateTagWidth(const TagDisplayData &tag, const TagDisplayConfiguration &config)
{
    if (!config.showTagLabels)
        return tagMarkerSize(config.size);
    // Estimates 8 per character plus 16 for padding, without measuring a font: 10 characters give
    // 96, while 3 characters give 40 and stay at the minimum.
    return std::max(40.0, tag.shownName().size() * 8.0 + 16.0);
}

int TagPositioning::overflowCount(const std::vector<TagDisplayData> &tags, const QDate &day,
                                  const TagDisplayConfiguration &config)
{
    const auto onDay = std::count_if(tags.begin(), tags.end(), [&](const TagDisplayData &t) { return t.startTime.date() == day; });
    // With 5 tags on the day and a limit of 3 the result is 2. The subtraction is done in signed
    // 64 bits so that a day below the limit goes negative and is clamped to 0 instead of wrapping.
    return int(std::clamp<qint64>(qint64(onDay) - config.maxTagsPerPoint, 0, 99));
}

// The day with the most tags decides the depth. With 5 tags on it, a limit of 3 and ShowCount
// there are 3 rows plus one for the indicator; at Medium size and a spacing of 4 that is 4 * 28 =
// 112.
double TagPositioning::underXAxisDepth(const TagDisplayConfiguration &config, const std::vector<TagDisplayData> &tags)
{
    std::map<qint64, qint64> perDay;
    qint64 fullest = 0;
    for (const TagDisplayData &tag : tags)
        fullest = std::max(fullest, ++perDay[dayKey(tag.startTime)]);
    const qint64 n = std::max<qint64>(0, config.maxTagsPerPoint);
    qint64 rows = std::min(fullest, n);
    if (fullest > n && config.overflowMode == TagOverflowMode::ShowCount)
        ++rows;
    return double(rows) * (tagMarkerSize(config.size) + config.tagSpacing);
}

std::vector<TagPosition> TagPositioning::calculateTagPositions(QSizeF size, const TagDisplayConfiguration &config,
                                                               const TagPointPositions &points,
                                                               const std::vector<TagDisplayData> &tags)
{
    constexpr double margin = 40;
    std::vector<TagPosition> out;
    const double m = tagMarkerSize(config.size);
    const double s = config.tagSpacing;
    // A negative limit becomes 0 here, since the later cast to size_t would turn it into a huge
    // number and lift the limit.
    const qint64 n = std::max<qint64>(0, config.maxTagsPerPoint);
    if (config.mode == TagDisplayMode::None)
        return out;
    // The sidebar is one column of all tags in input order; it needs no data points and ignores
    // the limit per point.
    if (config.mode == TagDisplayMode::SidebarOverlay) {
        for (size_t i = 0; i < tags.size(); ++i)
            out.push_back({size.width() - 150, double(i) * (m + s) + margin, tags[i].tagId,
                           localMidnight(tags[i].startTime.date())});
        return out;
    }
    // Groups by local day, in order of first appearance.
    std::vector<std::pair<qint64, std::vector<const TagDisplayData *>>> groups;
    // The groups hold pointers into `tags`, which stays unchanged for the whole call. A group is
    // created together with its first tag, so front() below always has an element.
    for (const TagDisplayData &tag : tags) {
        const qint64 key = dayKey(tag.startTime);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == key; });
        if (it == groups.end())
            groups.push_back({key, {&tag}});
        else
            it->second.push_back(&tag);
    }
    for (const auto &[key, group] : groups) {
        const auto point = points.find(key);
        // A day without a data point has nothing to anchor to, so its tags get no position.
        if (point == points.end())
            continue;
        const QDateTime day = QDateTime::fromMSecsSinceEpoch(key);
        const double px = point->second.x();
        const double py = point->second.y();
        const size_t placed = std::min<size_t>(group.size(), size_t(n));
        switch (config.mode) {
        case TagDisplayMode::UnderXAxis: {
            const double y0 = size.height() - margin + 8;
            // The width of the first tag stands for the whole group, which keeps the steps even.
            const double w = estimateTagWidth(*group.front(), config);
            const double highest = size.width() - margin - w;
            for (size_t i = 0; i < placed; ++i) {
                // Each tag moves right and down by one step. With w = 40, s = 4, two tags and px =
                // 200 the x values are 156 and 200.
                const double x = double(i) * (s + w) - double(placed) * (s + w) / 2 + px;
                // The left margin is applied last, so it wins when the area is too narrow and
                // `highest` falls below it.
                out.push_back({std::max(margin, std::min(x, highest)), double(i) * (s + m) + y0, group[i]->tagId, day});
            }
            // The indicator takes the row right after the last placed tag, at the x of the point
            // itself.
            if (group.size() > size_t(n) && config.overflowMode == TagOverflowMode::ShowCount)
                out.push_back({px, y0 + double(n) * (m + s), QStringLiteral("overflow_") + day.toString(Qt::ISODateWithMs), day});
            break;
        }
        case TagDisplayMode::AboveDataPoints:
            for (size_t i = 1; i <= placed; ++i) {
                // Counting from 1 puts the first marker wholly above the point. With Medium
                // markers and py = 100 the tops are 68 and 36; the second lies above the margin of
                // 40 and is dropped.
                const double y = py - double(i) * (m + 8);
                if (y < margin)
                    continue;
                out.push_back({px - estimateTagWidth(*group[i - 1], config) / 2, y, group[i - 1]->tagId, day});
            }
            break;
        case TagDisplayMode::InlineWithData:
            for (size_t i = 0; i < placed; ++i)
                out.push_back({px, py + double(i) * s, group[i]->tagId, day});
            break;
        // Both modes have already returned above; they are listed so that the switch names them.
        case TagDisplayMode::None:
        case TagDisplayMode::SidebarOverlay: break;
        }
    }
    return out;
}

// Tries the exact key, then its snake case form, then the first key with a prefix before ".tag.",
// such as "x.tag.color" for "tag.color". The value found may be null, so callers check for that as
// well.
std::optional<Value> findTagField(const Value &row, const QString &key)
{
    if (row.contains(key))
        return row[key];
    const QString snake = snakeCase(key);
    if (row.contains(snake))
        return row[snake];
    const QString plain = QStringLiteral(".tag.") + lastPart(key);
    const QString snakeTail = QStringLiteral(".tag.") + lastPart(snake);
    for (const auto &[k, v] : row.asMap())
        if (k.endsWith(plain) || k.endsWith(snakeTail))
            return v;
    return std::nullopt;
}

Value normalizeTagData(const Value &row)
{
    ValueMap out;
    // Keys such as "tag.color" have no dot before "tag" and are kept; only prefixed ones are left
    // out, to be added back below under their normalised names.
    for (const auto &[key, value] : row.asMap())
        if (!key.contains(QLatin1String(".tag.")))
            out.insert(key, value);
    static const std::vector<std::pair<const char *, std::vector<const char *>>> fields{
        {"tag.abstractTagId", {"abstractTagId", "abstract_tag_id"}},
        {"tag.customName", {"customName", "custom_name"}},
        {"tag.comment", {"comment"}},
        {"tag.color", {"color"}},
        {"tag.startTime", {"startTime", "start_time"}},
        {"tag.endTime", {"endTime", "end_time"}},
        {"tag.tagTypeCode", {"tagTypeCode", "tag_type_code"}},
    };
    for (const auto &[normalised, candidates] : fields) {
        bool found = false;
        for (const char *candidate : candidates) {
            const QString direct = QStringLiteral("tag.") + QString::fromLatin1(candidate);
            // An unprefixed key ends the search even when its value is null, whereas null values
            // under prefixed keys are passed over.
            if (row.contains(direct)) {
                out.insert(QString::fromLatin1(normalised), row[direct]);
                found = true;
                break;
            }
            const QString suffix = QStringLiteral(".tag.") + QString::fromLatin1(candidate);
            for (const auto &[key, value] : row.asMap()) {
                if (key.endsWith(suffix) && !value.isNull()) {
                    out.insert(QString::fromLatin1(normalised), value);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    return Value(std::move(out));
}

std::vector<TagDisplayData> extractTagData(const ValueList &rows, const QDateTime &now)
{
    std::vector<TagDisplayData> tags;
    std::set<QString> seen;
    for (const Value &row : rows) {
        const std::optional<Value> id = findTagField(row, QStringLiteral("tag.abstractTagId"));
        if (!id || id->isNull())
            continue;
        const QString text = id->isString() ? id->toQString() : id->toString();
        // The id is marked as seen before the row is read, so the first row with an id decides and
        // later ones are not tried, even if reading the first fails.
        if (!seen.insert(text).second)
            continue;
        try {
            tags.push_back(TagDisplayData::fromMap(normalizeTagData(row), now));
        } catch (const std::exception &) {
            // A tag that cannot be read is left out; its id stays used.
        }
    }
    return tags;
}

// Entries keep the order in which ids first appear, but the last readable colour wins: A red, B
// blue, A green gives A green, B blue.
std::vector<std::pair<QString, QColor>> getUniqueTags(const ValueList &rows)
{
    std::vector<std::pair<QString, QColor>> out;
    for (const Value &row : rows) {
        const std::optional<Value> id = findTagField(row, QStringLiteral("tag.abstractTagId"));
        const std::optional<Value> color = findTagField(row, QStringLiteral("tag.color"));
        if (!id || id->isNull() || !color || color->isNull())
            continue;
        const std::optional<QColor> parsed =
            parseTagColorStrict(color->isString() ? color->toQString() : color->toString());
        // A row with an unreadable colour is skipped, so it neither adds an entry nor replaces a
        // colour found earlier.
        if (!parsed)
            continue;
        const QString text = id->isString() ? id->toQString() : id->toString();
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == text; });
        if (it == out.end())
            out.emplace_back(text, *parsed);
        else
            it->second = *parsed;
    }
    return out;
}

}  // namespace zavoriz

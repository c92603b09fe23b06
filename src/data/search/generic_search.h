#pragma once

// The free-text and date search over the stored training sessions, Oura and Polar sleeps and
// Oura and Polar daily activities: matches by their own texts or because a matching tag covers
// their date, newest first, each with the tags of its day.
//
//     QFuture<ValueList> found = performGenericSearch(database, QStringLiteral("5.1.2024"));
//     // each item the map form of one of the three result records ("resultType" says which)
//
// The patterns (search_patterns.h) are bound as parameters, never written into SQL. Every
// statement is a select on the database's readers. A failing statement or a stored day that is
// no date fails the future (DatabaseError); nothing is caught on the way.

#include "core/value.h"
#include "data/search/sleep_session_search_result.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QFuture>
#include <QMap>
#include <QSharedData>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The date-time text of the result maps: yyyy-MM-ddTHH:mm:ss.zzz, with a final "Z" only for a
// UTC value.
QString searchDateTimeText(const QDateTime &time);

// A tag of a found session: the tag's id and its kind's custom name, code and colour
// ("0xFFRRGGBB"). A null text is a field the tag does not have; its map form leaves that key
// out. Sessions of years hold hundreds of thousands of tags of a few kinds, so the tags of one
// kind can share its texts (one pointer each instead of three texts). Copies are cheap; any
// thread may use its own.
class TrainingSessionSearchTag {
public:
    // The texts of a kind of tag, for the tags that share them.
    struct Kind : QSharedData {
        QString customName;
        QString tagTypeCode;
        QString color;
    };
    using SharedKind = QExplicitlySharedDataPointer<const Kind>;

    TrainingSessionSearchTag() = default;
    TrainingSessionSearchTag(QString id, QString customName, QString tagTypeCode, QString color);
    TrainingSessionSearchTag(QString id, SharedKind kind) : m_id(std::move(id)), m_kind(std::move(kind)) {}
    // The kind of the texts, to be shared by the tags made with it.
    static SharedKind makeKind(QString customName, QString tagTypeCode, QString color);

    const QString &id() const { return m_id; }
    const QString &customName() const;
    const QString &tagTypeCode() const;
    const QString &color() const;
    // The custom name, else the kind's code, else empty.
    QString name() const { return !customName().isNull() ? customName() : tagTypeCode(); }

    ValueMap toMap() const;
    // The text fields of the map ("id", "customName", "tagTypeCode", "color"); others are ignored.
    static TrainingSessionSearchTag fromMap(const ValueMap &map);
    // Equal when the texts are, shared or not.
    bool operator==(const TrainingSessionSearchTag &other) const;

private:
    QString m_id;
    SharedKind m_kind; // null: no kind texts
};

struct TrainingSessionSearchResult {
    QString id;
    QString type;
    std::optional<double> distance; // metres; none when the source gives none
    qint64 duration = 0;   // seconds
    std::optional<qint64> avgHeartRate;
    QString integration;
    std::optional<QDateTime> startTime;
    std::vector<TrainingSessionSearchTag> tags;
    // Route points (latitude, longitude) by time; the map form keys them by their date-time text.
    // A QMap is one pointer, shared until written: lists of years of sessions hold one each.
    QMap<QDateTime, std::pair<double, double>> positionSamples;

    ValueMap toMap() const;
    QByteArray toJson() const;
    static TrainingSessionSearchResult fromMap(const ValueMap &map);
    TrainingSessionSearchResult copyWith(std::vector<TrainingSessionSearchTag> newTags) const;
    bool operator==(const TrainingSessionSearchResult &) const = default;
};

struct ActivitySearchResult {
    QString id;
    QDateTime date;
    qint64 calories = 0;
    qint64 steps = 0;
    QString integration;

    ValueMap toMap() const;
    QByteArray toJson() const;
    bool operator==(const ActivitySearchResult &) const = default;
};

// The result maps for the query, newest first; results without a date come last.
QFuture<ValueList> performGenericSearch(ZavorizDatabase &database, const QString &query);

} // namespace zavoriz

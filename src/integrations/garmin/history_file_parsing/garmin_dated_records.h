#pragma once

#include "core/value.h"
#include "integrations/garmin/history_file_parsing/garmin_daily_activity_fit.h"
#include "utils/scratch_file.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// Records of one source of a Garmin archive import by calendar date, in the order their dates
// were first seen; a later record of a date replaces the earlier one in its place. The days and
// nights of an archive wait here until every file is read (a date's records of both sources are
// merged before it is saved): thousands of them for years of data. Each waits in a compact
// binary form in the import's scratch file, so memory holds only where each one is, and comes
// back exactly as it was put: every kind of value, the keys in their order, each real to the
// bit. A monitoring day's heart-rate text waits as the pairs it is written from. Values the form
// cannot hold (date-times) wait in memory as they are. The import's thread only.
class GarminDatedRecords final {
public:
    explicit GarminDatedRecords(ScratchFile &scratch) : m_scratch(scratch) {}

    bool contains(const QString &date) const { return position(date) >= 0; }
    // The dates in the order they were first seen, each text as it was put.
    qsizetype size() const { return qsizetype(m_keys.size()); }
    QString date(qsizetype i) const;
    QStringList dates() const;
    // The record of the date, whole (a day's heart-rate text written into it); nullopt when the
    // date has none. Throws std::runtime_error when the scratch file cannot give it back.
    std::optional<Value> get(const QString &date) const;
    // The window of the date's night in seconds (start, start + duration), without reading the
    // record back; nullopt without a record or without an integer start.
    std::optional<std::pair<qint64, qint64>> window(const QString &date) const;
    // The same for the i-th date.
    std::optional<std::pair<qint64, qint64>> windowAt(qsizetype i) const
    {
        return windowOf(m_entries[size_t(i)]);
    }

    // With heartRate, the record's heart-rate text is written from those pairs when it is read.
    void put(const QString &date, const Value &record,
             std::optional<HeartRatePairs> heartRate = std::nullopt);
    // Puts the record that `source` (of the same scratch file) holds for `sourceDate` under
    // `date`, without reading it back.
    void putFrom(const QString &date, const GarminDatedRecords &source, const QString &sourceDate);

private:
    // Where a date's record is: in the scratch file, or (kept >= 0) among the records held as
    // they are; window >= 0 indexes its night's window.
    struct Entry {
        ScratchFile::Place place;
        qint32 kept = -1;
        qint32 window = -1;
    };
    // A date as a number: the day number of a "yyyy-MM-dd" text of a real date (what an export
    // writes), else -1 - its index among the other texts. Years of days wait here, and a text
    // per date (with its place in a hash by text) took three times the memory of the records'
    // places themselves.
    using Key = qint32;
    std::optional<Key> keyOf(QStringView date) const; // nullopt: an other text not seen
    Key keyFor(const QString &date);
    qsizetype position(const QString &date) const;
    std::optional<std::pair<qint64, qint64>> windowOf(const Entry &entry) const;
    void putEntry(const QString &date, const Entry &entry);

    ScratchFile &m_scratch;
    std::vector<Key> m_keys;       // in first-seen order
    std::vector<Entry> m_entries;  // m_keys[i]'s record
    QHash<Key, qint32> m_position; // key -> index into m_keys
    QStringList m_otherTexts;      // dates that are no "yyyy-MM-dd" of a real date, by key
    QHash<QString, Key> m_otherKeys;
    std::vector<std::pair<qint64, qint64>> m_windows;
    std::vector<std::pair<Value, std::optional<HeartRatePairs>>> m_kept;
};

} // namespace zavoriz

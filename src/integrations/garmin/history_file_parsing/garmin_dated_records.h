#pragma once

#include "core/value.h"
#include "integrations/garmin/history_file_parsing/garmin_daily_activity_fit.h"
#include "utils/scratch_file.h"

#include <QHash>
#include <QString>
#include <QStringList>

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

    bool contains(const QString &date) const { return m_entries.contains(date); }
    const QStringList &dates() const { return m_order; }
    // The record of the date, whole (a day's heart-rate text written into it); nullopt when the
    // date has none. Throws std::runtime_error when the scratch file cannot give it back.
    std::optional<Value> get(const QString &date) const;
    // The window of the date's night in seconds (start, start + duration), without reading the
    // record back; nullopt without a record or without an integer start.
    std::optional<std::pair<qint64, qint64>> window(const QString &date) const;

    // With heartRate, the record's heart-rate text is written from those pairs when it is read.
    void put(const QString &date, const Value &record,
             std::optional<HeartRatePairs> heartRate = std::nullopt);
    // Puts the record that `source` (of the same scratch file) holds for `sourceDate` under
    // `date`, without reading it back.
    void putFrom(const QString &date, const GarminDatedRecords &source, const QString &sourceDate);

private:
    struct Entry;
    void putEntry(const QString &date, const Entry &entry);

    struct Entry {
        ScratchFile::Place place;
        qsizetype kept = -1; // index into m_kept for a record held as it is
        std::optional<std::pair<qint64, qint64>> window;
    };

    ScratchFile &m_scratch;
    QStringList m_order;
    QHash<QString, Entry> m_entries;
    std::vector<std::pair<Value, std::optional<HeartRatePairs>>> m_kept;
};

} // namespace zavoriz

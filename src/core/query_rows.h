#pragma once

// The row work that both query pipelines share: sample expansion, day combining and roll-up.
// Pure functions over copies; any thread (the pipelines run them on a worker thread).

#include "core/value.h"
#include "core/zavoriz_variable_string.h"

#include <QDate>
#include <QException>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace zavoriz {

// An error of a query pipeline that is not the database's; the message is for the user.
// A QException, so that a future fails with it as it is.
class MetricQueryError : public QException {
public:
    explicit MetricQueryError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }
    void raise() const override { throw *this; }
    MetricQueryError *clone() const override { return new MetricQueryError(*this); }

private:
    QString m_message;
    std::string m_utf8;
};

// Rows gathered into buckets of the timeframe (by the local calendar fields of each row's
// date-time), each bucket one row: the first row's keys, every numeric key combined by the
// type, "date" set to the bucket start. Identifiers and codes ("id", "device_id",
// "tagTypeCode", ...) are never combined: they keep the first row's value. Lists of fewer than
// two rows come back unchanged; rows without a date-time are dropped. Each bucket's row is made
// from its first row's map, moved where this list holds it alone (pass the rows by std::move
// when they are not needed after).
ValueList applyRollup(ValueList rows, RollupType type, RollupTimeframe timeframe);

// Every sample of a key containing "hr_samples" becomes a row of its own ("domainType"
// "activity"), before the row it came from, which loses the sample keys. A value there that is
// not a list of maps stays an ordinary value of the row.
ValueList expandSampleResponse(const ValueList &rows);
ValueList expandSampleResponse(ValueList &&rows);

// One row per local calendar day, in the order the days first appear: a day's first row gets
// "date" (local midnight), later rows of the day copy their keys over it. Rows without a
// date-time are dropped.
ValueList combineRowsPerDay(ValueList rows);

// combineRowsPerDay over rows given one at a time, for a reader that makes rows of years: only
// the day rows are kept, so memory grows with the days, not with the rows. The rows given in turn
// and then take() give what combineRowsPerDay gives for the list of them. One reader's; not
// shared.
class RowsPerDay {
public:
    RowsPerDay();
    ~RowsPerDay();
    RowsPerDay(const RowsPerDay &) = delete;
    RowsPerDay &operator=(const RowsPerDay &) = delete;

    // Moves the row in when it opens a day (returns true; `row` is left a null value); else copies
    // its keys over the day's row, or drops it when it has no date-time, and leaves it as it was
    // (returns false).
    bool add(Value &row);
    // The same for a map that is the caller's own: its values are moved, not copied, and it is
    // left holding what the caller must clear before making its next row in it.
    void add(ValueMap &&row);
    ValueList take();

private:
    struct State;
    // The index of the row's day in the day rows and whether the row opens it; none for a row
    // without a date-time.
    struct Day {
        size_t index;
        bool isNew;
        QDate date;
    };
    std::optional<Day> dayOf(const ValueMap &row);
    void open(Value &day, const QDate &date);
    std::unique_ptr<State> m_state;
};

} // namespace zavoriz

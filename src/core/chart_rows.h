#pragma once

#include "core/value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zavoriz {

// One column of many rows: each cell a null, an int, a real or a local date-time kept as its
// instant (Value::localDateTime), or absent, in nine bytes; any other value (a text, a map, a
// QDateTime) is kept beside the cells and its cell names it. A million cells are two flat
// arrays, where a Value each would take 32 bytes and a map per row a heap block of its own.
// Any thread may use its own copies.
class ChartColumn {
public:
    size_t size() const { return m_kinds.size(); }
    void reserve(size_t count);
    void append(const Value &value);
    void appendAbsent();
    // Value::localDateTime(msecsSinceEpoch), appended without making the Value.
    void appendLocalDateTime(qint64 msecsSinceEpoch);
    void set(size_t row, const Value &value);

    bool has(size_t row) const { return m_kinds[row] != Kind::Absent; }
    Value at(size_t row) const; // null where absent
    // As Value::number(), toMSecsSinceEpoch() and isInt() of the cell's value, read from the cell
    // where it holds the number or the instant.
    std::optional<double> number(size_t row) const;
    std::optional<qint64> instant(size_t row) const;
    std::optional<qint64> integer(size_t row) const
    {
        return m_kinds[row] == Kind::Int ? std::optional<qint64>(m_bits[row]) : std::nullopt;
    }
    std::optional<double> real(size_t row) const; // a real cell's value; none for any other cell

    // Keeps the cells of `rows` in that order (an index may not repeat).
    void keep(const std::vector<size_t> &rows);

private:
    enum class Kind : uint8_t { Absent, Null, Int, Double, LocalDateTime, Other };

    std::vector<Kind> m_kinds;
    std::vector<int64_t> m_bits; // the int, the real's bits, the instant, or the index into m_others
    std::vector<Value> m_others;
};

// The chart rows of one graph variable, as the series step makes them: for each row an x and a
// value, and for a range variable one cell per range variable, held as columns. A row reads as
// the map {x key: the x, value key: the value, variable: the value, "variable": the variable,
// then each range key with its cell where the row has one}, made as the map is made: a later key
// equal to an earlier one takes its place. row() makes that map on demand; cells() reads what the
// rows show under one key without making it. Any thread may use its own copies.
class ChartRows {
public:
    class Cells;

    ChartRows() = default;
    ChartRows(const QString &xKey, const QString &valueKey, const QString &variable,
              std::vector<QString> rangeKeys = {});

    size_t size() const { return m_x.size(); }
    bool empty() const { return m_x.size() == 0; }
    // Every key some row may show, in the order of the row maps' keys.
    std::vector<QString> keys() const;
    const QString &xKey() const { return m_xKey; }
    // The instant of a row's x (as Value::toMSecsSinceEpoch()), whatever key shows it.
    std::optional<qint64> xInstant(size_t row) const { return m_x.instant(row); }
    size_t rangeCount() const { return m_rangeKeys.size(); }

    void reserve(size_t count);
    // A new row; its range cells are absent.
    void append(const Value &x, const Value &value);
    // The same with the x Value::localDateTime(msecsSinceEpoch), made without a Value.
    void appendAtLocalTime(qint64 msecsSinceEpoch, const Value &value);
    void setRange(size_t row, size_t range, const Value &value);
    // Keeps the rows `rows` in that order (an index may not repeat).
    void keep(const std::vector<size_t> &rows);

    Value row(size_t row) const;
    ValueList toValueList() const;
    Cells cells(const QString &key) const;

private:
    enum class Role : uint8_t { X, Value, Name };
    struct Entry {
        QString key;
        Role role;
    };

    QString m_xKey;
    QString m_variable;
    std::vector<Entry> m_layout; // the keys of the row map before its range values
    std::vector<QString> m_rangeKeys;
    ChartColumn m_x;
    ChartColumn m_value;
    std::vector<ChartColumn> m_ranges;
};

// What the rows show under one key: the last range cell of that key a row has, else the x, the
// value or the variable the layout shows there, else nothing. Reads the rows it came from, which
// must outlive it unchanged.
class ChartRows::Cells {
public:
    bool has(size_t row) const;
    Value at(size_t row) const; // null where the row has nothing under the key
    std::optional<double> number(size_t row) const;
    std::optional<qint64> instant(size_t row) const;
    std::optional<qint64> integer(size_t row) const;
    std::optional<double> real(size_t row) const;

private:
    friend class ChartRows;

    // The column of the cell a row shows: the last range column of the key with a cell there,
    // else the base column; nullptr where the base is the variable or absent.
    const ChartColumn *columnFor(size_t row) const
    {
        for (auto range = m_ranges.rbegin(); range != m_ranges.rend(); ++range)
            if ((*range)->has(row))
                return *range;
        return m_base;
    }

    std::vector<const ChartColumn *> m_ranges;
    const ChartColumn *m_base = nullptr;
    const QString *m_name = nullptr; // the base is the variable's name
};

} // namespace zavoriz

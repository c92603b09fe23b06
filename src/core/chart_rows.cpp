/*
 * Stores chart rows by column, so that a number or a local time takes one kind tag and 64 bits
 * instead of a whole Value. A cell that does not fit goes to a side list, and its bits then hold
 * the index there. ChartRows joins an x column, one value column and the range columns, which must
 * all stay the same length because a row is an index into each. Rows are appended first and their
 * range cells filled in afterwards. Readers either rebuild a row as a map or take Cells for one
 * key and read values without building maps.
 */
#include "core/chart_rows.h"

#include <algorithm>
#include <cstring>

namespace zavoriz {

namespace {

// Copying the bytes keeps the exact bit pattern, so realOf() returns the same double, including
// negative zero and NaN.
int64_t bitsOf(double d)
{
    int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double realOf(int64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

void ChartColumn::reserve(size_t count)
{
    m_kinds.reserve(count);
    m_bits.reserve(count);
}

void ChartColumn::append(const Value &value)
{
    // The cell starts as Absent, so set() sees no earlier side-list entry to reuse.
    m_kinds.push_back(Kind::Absent);
    m_bits.push_back(0);
    set(m_kinds.size() - 1, value);
}

// Absent is a kind of its own, apart from a stored Null, although at() returns an empty Value for
// both.
void ChartColumn::appendAbsent()
{
    m_kinds.push_back(Kind::Absent);
    m_bits.push_back(0);
}

// The row must already exist. For Null the old bits stay behind, which does no harm because
// readers check the kind first.
void ChartColumn::set(size_t row, const Value &value)
{
    Kind &kind = m_kinds[row];
    int64_t &bits = m_bits[row];
    switch (value.type()) {
    case Value::Type::Null:
        kind = Kind::Null;
        return;
    case Value::Type::Int:
        kind = Kind::Int;
        bits = value.toInt();
        return;
    case Value::Type::Double:
        kind = Kind::Double;
        bits = bitsOf(value.toDouble());
        return;
    case Value::Type::DateTime:
        // A date-time without a local instant cannot be rebuilt from milliseconds alone, so it
        // falls through and is kept whole as Other.
        if (const std::optional<qint64> ms = value.localInstant()) {
            kind = Kind::LocalDateTime;
            bits = *ms;
            return;
        }
        break;
    default:
        break;
    }
    // A cell that already owns a side-list entry overwrites it, so repeated sets do not grow the
    // list. Otherwise the index is taken before the push: with two entries present, the new one
    // gets index 2.
    if (kind == Kind::Other) {
        m_others[size_t(bits)] = value;
        return;
    }
    kind = Kind::Other;
    bits = int64_t(m_others.size());
    m_others.push_back(value);
}

Value ChartColumn::at(size_t row) const
{
    const int64_t bits = m_bits[row];
    switch (m_kinds[row]) {
    case Kind::Absent:
    case Kind::Null:
        return {};
    case Kind::Int:
        return Value(qint64(bits));
    case Kind::Double:
        return Value(realOf(bits));
    case Kind::LocalDateTime:
        return Value::localDateTime(bits);
    case Kind::Other:
        return m_others[size_t(bits)];
    }
    return {};
}

// Integers are widened, so those beyond 2^53 may be rounded. Null, absent and local date-time
// cells give nullopt.
std::optional<double> ChartColumn::number(size_t row) const
{
    switch (m_kinds[row]) {
    case Kind::Int:
        return double(m_bits[row]);
    case Kind::Double:
        return realOf(m_bits[row]);
    case Kind::Other:
        return m_others[size_t(m_bits[row])].number();
    default:
        return std::nullopt;
    }
}

std::optional<qint64> ChartColumn::instant(size_t row) const
{
    switch (m_kinds[row]) {
    case Kind::LocalDateTime:
        return m_bits[row];
    case Kind::Other:
        return m_others[size_t(m_bits[row])].toMSecsSinceEpoch();
    default:
        return std::nullopt;
    }
}

// Stricter than number(): an Int cell holding 3 gives nullopt here but 3.0 there.
std::optional<double> ChartColumn::real(size_t row) const
{
    return m_kinds[row] == Kind::Double ? std::optional<double>(realOf(m_bits[row])) : std::nullopt;
}

void ChartColumn::appendLocalDateTime(qint64 msecsSinceEpoch)
{
    // An instant that Value would not keep as a local one takes the general path, so the cell ends
    // up as it would through append().
    if (!Value::keepsLocalInstant(msecsSinceEpoch)) {
        append(Value::localDateTime(msecsSinceEpoch));
        return;
    }
    m_kinds.push_back(Kind::LocalDateTime);
    m_bits.push_back(msecsSinceEpoch);
}

// Rows come out in the order given, so {0, 2} leaves the first and third cells as rows 0 and 1.
// The side list is not compacted, because the kept Other cells still point into it by index.
void ChartColumn::keep(const std::vector<size_t> &rows)
{
    std::vector<Kind> kinds;
    std::vector<int64_t> bits;
    kinds.reserve(rows.size());
    bits.reserve(rows.size());
    for (size_t row : rows) {
        kinds.push_back(m_kinds[row]);
        bits.push_back(m_bits[row]);
    }
    m_kinds = std::move(kinds);
    m_bits = std::move(bits);
}

// The range columns are counted from m_rangeKeys because the parameter has been moved from by
// then. Members initialise in declaration order, so m_rangeKeys must stay declared before
// m_ranges.
ChartRows::ChartRows(const QString &xKey, const QString &valueKey, const QString &variable,
                     std::vector<QString> rangeKeys)
    : m_xKey(xKey), m_variable(variable), m_rangeKeys(std::move(rangeKeys)), m_ranges(m_rangeKeys.size())
{
    // A key laid out before keeps its place and shows what the later one shows.
    auto put = [this](const QString &key, Role role) {
        for (Entry &entry : m_layout)
            if (entry.key == key) {
                entry.role = role;
                return;
            }
        m_layout.push_back({key, role});
    };
    // With the keys "x" and "value" and the variable "Sleep", the layout is x, value, Sleep,
    // variable, and the same value cell shows under both "value" and "Sleep". If the variable is
    // itself called "value", that key is laid out once.
    put(xKey, Role::X);
    put(valueKey, Role::Value);
    put(variable, Role::Value);
    put(QStringLiteral("variable"), Role::Name);
}

std::vector<QString> ChartRows::keys() const
{
    std::vector<QString> keys;
    for (const Entry &entry : m_layout)
        keys.push_back(entry.key);
    for (const QString &key : m_rangeKeys)
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    return keys;
}

void ChartRows::reserve(size_t count)
{
    m_x.reserve(count);
    m_value.reserve(count);
}

void ChartRows::append(const Value &x, const Value &value)
{
    m_x.append(x);
    m_value.append(value);
    // Every range column gets a placeholder, so its length matches and setRange() has a cell to
    // write to.
    for (ChartColumn &range : m_ranges)
        range.appendAbsent();
}

// Like append(), but the caller need not wrap the instant in a Value first.
void ChartRows::appendAtLocalTime(qint64 msecsSinceEpoch, const Value &value)
{
    m_x.appendLocalDateTime(msecsSinceEpoch);
    m_value.append(value);
    for (ChartColumn &range : m_ranges)
        range.appendAbsent();
}

void ChartRows::setRange(size_t row, size_t range, const Value &value)
{
    m_ranges[range].set(row, value);
}

void ChartRows::keep(const std::vector<size_t> &rows)
{
    m_x.keep(rows);
    m_value.keep(rows);
    for (ChartColumn &range : m_ranges)
        range.keep(rows);
}

Value ChartRows::row(size_t row) const
{
    Value made{ValueMap()};
    ValueMap &map = made.asMap();
    map.reserve(m_layout.size() + m_ranges.size());
    for (const Entry &entry : m_layout) {
        switch (entry.role) {
        case Role::X:
            map.append(entry.key, m_x.at(row));
            break;
        case Role::Value:
            map.append(entry.key, m_value.at(row));
            break;
        case Role::Name:
            map.append(entry.key, m_variable);
            break;
        }
    }
    // Absent range cells leave their key out of the map altogether. A range key may equal a
    // laid-out key, hence insert() here, whereas the layout holds each key once and can simply
    // append.
    for (size_t r = 0; r < m_ranges.size(); ++r)
        if (m_ranges[r].has(row))
            map.insert(m_rangeKeys[r], m_ranges[r].at(row));
    return made;
}

ValueList ChartRows::toValueList() const
{
    ValueList rows;
    rows.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        rows.push_back(row(i));
    return rows;
}

// The result points into this object, so it must not outlive it. An unknown key leaves the base,
// the name and the ranges all unset.
ChartRows::Cells ChartRows::cells(const QString &key) const
{
    Cells cells;
    for (const Entry &entry : m_layout)
        if (entry.key == key) {
            switch (entry.role) {
            case Role::X:
                cells.m_base = &m_x;
                break;
            case Role::Value:
                cells.m_base = &m_value;
                break;
            case Role::Name:
                cells.m_name = &m_variable;
                break;
            }
        }
    // Several ranges may share a key, so every match is collected, in range order.
    for (size_t r = 0; r < m_ranges.size(); ++r)
        if (m_rangeKeys[r] == key)
            cells.m_ranges.push_back(&m_ranges[r]);
    return cells;
}

bool ChartRows::Cells::has(size_t row) const
{
    if (const ChartColumn *column = columnFor(row))
        return column->has(row);
    // The variable's name is the same on every row, so it needs no column and the row number plays
    // no part.
    return m_name != nullptr;
}

Value ChartRows::Cells::at(size_t row) const
{
    if (const ChartColumn *column = columnFor(row))
        return column->at(row);
    return m_name ? Value(*m_name) : Value();
}

// A key that shows only the variable's name has text and no column, so this and the typed readers
// below give nullopt for it.
std::optional<double> ChartRows::Cells::number(size_t row) const
{
    if (const ChartColumn *column = columnFor(row))
        return column->number(row);
    return std::nullopt;
}

std::optional<qint64> ChartRows::Cells::instant(size_t row) const
{
    if (const ChartColumn *column = columnFor(row))
        return column->instant(row);
    return std::nullopt;
}

std::optional<qint64> ChartRows::Cells::integer(size_t row) const
{
    if (const ChartColumn *column = columnFor(row))
        return column->integer(row);
    return std::nullopt;
}

std::optional<double> ChartRows::Cells::real(size_t row) const
{
    if (const ChartColumn *column = columnFor(row))
        return column->real(row);
    return std::nullopt;
}

} // namespace zavoriz

/*
 * Holds, reads, prints, compares and frees dynamic values kept in one variant, where the position
 * of the held alternative is the value's type. Typed reads look into that variant and fall back
 * when it holds another type. Lists and maps sit behind shared pointers, which the mutable
 * accessors detach before handing out a reference. Printing, comparing and freeing walk nested
 * values with work lists of their own, so depth costs heap memory and not call stack. One double
 * formatter serves all text output, so a number prints alike alone and inside a list.
 */
#include "core/value.h"

#include "core/value_support.h"

#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zavoriz {

namespace {

// Built on first use and kept until the program ends, so the const asList() can return a reference
// to it for any value that is no list.
const ValueList &emptyList()
{
    static const ValueList list;
    return list;
}

const ValueMap &emptyMap()
{
    static const ValueMap map;
    return map;
}

// Hours are not wrapped at 24 and the fraction has six digits: -1500000 microseconds give
// "-0:00:01.500000", and 100 hours give "100:00:00.000000".
QString durationText(Value::Duration duration)
{
    // Dart's form: H:MM:SS.microseconds
    int64_t us = duration.count();
    const bool negative = us < 0;
    // The magnitude as unsigned, so the most negative duration has one too.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(us) : uint64_t(us);
    const uint64_t hours = magnitude / 3600000000ULL;
    const uint64_t minutes = magnitude / 60000000ULL % 60;
    const uint64_t seconds = magnitude / 1000000ULL % 60;
    const uint64_t micros = magnitude % 1000000ULL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

// formatDouble's text in `buffer` (64 bytes).
std::string_view doubleText(double d, char *buffer)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // Zero is below 1e-6 and would otherwise take the scientific branch. signbit() is needed
    // because -0.0 == 0.0.
    if (d == 0)
        return std::signbit(d) ? "-0.0" : "0.0";
    const double magnitude = std::fabs(d);
    constexpr size_t room = 60; // leaves room for the ".0"
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // Shortest round-trip digits in fixed notation; integral values keep ".0".
        auto [end, ec] = std::to_chars(buffer, buffer + room, d, std::chars_format::fixed);
        if (ec != std::errc())
            end = buffer;
        // to_chars writes 100000.0 as "100000"; the added ".0" keeps a double from reading like an
        // int.
        if (std::find(buffer, end, '.') == end) {
            *end++ = '.';
            *end++ = '0';
        }
        return {buffer, size_t(end - buffer)};
    }
    auto [end, ec] = std::to_chars(buffer, buffer + room, d, std::chars_format::scientific);
    if (ec != std::errc())
        end = buffer;
    // to_chars writes 1e+21 and 1e-07; the exponent has no leading zeros in the printed form.
    char *const e = std::find(buffer, end, 'e');
    // The digits start two characters after the e, past the sign: "1e-07" moves its 7 down and
    // becomes "1e-7", while "1e+21" stays as it is. The loop stops before the last character, so
    // one digit remains in any case.
    if (e != end && end - e > 2) {
        char *digits = e + 2;
        char *firstKept = digits;
        while (firstKept + 1 < end && *firstKept == '0')
            ++firstKept;
        end = std::copy(firstKept, end, digits);
    }
    return {buffer, size_t(end - buffer)};
}

} // namespace

QString formatDouble(double d)
{
    char buffer[64];
    // The view may point into the buffer, so the text is copied into the QString before the buffer
    // goes out of scope.
    const std::string_view text = doubleText(d, buffer);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

Value::Value(const Value &) = default;
Value::Value(Value &&) noexcept = default;
Value &Value::operator=(const Value &) = default;
Value &Value::operator=(Value &&) noexcept = default;

Value::~Value()
{
    // List and Map are the last two types, so one comparison spares scalars the call. Like type(),
    // this relies on Type naming its members in the order of the variant's alternatives.
    if (m_data.index() >= size_t(Type::List))
        releaseNested();
}

Value::Value(ValueList list) : m_data(std::make_shared<ValueList>(std::move(list))) {}

Value::Value(ValueMap map) : m_data(std::make_shared<ValueMap>(std::move(map))) {}

Value Value::localDateTime(qint64 msecsSinceEpoch)
{
    // Years 1 to 9999 (0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999Z): the C library converts
    // every instant in them. Others are made at once, as QDateTime makes them (an invalid one, say).
    Value v;
    if (keepsLocalInstant(msecsSinceEpoch))
        v.m_data = StoredDateTime{{}, msecsSinceEpoch, true};
    else
        v.m_data = StoredDateTime{QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime)};
    return v;
}

bool Value::StoredDateTime::operator==(const StoredDateTime &other) const
{
    if (!isLocalInstant && !other.isLocalInstant)
        return dateTime == other.dateTime;
    // Equal when they are the same instant, as QDateTime compares; an invalid one equals no
    // instant.
    const auto instant = [](const StoredDateTime &t) -> std::optional<qint64> {
        if (t.isLocalInstant)
            return t.localMSecs;
        if (!t.dateTime.isValid())
            return std::nullopt;
        return t.dateTime.toMSecsSinceEpoch();
    };
    // Testing `a` first makes an invalid left side unequal at once; an invalid right side is
    // nullopt, which differs from every number.
    const std::optional<qint64> a = instant(*this);
    return a && a == instant(other);
}

Value Value::list(std::initializer_list<Value> items)
{
    return Value(ValueList(items));
}

Value Value::map(std::initializer_list<std::pair<QString, Value>> entries)
{
    return Value(ValueMap(entries));
}

bool Value::toBool(bool fallback) const
{
    if (auto *b = std::get_if<bool>(&m_data))
        return *b;
    return fallback;
}

int64_t Value::toInt(int64_t fallback) const
{
    if (auto *i = std::get_if<int64_t>(&m_data))
        return *i;
    if (auto *d = std::get_if<double>(&m_data)) {
        // The cast is defined only within the range of int64_t, which ends near 9.223e18, so the
        // bound stays just below it. 2.9 gives 2 and -2.9 gives -2; NaN, the infinities and 1e19
        // give the fallback.
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            return int64_t(*d);
    }
    return fallback;
}

double Value::toDouble(double fallback) const
{
    if (auto *d = std::get_if<double>(&m_data))
        return *d;
    if (auto *i = std::get_if<int64_t>(&m_data))
        return double(*i);
    return fallback;
}

std::optional<double> Value::number() const
{
    if (auto *d = std::get_if<double>(&m_data))
        return *d;
    if (auto *i = std::get_if<int64_t>(&m_data))
        return double(*i);
    return std::nullopt;
}

QString Value::toQString(const QString &fallback) const
{
    if (auto *s = std::get_if<QString>(&m_data))
        return *s;
    return fallback;
}

QStringView Value::toQStringView() const
{
    if (auto *s = std::get_if<QString>(&m_data))
        return *s;
    return {};
}

QDateTime Value::toDateTime() const
{
    // A bare instant is converted anew on each call, so keep the result when several parts of it
    // are needed.
    if (auto *t = std::get_if<StoredDateTime>(&m_data))
        return t->isLocalInstant ? QDateTime::fromMSecsSinceEpoch(t->localMSecs, Qt::LocalTime) : t->dateTime;
    return {};
}

std::optional<qint64> Value::toMSecsSinceEpoch() const
{
    if (auto *t = std::get_if<StoredDateTime>(&m_data)) {
        if (t->isLocalInstant)
            return t->localMSecs;
        if (t->dateTime.isValid())
            return t->dateTime.toMSecsSinceEpoch();
    }
    return std::nullopt;
}

std::optional<qint64> Value::localInstant() const
{
    if (auto *t = std::get_if<StoredDateTime>(&m_data); t && t->isLocalInstant)
        return t->localMSecs;
    return std::nullopt;
}

Value::Duration Value::toDuration() const
{
    if (auto *d = std::get_if<Duration>(&m_data))
        return *d;
    // Zero also stands for every other type; isDuration() tells the two cases apart.
    return Duration::zero();
}

const ValueList &Value::asList() const
{
    if (auto *l = std::get_if<std::shared_ptr<ValueList>>(&m_data))
        return **l;
    return emptyList();
}

// A non-list loses what it held. A shared list is copied one level deep: its items go on sharing
// their own nested lists until those are changed in turn. The reference leads to the list this
// value holds now, and a copy of the Value made later shares that list, so writes through an old
// reference would show in both. Call asList() again after copying.
ValueList &Value::asList()
{
    auto *l = std::get_if<std::shared_ptr<ValueList>>(&m_data);
    if (!l) {
        m_data = std::make_shared<ValueList>();
        l = std::get_if<std::shared_ptr<ValueList>>(&m_data);
    } else if (l->use_count() > 1) {
        *l = std::make_shared<ValueList>(**l);
    }
    return **l;
}

const ValueMap &Value::asMap() const
{
    if (auto *m = std::get_if<std::shared_ptr<ValueMap>>(&m_data))
        return **m;
    return emptyMap();
}

// Detaches as the mutable asList() does, with the same copy of one level and the same limit on how
// long the reference may be used.
ValueMap &Value::asMap()
{
    auto *m = std::get_if<std::shared_ptr<ValueMap>>(&m_data);
    if (!m) {
        m_data = std::make_shared<ValueMap>();
        m = std::get_if<std::shared_ptr<ValueMap>>(&m_data);
    } else if (m->use_count() > 1) {
        *m = std::make_shared<ValueMap>(**m);
    }
    return **m;
}

const Value &Value::operator[](const QString &key) const
{
    return asMap().value(key);
}

const Value &Value::at(size_t index) const
{
    const ValueList &l = asList();
    // An index past the end and a value that is no list, whose asList() is empty, both read as
    // null here.
    return index < l.size() ? l[index] : value_support::nullValue();
}

// Overload resolution picks this one on a non-const Value, so even a plain read there detaches a
// shared map and inserts a missing key as null. Read through a const reference to leave the value
// unchanged.
Value &Value::operator[](const QString &key)
{
    return asMap()[key];
}

bool Value::contains(const QString &key) const
{
    return isMap() && asMap().contains(key);
}

size_t Value::size() const
{
    if (isList())
        return asList().size();
    if (isMap())
        return asMap().size();
    return 0;
}

void Value::releaseNested() noexcept
{
    // Most lists and maps (a query's rows) hold no list or map of which they are the last
    // owner: freeing such one goes no deeper than its own items, and needs no work lists.
    const auto ownsNested = [](const Value &item) {
        if (auto *l = std::get_if<std::shared_ptr<ValueList>>(&item.m_data))
            return l->use_count() == 1;
        if (auto *m = std::get_if<std::shared_ptr<ValueMap>>(&item.m_data))
            return m->use_count() == 1;
        return false;
    };
    if (auto *l = std::get_if<std::shared_ptr<ValueList>>(&m_data)) {
        // While another owner remains, nothing is freed here. The count must be tested first: a
        // moved-from value holds an empty pointer, whose count is 0, and reaching through it for
        // begin() would access null.
        if (l->use_count() != 1 || std::none_of((*l)->begin(), (*l)->end(), ownsNested))
            return;
    } else if (auto *m = std::get_if<std::shared_ptr<ValueMap>>(&m_data)) {
        if (m->use_count() != 1 || std::none_of((*m)->begin(), (*m)->end(), [&ownsNested](const auto &entry) {
                return ownsNested(entry.second);
            }))
            return;
    }
    // Takes over each list or map this value is the last owner of, and empties its nested
    // lists and maps into the pending work before freeing it, so no destructor recurses.
    std::vector<std::shared_ptr<ValueList>> lists;
    std::vector<std::shared_ptr<ValueMap>> maps;
    // Only the last owner may take a list or map apart, since other owners still read a shared
    // one. Setting the value to null after the move lets its destructor skip releaseNested().
    const auto take = [&lists, &maps](Value &v) {
        if (auto *l = std::get_if<std::shared_ptr<ValueList>>(&v.m_data)) {
            if (l->use_count() == 1) {
                lists.push_back(std::move(*l));
                v.m_data = std::monostate();
            }
        } else if (auto *m = std::get_if<std::shared_ptr<ValueMap>>(&v.m_data)) {
            if (m->use_count() == 1) {
                maps.push_back(std::move(*m));
                v.m_data = std::monostate();
            }
        }
    };
    // For [[1], [2]] the outer list is taken first; the loop then moves both inner lists to the
    // pending work, frees the outer one, and frees the inner ones in later rounds.
    take(*this);
    while (!lists.empty() || !maps.empty()) {
        if (!lists.empty()) {
            // This local pointer is the last owner and frees the list at the end of the block. By
            // then its nested items are null or still owned elsewhere, so their destructors go no
            // deeper.
            std::shared_ptr<ValueList> list = std::move(lists.back());
            lists.pop_back();
            for (Value &item : *list) {
                if (item.m_data.index() >= size_t(Type::List))
                    take(item);
            }
        } else {
            std::shared_ptr<ValueMap> map = std::move(maps.back());
            maps.pop_back();
            for (auto &entry : *map) {
                if (entry.second.m_data.index() >= size_t(Type::List))
                    take(entry.second);
            }
        }
    }
}

namespace {

// The printed form of a value that is no list or map, added to `out`: numbers are written
// in place, without a text of their own.
void appendScalarText(QString &out, const Value &v)
{
    char buffer[64];
    switch (v.type()) {
    case Value::Type::Int: {
        // The longest int64_t text has 20 characters with its sign, so the buffer always suffices
        // and the error code needs no check.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.toInt()).ptr;
        out += QLatin1String(buffer, qsizetype(end - buffer));
        break;
    }
    case Value::Type::Double: {
        const std::string_view text = doubleText(v.toDouble(), buffer);
        out += QLatin1String(text.data(), qsizetype(text.size()));
        break;
    }
    case Value::Type::String:
        out += v.toQStringView();
        break;
    // Null, booleans, date-times and durations. toString() returns for these before it starts its
    // walk, so the two functions never call each other in a chain.
    default:
        out += v.toString();
    }
}

} // namespace

QString Value::toString() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int:
        return QString::number(toInt());
    case Type::Double:
        return formatDouble(toDouble());
    case Type::String:
        return toQString();
    case Type::DateTime: {
        const QDateTime t = toDateTime();
        // Only UTC times carry the Z; others print their own clock time without a zone. An invalid
        // date-time prints as an empty text.
        return t.toString(t.timeSpec() == Qt::UTC ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz'Z'")
                                                  : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    case Type::Duration:
        return durationText(toDuration());
    case Type::List:
    case Type::Map:
        break;
    }
    QString out;
    // Each frame is one open list or map with the position of its next item, the innermost on top.
    // {a: [1, 2]} writes "{a: ", opens the list, writes "1, 2", and closes first the list and then
    // the map.
    std::vector<value_support::WalkFrame> stack;
    const auto open = [&out, &stack](const Value &v) {
        if (v.isList()) {
            out += QLatin1Char('[');
            stack.push_back({&v.asList(), nullptr, 0});
        } else if (v.isMap()) {
            out += QLatin1Char('{');
            stack.push_back({nullptr, &v.asMap(), 0});
        } else {
            appendScalarText(out, v);
        }
    };
    open(*this);
    while (!stack.empty()) {
        value_support::WalkFrame &frame = stack.back();
        if (frame.next == frame.size()) {
            out += frame.list ? QLatin1Char(']') : QLatin1Char('}');
            stack.pop_back();
            continue;
        }
        // `next` is still 0 before the first item, so commas stand only between items and an empty
        // list prints as [].
        if (frame.next)
            out += QStringLiteral(", ");
        // Advanced before open(), which may push a frame and move the others in memory. When the
        // walk comes back to this frame, it must already be past the item.
        const size_t i = frame.next++;
        if (frame.list) {
            open((*frame.list)[i]);
        } else {
            const auto &[key, value] = *(frame.map->begin() + ptrdiff_t(i));
            out += key;
            out += QLatin1String(": ");
            open(value); // may grow the stack: frame is not used after this
        }
    }
    return out;
}

bool Value::operator==(const Value &other) const
{
    // Pairs still to compare; lists and maps push their items' pairs.
    std::vector<std::pair<const Value *, const Value *>> pending{{this, &other}};
    // Pairs are taken from the end, so the order of comparison is not the order of the items; the
    // first difference settles the result.
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->type() != b->type())
            return false;
        switch (a->type()) {
        case Type::List: {
            const ValueList &la = a->asList();
            const ValueList &lb = b->asList();
            // Copies that still share one list are equal without looking at the items, which keeps
            // comparing unchanged copies cheap.
            if (&la == &lb)
                break;
            if (la.size() != lb.size())
                return false;
            for (size_t i = 0; i < la.size(); ++i)
                pending.emplace_back(&la[i], &lb[i]);
            break;
        }
        case Type::Map: {
            const ValueMap &ma = a->asMap();
            const ValueMap &mb = b->asMap();
            if (&ma == &mb)
                break;
            if (ma.size() != mb.size())
                return false;
            // One direction is enough: with equal sizes and distinct keys, finding each key of
            // `ma` in `mb` leaves no key of `mb` over. Looking up by key also makes the insertion
            // order irrelevant.
            for (const auto &[key, value] : ma) {
                const Value *o = mb.find(key);
                if (!o)
                    return false;
                pending.emplace_back(&value, o);
            }
            break;
        }
        default:
            // Both sides hold the same alternative here, so the variant compares the scalars
            // themselves; date-times go through StoredDateTime's operator, and a NaN differs from
            // itself as for plain doubles.
            if (!(a->m_data == b->m_data))
                return false;
        }
    }
    return true;
}

} // namespace zavoriz

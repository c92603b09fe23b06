#include "core/value.h"

#include "core/json_reader.h"
#include "core/value_keys.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zavoriz {

namespace {

const Value &nullValue()
{
    static const Value null;
    return null;
}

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

// Maps smaller than this are searched linearly (most keys differ in length, so a miss is cheap);
// query rows of a dozen keys then need no table of their own.
constexpr size_t indexThreshold = 16;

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

// One open list or map of a walk over nested values.
struct WalkFrame {
    const ValueList *list = nullptr;
    const ValueMap *map = nullptr;
    size_t next = 0;
    size_t size() const { return list ? list->size() : map->size(); }
};

}  // namespace

QString formatDouble(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == 0)
        return std::signbit(d) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const double magnitude = std::fabs(d);
    char buffer[64];
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // Shortest round-trip digits in fixed notation; integral values keep ".0".
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
        std::string text(buffer, ec == std::errc() ? end : buffer);
        if (text.find('.') == std::string::npos)
            text += ".0";
        return QString::fromStdString(text);
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // to_chars writes 1e+21 and 1e-07; the exponent has no leading zeros in the printed form.
    const auto e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        char sign = text[e + 1];
        std::string digits = text.substr(e + 2);
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        text = mantissa + "e" + sign + digits;
    }
    return QString::fromStdString(text);
}

Value::Value(const Value &) = default;
Value::Value(Value &&) noexcept = default;
Value &Value::operator=(const Value &) = default;
Value &Value::operator=(Value &&) noexcept = default;

Value::~Value()
{
    if (m_data.index() >= size_t(Type::List))
        releaseNested();
}

Value::Value(ValueList list) : m_data(std::make_shared<ValueList>(std::move(list))) {}

Value::Value(ValueMap map) : m_data(std::make_shared<ValueMap>(std::move(map))) {}

Value Value::localDateTime(qint64 msecsSinceEpoch)
{
    // Years 1 to 9999: the C library converts every instant in them. Others are made at once,
    // as QDateTime makes them (an invalid one, say).
    constexpr qint64 first = -62'135'596'800'000;   // 0001-01-01T00:00:00Z
    constexpr qint64 last = 253'402'300'799'999;    // 9999-12-31T23:59:59.999Z
    Value v;
    if (msecsSinceEpoch >= first && msecsSinceEpoch <= last)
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
    return Duration::zero();
}

const ValueList &Value::asList() const
{
    if (auto *l = std::get_if<std::shared_ptr<ValueList>>(&m_data))
        return **l;
    return emptyList();
}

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
    return index < l.size() ? l[index] : nullValue();
}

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
        if (l->use_count() != 1 || std::none_of((*l)->begin(), (*l)->end(), ownsNested))
            return;
    } else if (auto *m = std::get_if<std::shared_ptr<ValueMap>>(&m_data)) {
        if (m->use_count() != 1 ||
            std::none_of((*m)->begin(), (*m)->end(), [&ownsNested](const auto &entry) { return ownsNested(entry.second); }))
            return;
    }
    // Takes over each list or map this value is the last owner of, and empties its nested
    // lists and maps into the pending work before freeing it, so no destructor recurses.
    std::vector<std::shared_ptr<ValueList>> lists;
    std::vector<std::shared_ptr<ValueMap>> maps;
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
    take(*this);
    while (!lists.empty() || !maps.empty()) {
        if (!lists.empty()) {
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
    std::vector<WalkFrame> stack;
    const auto open = [&out, &stack](const Value &v) {
        if (v.isList()) {
            out += QLatin1Char('[');
            stack.push_back({&v.asList(), nullptr, 0});
        } else if (v.isMap()) {
            out += QLatin1Char('{');
            stack.push_back({nullptr, &v.asMap(), 0});
        } else {
            out += v.toString();
        }
    };
    open(*this);
    while (!stack.empty()) {
        WalkFrame &frame = stack.back();
        if (frame.next == frame.size()) {
            out += frame.list ? QLatin1Char(']') : QLatin1Char('}');
            stack.pop_back();
            continue;
        }
        if (frame.next)
            out += QStringLiteral(", ");
        const size_t i = frame.next++;
        if (frame.list) {
            open((*frame.list)[i]);
        } else {
            const auto &[key, value] = *(frame.map->begin() + ptrdiff_t(i));
            out += key + QStringLiteral(": ");
            open(value);   // may grow the stack: frame is not used after this
        }
    }
    return out;
}

namespace {

nlohmann::ordered_json scalarJson(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return v.toBool();
    case Value::Type::Int:
        return v.toInt();
    case Value::Type::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return nullptr;   // JSON has no NaN or infinity
        return d;
    }
    case Value::Type::String:
        return v.toQString().toStdString();
    case Value::Type::DateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    case Value::Type::Duration:
        return int64_t(v.toDuration().count());
    case Value::Type::List:
        return nlohmann::ordered_json::array();
    case Value::Type::Map:
        return nlohmann::ordered_json::object();
    }
    return nullptr;
}

}  // namespace

nlohmann::ordered_json Value::toJson() const
{
    nlohmann::ordered_json root = scalarJson(*this);
    // Each frame fills one array or object. Only the innermost one grows, so the references to
    // the outer ones stay valid.
    struct Frame {
        WalkFrame walk;
        nlohmann::ordered_json *target;
    };
    std::vector<Frame> stack;
    const auto push = [&stack](const Value &v, nlohmann::ordered_json &target) {
        if (v.isList())
            stack.push_back({{&v.asList(), nullptr, 0}, &target});
        else if (v.isMap())
            stack.push_back({{nullptr, &v.asMap(), 0}, &target});
    };
    push(*this, root);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.walk.next == frame.walk.size()) {
            stack.pop_back();
            continue;
        }
        const size_t i = frame.walk.next++;
        if (frame.walk.list) {
            const Value &item = (*frame.walk.list)[i];
            frame.target->push_back(scalarJson(item));
            push(item, frame.target->back());
        } else {
            const auto &[key, value] = *(frame.walk.map->begin() + ptrdiff_t(i));
            nlohmann::ordered_json &slot = (*frame.target)[key.toStdString()];
            slot = scalarJson(value);
            push(value, slot);
        }
    }
    return root;
}

Value Value::fromJson(const nlohmann::ordered_json &json)
{
    using Json = nlohmann::ordered_json;
    const auto scalar = [](const Json &j) -> Value {
        switch (j.type()) {
        case Json::value_t::boolean:
            return j.get<bool>();
        case Json::value_t::number_integer:
            return j.get<int64_t>();
        case Json::value_t::number_unsigned: {
            const uint64_t u = j.get<uint64_t>();
            if (u > uint64_t(INT64_MAX))
                return double(u);
            return int64_t(u);
        }
        case Json::value_t::number_float:
            return j.get<double>();
        case Json::value_t::string:
            return QString::fromStdString(j.get_ref<const std::string &>());
        case Json::value_t::array:
            return ValueList();
        case Json::value_t::object:
            return ValueMap();
        default:
            return {};
        }
    };
    // A frame builds one list or map from its JSON; a finished frame is added to the one below.
    struct Frame {
        const Json *json;
        Json::const_iterator next;
        ValueList list;
        ValueMap map;
        QString key;   // the key of this frame's value in the enclosing object
    };
    if (!json.is_structured())
        return scalar(json);
    std::vector<Frame> stack;
    stack.push_back({&json, json.cbegin(), {}, {}, {}});
    Value result;
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.json->cend()) {
            Value done = frame.json->is_array() ? Value(std::move(frame.list)) : Value(std::move(frame.map));
            const QString key = std::move(frame.key);
            stack.pop_back();
            if (stack.empty()) {
                result = std::move(done);
            } else if (stack.back().json->is_array()) {
                stack.back().list.push_back(std::move(done));
            } else {
                stack.back().map.insert(key, std::move(done));
            }
            continue;
        }
        const auto it = frame.next++;
        const Json &item = *it;
        QString key = frame.json->is_object() ? QString::fromStdString(it.key()) : QString();
        if (item.is_structured()) {
            stack.push_back({&item, item.cbegin(), {}, {}, std::move(key)});   // frame not used after
        } else if (frame.json->is_array()) {
            frame.list.push_back(scalar(item));
        } else {
            frame.map.insert(key, scalar(item));
        }
    }
    return result;
}

QByteArray Value::toJsonText(int indent) const
{
    std::string out;
    const bool pretty = indent >= 0;
    const auto newline = [&out, pretty, indent](size_t depth) {
        if (!pretty)
            return;
        out += '\n';
        out.append(depth * size_t(indent), ' ');
    };
    const auto quoted = [](const QString &text) {
        return nlohmann::ordered_json(text.toStdString()).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    std::vector<WalkFrame> stack;
    const auto open = [&](const Value &v) {
        if (v.isList() && !v.asList().empty()) {
            out += '[';
            stack.push_back({&v.asList(), nullptr, 0});
        } else if (v.isMap() && !v.asMap().isEmpty()) {
            out += '{';
            stack.push_back({nullptr, &v.asMap(), 0});
        } else if (v.isString()) {
            out += quoted(v.toQString());
        } else {
            out += scalarJson(v).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
    };
    open(*this);
    while (!stack.empty()) {
        WalkFrame &frame = stack.back();
        if (frame.next == frame.size()) {
            const bool list = frame.list != nullptr;
            stack.pop_back();
            newline(stack.size());
            out += list ? ']' : '}';
            continue;
        }
        if (frame.next)
            out += ',';
        newline(stack.size());
        const size_t i = frame.next++;
        if (frame.list) {
            open((*frame.list)[i]);
        } else {
            const auto &[key, value] = *(frame.map->begin() + ptrdiff_t(i));
            out += quoted(key);
            out += pretty ? ": " : ":";
            open(value);   // may grow the stack: frame is not used after this
        }
    }
    return QByteArray::fromStdString(out);
}

namespace {

// Builds a Value straight from the parser's events: containers on an explicit stack, the
// nesting bounded by maxJsonDepth.
class ValueJsonReader final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    explicit ValueJsonReader(std::string_view text) : m_text(text) {}

    bool null() override { return add(Value()); }
    bool boolean(bool b) override { return add(b); }
    bool number_integer(number_integer_t i) override { return add(int64_t(i)); }
    bool number_unsigned(number_unsigned_t u) override
    {
        return add(u > uint64_t(INT64_MAX) ? Value(double(u)) : Value(int64_t(u)));
    }
    bool number_float(number_float_t d, const string_t &) override { return add(double(d)); }
    bool string(string_t &s) override { return add(QString::fromStdString(s)); }
    bool binary(binary_t &) override { return add(Value()); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t &k) override
    {
        m_stack.back().key = QString::fromStdString(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        m_error = jsonSyntaxErrorText(m_text, position);
        return false;
    }

    Value takeResult() { return std::move(m_result); }
    const QString &error() const { return m_error; }

private:
    struct Frame {
        bool isMap = false;
        ValueList list;
        ValueMap map;
        QString key;
    };

    bool add(Value v)
    {
        if (m_stack.empty()) {
            m_result = std::move(v);
            return true;
        }
        Frame &top = m_stack.back();
        if (top.isMap)
            top.map.insert(top.key, std::move(v));
        else
            top.list.push_back(std::move(v));
        return true;
    }
    bool open(bool isMap)
    {
        if (m_stack.size() >= size_t(maxJsonDepth)) {
            m_error = QStringLiteral("JSON nested too deeply");
            return false;
        }
        m_stack.push_back({isMap, {}, {}, {}});
        return true;
    }
    bool close()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        return add(frame.isMap ? Value(std::move(frame.map)) : Value(std::move(frame.list)));
    }

    std::string_view m_text;
    std::vector<Frame> m_stack;
    Value m_result;
    QString m_error;
};

}  // namespace

std::optional<Value> Value::parseJson(std::string_view text, QString *error)
{
    ValueJsonReader reader(text);
    bool ok = false;
    try {
        ok = nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const std::exception &) {
        // The reader reports every failure through its events; this is only a safety net
        // (allocation failure on a huge document, say).
        ok = false;
    }
    if (!ok) {
        if (error)
            *error = reader.error().isEmpty() ? QStringLiteral("JSON could not be read") : reader.error();
        return std::nullopt;
    }
    return reader.takeResult();
}

std::optional<Value> Value::parseJson(const QByteArray &text, QString *error)
{
    return parseJson(std::string_view(text.constData(), size_t(text.size())), error);
}

bool Value::operator==(const Value &other) const
{
    // Pairs still to compare; lists and maps push their items' pairs.
    std::vector<std::pair<const Value *, const Value *>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->type() != b->type())
            return false;
        switch (a->type()) {
        case Type::List: {
            const ValueList &la = a->asList();
            const ValueList &lb = b->asList();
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
            for (const auto &[key, value] : ma) {
                const Value *o = mb.find(key);
                if (!o)
                    return false;
                pending.emplace_back(&value, o);
            }
            break;
        }
        default:
            if (!(a->m_data == b->m_data))
                return false;
        }
    }
    return true;
}

ValueMap::ValueMap(const ValueMap &) = default;
ValueMap::ValueMap(ValueMap &&) noexcept = default;
ValueMap &ValueMap::operator=(const ValueMap &) = default;
ValueMap &ValueMap::operator=(ValueMap &&) noexcept = default;
ValueMap::~ValueMap() = default;

ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    reserve(entries.size());
    for (const auto &[key, value] : entries)
        insert(key, value);
}

void ValueMap::reserve(size_t count)
{
    m_entries.reserve(count);
}

namespace {

// Slots hold the entry position plus one in their low half (0: free) and 32 bits of the key's
// hash in their high half, so most probes end without comparing text.
uint32_t valueMapHash(const QString &key)
{
    // Eight bytes of the UTF-16 text per step, each step multiplied and folded, then a final
    // avalanche, so the low bits that index the table depend on every character. Rows of query
    // results hash a dozen keys each: this costs a few nanoseconds where qHash costs tens.
    constexpr uint64_t k = 0x9E3779B97F4A7C15ULL;
    const auto *bytes = reinterpret_cast<const unsigned char *>(key.constData());
    size_t size = size_t(key.size()) * sizeof(QChar);
    uint64_t h = k ^ (uint64_t(size) * 0xC2B2AE3D27D4EB4FULL);
    const auto step = [&h](uint64_t word) {
        h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
    };
    for (; size >= 8; size -= 8, bytes += 8) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        step(word);
    }
    if (size > 0) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, size);
        step(word);
    }
    h ^= h >> 31;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 32;
    return uint32_t(h);
}

}  // namespace

ptrdiff_t ValueMap::indexOf(const QString &key) const
{
    if (m_slots.empty()) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (isSameKey(m_entries[i].first, key))
                return ptrdiff_t(i);
        }
        return -1;
    }
    return indexOf(key, valueMapHash(key));
}

ptrdiff_t ValueMap::indexOf(const QString &key, uint32_t hash, size_t *freeSlot) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint64_t s = m_slots[slot];
        const uint32_t entry = uint32_t(s);
        if (entry == 0) {
            if (freeSlot)
                *freeSlot = slot;
            return -1;
        }
        if (uint32_t(s >> 32) == hash && isSameKey(m_entries[entry - 1].first, key))
            return ptrdiff_t(entry - 1);
    }
}

void ValueMap::rebuildIndex()
{
    const std::vector<uint64_t> old = std::move(m_slots);
    m_slots.clear();
    if (m_entries.size() < indexThreshold)
        return;
    size_t capacity = 32;
    while (capacity < m_entries.size() * 2 + 2)
        capacity *= 2;
    m_slots.assign(capacity, 0);
    const size_t mask = capacity - 1;
    const auto place = [this, mask](uint64_t slotValue) {
        size_t slot = uint32_t(slotValue >> 32) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = slotValue;
    };
    // The old table holds the first entries with their hashes; only the ones after it hash.
    size_t indexed = 0;
    for (uint64_t s : old) {
        if (uint32_t(s) != 0) {
            place(s);
            ++indexed;
        }
    }
    for (size_t i = indexed; i < m_entries.size(); ++i)
        place((uint64_t(valueMapHash(m_entries[i].first)) << 32) | uint32_t(i + 1));
}

const Value *ValueMap::find(const QString &key) const
{
    const ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[size_t(i)].second;
}

Value *ValueMap::find(const QString &key)
{
    const ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &m_entries[size_t(i)].second;
}

const Value &ValueMap::value(const QString &key) const
{
    const Value *v = find(key);
    return v ? *v : nullValue();
}

std::vector<QString> ValueMap::keys() const
{
    std::vector<QString> out;
    out.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        out.push_back(entry.first);
    return out;
}

Value &ValueMap::operator[](const QString &key)
{
    if (m_slots.empty()) {
        const ptrdiff_t i = indexOf(key);
        if (i >= 0)
            return m_entries[size_t(i)].second;
        m_entries.emplace_back(key, Value());
        if (m_entries.size() >= indexThreshold)
            rebuildIndex();
        return m_entries.back().second;
    }
    const uint32_t hash = valueMapHash(key);
    size_t freeSlot = 0;
    const ptrdiff_t i = indexOf(key, hash, &freeSlot);
    if (i >= 0)
        return m_entries[size_t(i)].second;
    m_entries.emplace_back(key, Value());
    // At most half full, so probes stay short and a free slot always exists.
    if (m_entries.size() * 2 > m_slots.size())
        rebuildIndex();
    else
        m_slots[freeSlot] = (uint64_t(hash) << 32) | uint32_t(m_entries.size());
    return m_entries.back().second;
}

void ValueMap::insert(const QString &key, Value value)
{
    (*this)[key] = std::move(value);
}

void ValueMap::append(const QString &key, Value value)
{
    Q_ASSERT(indexOf(key) < 0);
    if (!m_slots.empty() || m_entries.size() + 1 >= indexThreshold) {
        (*this)[key] = std::move(value);   // keeps the table of a large map
        return;
    }
    m_entries.emplace_back(key, std::move(value));
}

bool ValueMap::remove(const QString &key)
{
    const ptrdiff_t i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    // Positions after the removed entry moved: index again from scratch.
    m_slots.clear();
    rebuildIndex();
    return true;
}

bool ValueMap::operator==(const ValueMap &other) const
{
    if (size() != other.size())
        return false;
    for (const auto &[key, value] : m_entries) {
        const Value *o = other.find(key);
        if (!o || !(*o == value))
            return false;
    }
    return true;
}

}  // namespace zavoriz

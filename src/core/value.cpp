#include "core/value.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>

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

constexpr size_t indexThreshold = 12;

QString listToString(const ValueList &list)
{
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += list[i].toString();
    }
    return out + QLatin1Char(']');
}

QString mapToString(const ValueMap &map)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto &[key, value] : map) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += key + QStringLiteral(": ") + value.toString();
    }
    return out + QLatin1Char('}');
}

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

Value::Value(ValueList list) : m_data(std::make_shared<ValueList>(std::move(list))) {}

Value::Value(ValueMap map) : m_data(std::make_shared<ValueMap>(std::move(map))) {}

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

QDateTime Value::toDateTime() const
{
    if (auto *t = std::get_if<QDateTime>(&m_data))
        return *t;
    return {};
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
    case Type::Duration: {
        // Dart's form: H:MM:SS.microseconds
        int64_t us = toDuration().count();
        const bool negative = us < 0;
        if (negative)
            us = -us;
        const int64_t hours = us / 3600000000LL;
        const int64_t minutes = us / 60000000LL % 60;
        const int64_t seconds = us / 1000000LL % 60;
        const int64_t micros = us % 1000000LL;
        return QStringLiteral("%1%2:%3:%4.%5")
            .arg(negative ? QStringLiteral("-") : QString())
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'))
            .arg(micros, 6, 10, QLatin1Char('0'));
    }
    case Type::List:
        return listToString(asList());
    case Type::Map:
        return mapToString(asMap());
    }
    return {};
}

nlohmann::ordered_json Value::toJson() const
{
    switch (type()) {
    case Type::Null:
        return nullptr;
    case Type::Bool:
        return toBool();
    case Type::Int:
        return toInt();
    case Type::Double: {
        const double d = toDouble();
        if (!std::isfinite(d))
            return nullptr;   // JSON has no NaN or infinity
        return d;
    }
    case Type::String:
        return toQString().toStdString();
    case Type::DateTime:
        return toDateTime().toString(Qt::ISODateWithMs).toStdString();
    case Type::Duration:
        return int64_t(toDuration().count());
    case Type::List: {
        auto array = nlohmann::ordered_json::array();
        for (const Value &v : asList())
            array.push_back(v.toJson());
        return array;
    }
    case Type::Map: {
        auto object = nlohmann::ordered_json::object();
        for (const auto &[key, value] : asMap())
            object[key.toStdString()] = value.toJson();
        return object;
    }
    }
    return nullptr;
}

Value Value::fromJson(const nlohmann::ordered_json &json)
{
    switch (json.type()) {
    case nlohmann::ordered_json::value_t::null:
    case nlohmann::ordered_json::value_t::discarded:
        return {};
    case nlohmann::ordered_json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
        return json.get<int64_t>();
    case nlohmann::ordered_json::value_t::number_unsigned: {
        const uint64_t u = json.get<uint64_t>();
        if (u > uint64_t(INT64_MAX))
            return double(u);
        return int64_t(u);
    }
    case nlohmann::ordered_json::value_t::number_float:
        return json.get<double>();
    case nlohmann::ordered_json::value_t::string:
        return QString::fromStdString(json.get_ref<const std::string &>());
    case nlohmann::ordered_json::value_t::array: {
        ValueList list;
        list.reserve(json.size());
        for (const auto &item : json)
            list.push_back(fromJson(item));
        return Value(std::move(list));
    }
    case nlohmann::ordered_json::value_t::object: {
        ValueMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(QString::fromStdString(it.key()), fromJson(it.value()));
        return Value(std::move(map));
    }
    case nlohmann::ordered_json::value_t::binary:
        return {};
    }
    return {};
}

QByteArray Value::toJsonText(int indent) const
{
    return QByteArray::fromStdString(toJson().dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<Value> Value::parseJson(const QByteArray &text, QString *error)
{
    try {
        return fromJson(nlohmann::ordered_json::parse(text.begin(), text.end()));
    } catch (const nlohmann::json::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

bool Value::operator==(const Value &other) const
{
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::List:
        return asList() == other.asList();
    case Type::Map:
        return asMap() == other.asMap();
    default:
        return m_data == other.m_data;
    }
}

ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

ptrdiff_t ValueMap::indexOf(const QString &key) const
{
    if (m_entries.size() < indexThreshold) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == key)
                return ptrdiff_t(i);
        }
        return -1;
    }
    if (!m_index || m_index->size() != m_entries.size())
        rebuildIndex();
    const size_t h = qHash(key);
    auto it = std::lower_bound(m_index->begin(), m_index->end(), std::pair<size_t, uint32_t>(h, 0));
    for (; it != m_index->end() && it->first == h; ++it) {
        if (m_entries[it->second].first == key)
            return it->second;
    }
    return -1;
}

void ValueMap::rebuildIndex() const
{
    auto index = std::make_shared<std::vector<std::pair<size_t, uint32_t>>>();
    index->reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        index->emplace_back(qHash(m_entries[i].first), uint32_t(i));
    std::sort(index->begin(), index->end());
    m_index = std::move(index);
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
    const ptrdiff_t i = indexOf(key);
    if (i >= 0)
        return m_entries[size_t(i)].second;
    m_entries.emplace_back(key, Value());
    m_index.reset();
    return m_entries.back().second;
}

void ValueMap::insert(const QString &key, Value value)
{
    (*this)[key] = std::move(value);
}

bool ValueMap::remove(const QString &key)
{
    const ptrdiff_t i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    m_index.reset();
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

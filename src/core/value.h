#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zavoriz {

class Value;
class ValueMap;
using ValueList = std::vector<Value>;

// A dynamic value: the rows, maps and configurations that many parts of the app pass around.
// Ints and doubles stay apart (1 is not 1.0). Lists and maps are shared copy-on-write, so copying
// a Value is cheap; a mutable accessor detaches first. Any thread may use its own copies.
class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, DateTime, Duration, List, Map };
    using Duration = std::chrono::microseconds;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(int64_t(i)) {}
    Value(unsigned i) : m_data(int64_t(i)) {}
    Value(long i) : m_data(int64_t(i)) {}
    Value(long long i) : m_data(int64_t(i)) {}
    Value(unsigned long i) : m_data(int64_t(i)) {}
    Value(unsigned long long i) : m_data(int64_t(i)) {}
    Value(double d) : m_data(d) {}
    Value(const char *s) : m_data(QString::fromUtf8(s)) {}
    Value(const QString &s) : m_data(s) {}
    Value(QString &&s) : m_data(std::move(s)) {}
    Value(const std::string &s) : m_data(QString::fromStdString(s)) {}
    Value(const QDateTime &t) : m_data(StoredDateTime{t}) {}
    Value(Duration d) : m_data(d) {}
    Value(ValueList list);
    Value(ValueMap map);
    // Copies share lists and maps; the destructor frees nested lists and maps without recursion,
    // so a value nested any depth (a script's result, say) never overflows the stack.
    // Defined in value.cpp: inline, the variant's copy, move and destroy code was compiled again
    // in every file that copies a Value, about a third of a second of build time each.
    Value(const Value &);
    Value(Value &&) noexcept;
    Value &operator=(const Value &);
    Value &operator=(Value &&) noexcept;
    ~Value();
    template <typename T> Value(const std::optional<T> &o)
    {
        if (o)
            *this = Value(*o);
    }

    // A local date-time given as its instant: it reads, prints and compares as
    // QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime), but that QDateTime is made only when
    // toDateTime() asks for it. Making a local QDateTime costs a zone conversion in the C library
    // and reading its instant another; query rows of years hold one or more each.
    static Value localDateTime(qint64 msecsSinceEpoch);
    // Whether localDateTime() keeps this instant as it is (years 1 to 9999); others it makes as
    // QDateTime makes them.
    static bool keepsLocalInstant(qint64 msecsSinceEpoch)
    {
        return msecsSinceEpoch >= -62'135'596'800'000 && msecsSinceEpoch <= 253'402'300'799'999;
    }
    static Value list(std::initializer_list<Value> items = {});
    static Value map(std::initializer_list<std::pair<QString, Value>> entries = {});

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isDateTime() const { return type() == Type::DateTime; }
    bool isDuration() const { return type() == Type::Duration; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Typed reads: the fallback when the value is of another type. toDouble() also reads ints,
    // toInt() also reads doubles (truncating); neither parses text.
    bool toBool(bool fallback = false) const;
    int64_t toInt(int64_t fallback = 0) const;
    double toDouble(double fallback = 0.0) const;
    QString toQString(const QString &fallback = {}) const;
    // A string's text without a copy, valid while this value is unchanged; empty for other types.
    QStringView toQStringView() const;
    QDateTime toDateTime() const;
    // The instant of a valid date-time in milliseconds since the epoch, read without a QDateTime
    // where the value holds the instant; nullopt for other types and invalid date-times.
    std::optional<qint64> toMSecsSinceEpoch() const;
    // The instant of a date-time made by localDateTime(), read without the C library; nullopt
    // for every other value (a date-time made from a QDateTime included).
    std::optional<qint64> localInstant() const;
    Duration toDuration() const;
    std::optional<double> number() const; // int or double as double, else nullopt

    const ValueList &asList() const; // empty list when not a list
    ValueList &asList();             // turns a non-list into an empty list
    const ValueMap &asMap() const;   // empty map when not a map
    ValueMap &asMap();               // turns a non-map into an empty map

    // Map and list shortcuts; a missing key or index reads as null.
    const Value &operator[](const QString &key) const;
    const Value &operator[](const char *key) const { return (*this)[QString::fromUtf8(key)]; }
    const Value &at(size_t index) const;
    Value &operator[](const QString &key); // inserts (turns this into a map)
    Value &operator[](const char *key) { return (*this)[QString::fromUtf8(key)]; }
    bool contains(const QString &key) const;
    size_t size() const; // items of a list or map, else 0

    // Every conversion and comparison below walks nested values with an explicit stack, never by
    // recursion.
    // The text a user or a log sees, in the form the rest of the app prints values:
    // 1, 1.0, 0.30000000000000004, 1e+21, [1, 2], {a: 1}, null.
    QString toString() const;

    nlohmann::ordered_json toJson() const;
    static Value fromJson(const nlohmann::ordered_json &json);
    // The JSON text, as nlohmann's dump writes it (compact for a negative indent).
    QByteArray toJsonText(int indent = -1) const;
    // The reading path for all JSON from files, settings and the network: parses the text straight
    // into a Value, refusing input nested deeper than maxJsonDepth ("JSON nested too deeply").
    // On malformed input returns nullopt and, when given, sets *error to a text that names the
    // place (line and column) but never quotes the input, which may hold a secret.
    static std::optional<Value> parseJson(const QByteArray &text, QString *error = nullptr);
    static std::optional<Value> parseJson(std::string_view text, QString *error = nullptr);
    static std::optional<Value> parseJson(const char *text, QString *error = nullptr)
    {
        return parseJson(std::string_view(text), error);
    }

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

private:
    // A date-time as held: a QDateTime, or a local date-time as its instant (see localDateTime()).
    struct StoredDateTime {
        QDateTime dateTime;    // when !isLocalInstant
        qint64 localMSecs = 0; // when isLocalInstant
        bool isLocalInstant = false;
        bool operator==(const StoredDateTime &other) const;
    };

    void releaseNested() noexcept;

    std::variant<std::monostate, bool, int64_t, double, QString, StoredDateTime, Duration,
                 std::shared_ptr<ValueList>, std::shared_ptr<ValueMap>>
        m_data;
};

// A map from text to Value that keeps its keys in insertion order.
class ValueMap {
public:
    using Entry = std::pair<QString, Value>;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);
    ValueMap(const ValueMap &);
    ValueMap(ValueMap &&) noexcept;
    ValueMap &operator=(const ValueMap &);
    ValueMap &operator=(ValueMap &&) noexcept;
    ~ValueMap();

    void reserve(size_t count);
    // Removes every entry, keeping the memory for the next ones.
    void clear();
    // Keeps the first `count` entries.
    void truncate(size_t count);

    bool isEmpty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    const Value *find(const QString &key) const;
    Value *find(const QString &key);
    const Value &value(const QString &key) const; // null when missing
    std::vector<QString> keys() const;

    Value &operator[](const QString &key);        // inserts null at the end when missing
    void insert(const QString &key, Value value); // replaces in place, or appends
    // Appends an entry whose key the map does not hold: what the caller knows of the rows it
    // makes from distinct names. Small maps take it without looking their keys through.
    void append(const QString &key, Value value);
    bool remove(const QString &key);

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

    // Equal when the same keys map to equal values; order does not matter.
    bool operator==(const ValueMap &other) const;

private:
    ptrdiff_t indexOf(const QString &key) const;
    // With freeSlot: where a missing key would go.
    ptrdiff_t indexOf(const QString &key, uint32_t hash, size_t *freeSlot = nullptr) const;
    void rebuildIndex();

    std::vector<Entry> m_entries;
    // Open-addressed hash table of entry positions (and hashes), kept once a map has 16 entries;
    // smaller maps are searched linearly. Insertion and lookup are
    // amortised constant time. Only non-const members change it, so const lookups on a map that
    // several threads share are safe.
    std::vector<uint64_t> m_slots;
};

// The deepest nesting of arrays and objects that JSON read from outside may have.
inline constexpr int maxJsonDepth = 512;

// Prints a double the way Dart does: 1.0, 0.1, 1e+21, NaN, Infinity.
QString formatDouble(double d);

} // namespace zavoriz

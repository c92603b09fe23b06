#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dart {

struct Object;
struct ClassInfo;
class Value;

// A runtime type as scripts spell it: int, String?, List<Map<String, dynamic>>, a user class.
struct TypeRef {
    enum class Base : uint8_t {
        Dynamic, Object, Void, Null, Never, Num, Int, Double, String, Bool, List, Map, Set,
        Iterable, Function, DateTime, Duration, MapEntry, Exception, Error, Type, Class, Unknown
    };
    Base base = Base::Dynamic;
    bool nullable = false;
    const ClassInfo *cls = nullptr;   // Base::Class
    std::string name;                 // Base::Class / Unknown / Error and Exception kinds
    std::vector<TypeRef> args;

    static TypeRef dynamicType() { return {}; }
    static TypeRef of(Base b) { TypeRef t; t.base = b; return t; }
    std::string toString() const;
    bool isTop() const { return base == Base::Dynamic || base == Base::Void || (base == Base::Object && nullable); }
};

// A script value: null, bool, int (64-bit), double, or a reference to a heap object.
// Copies are cheap (objects are shared). A value belongs to the thread running its program.
class Value {
public:
    enum class Kind : uint8_t { Null, Bool, Int, Double, Object };

    Value() : m_i(0) {}
    static Value null() { return {}; }
    static Value boolean(bool b) { Value v; v.m_kind = Kind::Bool; v.m_b = b; return v; }
    static Value integer(int64_t i) { Value v; v.m_kind = Kind::Int; v.m_i = i; return v; }
    static Value number(double d) { Value v; v.m_kind = Kind::Double; v.m_d = d; return v; }
    static Value object(std::shared_ptr<Object> o);

    // Host-side constructors.
    static Value string(std::string utf8);
    static Value list(std::vector<Value> items, TypeRef elementType = {});
    // A map with String keys typed Map<String, dynamic>.
    static Value stringMap(std::vector<std::pair<std::string, Value>> entries);
    static Value map(std::vector<std::pair<Value, Value>> entries, TypeRef keyType = {}, TypeRef valueType = {});
    static Value dateTime(int64_t microsecondsSinceEpoch, bool isUtc);
    static Value duration(int64_t microseconds);
    using HostFunction = std::function<Value(const std::vector<Value> &arguments)>;
    static Value hostFunction(HostFunction fn, std::string name = "hostFunction");

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isInt() const { return m_kind == Kind::Int; }
    bool isDouble() const { return m_kind == Kind::Double; }
    bool isNum() const { return m_kind == Kind::Int || m_kind == Kind::Double; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isString() const;
    bool isList() const;
    bool isMap() const;
    bool isSet() const;
    bool isDateTime() const;
    bool isDuration() const;
    bool isFunction() const;

    bool asBool() const { return m_b; }
    int64_t asInt() const { return m_i; }
    double asDouble() const { return m_d; }
    double toDouble() const { return m_kind == Kind::Int ? double(m_i) : m_d; }
    Object *obj() const { return m_o.get(); }
    const std::shared_ptr<Object> &objRef() const { return m_o; }

    // Host-side readers (valid only for the matching kind).
    const std::string &str() const;
    const std::vector<Value> &listItems() const;
    std::vector<std::pair<Value, Value>> mapEntries() const;
    int64_t dateTimeMicros() const;
    bool dateTimeIsUtc() const;
    int64_t durationMicros() const;

    // Dart's runtimeType text: int, String, List<int>, _Map<String, dynamic>, Foo.
    std::string typeName() const;
    // Dart's toString for built-in values; instances of script classes print as
    // "Instance of 'Foo'" (their toString override needs the interpreter: Program::toText).
    std::string toText() const;

    bool identical(const Value &other) const;

private:
    Kind m_kind = Kind::Null;
    union {
        bool m_b;
        int64_t m_i;
        double m_d;
    };
    std::shared_ptr<Object> m_o;
};

// Dart's printing of doubles: 1.0, 0.30000000000000004, 1e+21, 1e-7, NaN, Infinity.
std::string formatDouble(double d);

}  // namespace dart

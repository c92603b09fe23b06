#pragma once

#include "dart/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dart {

struct FunctionDecl;
struct Env;
class Interp;

enum class ObjKind : uint8_t {
    String, List, Map, Set, Function, Instance, ClassRef, DateTime, Duration, MapEntry, Random,
    Error, Namespace, TypeValue
};

struct Object;
// Releases a value's references without recursing: deeply nested lists or chains of
// scopes are freed one at a time instead of by nested destructor calls.
void releaseLater(std::vector<Value> &values);

// The memory one run may hold at once. While a run is active on a thread, every object made
// on that thread takes its share (a flat part for the object, plus its text or element storage),
// and gives it back when it dies; the run stops at the first share past the limit. The count is
// the interpreter's own, so a script gets the same bound on every machine.
struct MemoryBudget {
    uint64_t live = 0;
    uint64_t limit = 0;
    uint32_t run = 0;
};
// The budget of the run active on this thread, or null.
MemoryBudget *&activeBudget();

struct Object {
    // What an object costs besides its text or elements: the object, its reference count block
    // and the allocator's bookkeeping.
    static constexpr uint64_t kBaseBytes = 64;

    explicit Object(ObjKind k) : kind(k) { account(kBaseBytes); }
    virtual ~Object();
    // Drops references to other objects so reference cycles die with their program.
    virtual void clearRefs() {}
    // Sets this object's share of the active run's budget to bytes (stopping the run when that
    // is past its limit).
    void account(uint64_t bytes);
    ObjKind kind;
    uint32_t run = 0;       // the run whose budget holds charged
    uint64_t charged = 0;
};

struct StringObj final : Object {
    explicit StringObj(std::string s) : Object(ObjKind::String), value(std::move(s))
    {
        if (value.capacity() > 15)
            account(kBaseBytes + value.capacity());
    }
    std::string value;
};

struct ListObj final : Object {
    ListObj() : Object(ObjKind::List) {}
    ~ListObj() override { releaseLater(items); }
    void clearRefs() override { items.clear(); }
    std::vector<Value> items;
    TypeRef elementType;
    bool growable = true;
    bool iterableView = false;   // result of map/where/reversed...: prints as (a, b)
    void accountItems() { account(kBaseBytes + items.capacity() * sizeof(Value)); }
};

struct ValueHash {
    size_t operator()(const Value &v) const;
};
struct ValueKeyEq {
    bool operator()(const Value &a, const Value &b) const;
};

// Insertion-ordered hash table shared by maps and sets.
struct OrderedTable {
    std::vector<std::pair<Value, Value>> entries;   // removed entries have removed[i] set
    std::vector<bool> removed;
    std::unordered_map<Value, size_t, ValueHash, ValueKeyEq> index;
    size_t live = 0;

    Value *find(const Value &key);
    bool contains(const Value &key) const { return index.count(key) > 0; }
    void set(const Value &key, const Value &value);
    bool erase(const Value &key);
    void clear();
    void compact();
    template <typename F>
    void forEach(F &&f) const
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (!removed[i])
                f(entries[i].first, entries[i].second);
    }
    std::vector<Value> keys() const;
    std::vector<Value> values() const;
    // Bytes the table holds: its entries, their flags and the index's nodes and buckets.
    uint64_t bytes() const
    {
        return entries.capacity() * sizeof(entries[0]) + removed.capacity() / 8 +
               index.size() * (sizeof(Value) + sizeof(size_t) + 2 * sizeof(void *)) + index.bucket_count() * sizeof(void *);
    }
};

struct MapObj final : Object {
    MapObj() : Object(ObjKind::Map) {}
    ~MapObj() override;
    void clearRefs() override { table.clear(); }
    OrderedTable table;
    TypeRef keyType, valueType;
    void accountItems() { account(kBaseBytes + table.bytes()); }
};

struct SetObj final : Object {
    SetObj() : Object(ObjKind::Set) {}
    ~SetObj() override;
    void clearRefs() override { table.clear(); }
    OrderedTable table;
    TypeRef elementType;
    void accountItems() { account(kBaseBytes + table.bytes()); }
};

struct MapEntryObj final : Object {
    MapEntryObj(Value k, Value v) : Object(ObjKind::MapEntry), key(std::move(k)), value(std::move(v)) {}
    void clearRefs() override { key = {}; value = {}; }
    Value key, value;
};

struct Args {
    std::vector<Value> positional;
    std::vector<std::pair<std::string, Value>> named;
    const Value *namedArg(const std::string &n) const
    {
        for (auto &p : named)
            if (p.first == n)
                return &p.second;
        return nullptr;
    }
};

using NativeFn = std::function<Value(Interp &, Args &)>;

struct FunctionObj final : Object {
    FunctionObj() : Object(ObjKind::Function) {}
    void clearRefs() override { env.reset(); thisValue = {}; native = nullptr; }
    const FunctionDecl *decl = nullptr;   // script function
    std::shared_ptr<Env> env;             // its enclosing scope
    Value thisValue;                      // bound receiver of methods and tear-offs
    const ClassInfo *cls = nullptr;       // class of a method
    NativeFn native;                      // built-in or host function
    std::string name;
};

struct InstanceObj final : Object {
    explicit InstanceObj(const ClassInfo *c) : Object(ObjKind::Instance), cls(c) {}
    ~InstanceObj() override { releaseLater(fields); }
    void clearRefs() override { fields.clear(); }
    const ClassInfo *cls;
    std::vector<Value> fields;
    void accountItems() { account(kBaseBytes + fields.capacity() * sizeof(Value)); }
};

struct ClassRefObj final : Object {
    ClassRefObj() : Object(ObjKind::ClassRef) {}
    TypeRef type;   // a user class or a built-in such as DateTime, int, List<int>
};

struct TypeValueObj final : Object {
    TypeValueObj(TypeRef t, std::string text) : Object(ObjKind::TypeValue), type(std::move(t)), display(std::move(text)) {}
    TypeRef type;
    std::string display;
};

struct NamespaceObj final : Object {
    NamespaceObj() : Object(ObjKind::Namespace) {}
    std::string prefix;
};

struct DateTimeObj final : Object {
    DateTimeObj(int64_t us, bool utc) : Object(ObjKind::DateTime), micros(us), isUtc(utc) {}
    int64_t micros;
    bool isUtc;
};

struct DurationObj final : Object {
    explicit DurationObj(int64_t us) : Object(ObjKind::Duration), micros(us) {}
    int64_t micros;
};

struct RandomObj final : Object {
    explicit RandomObj(uint64_t seed) : Object(ObjKind::Random), state(seed) {}
    uint64_t state;
    uint64_t next();
};

// A built-in error or exception: FormatException, StateError, RangeError, ...
struct ErrorObj final : Object {
    ErrorObj(std::string t, std::string msg, std::string text)
        : Object(ObjKind::Error), typeName(std::move(t)), message(std::move(msg)), display(std::move(text))
    {
    }
    std::string typeName;
    std::string message;
    std::string display;   // toString()
    bool isException() const;
};

inline Value makeString(std::string s) { return Value::object(std::make_shared<StringObj>(std::move(s))); }
inline const std::string &strOf(const Value &v) { return static_cast<StringObj *>(v.obj())->value; }
inline ObjKind kindOf(const Value &v) { return v.obj()->kind; }
inline bool isKind(const Value &v, ObjKind k) { return v.isObject() && v.obj()->kind == k; }
template <typename T>
T *as(const Value &v) { return static_cast<T *>(v.obj()); }

// Thrown through the evaluator for a script-level throw.
struct DartThrow {
    Value value;
    int line = 0;
};

// Ends a run that hit a limit; scripts cannot catch it.
struct RunAbort {
    std::string message;
};
std::string outOfMemoryMessage(uint64_t limit);
// Takes the share of a list, map, set or instance again after its elements changed.
void accountItems(const Value &v);

std::string doubleToString(double d);
std::string typeNameOf(const Value &v);
bool valueEquals(const Value &a, const Value &b);   // built-in == (no user operator)

// UTF-16 helpers: Dart string indices count UTF-16 code units.
std::u16string toU16(const std::string &s);
std::string fromU16(const std::u16string &s);
bool isAscii(const std::string &s);

}  // namespace dart

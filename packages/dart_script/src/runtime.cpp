/*
 * Gives script values their text form, type name, equality, hash and lifetime. Most operations
 * switch first on the kind held in the Value and then, for heap objects, on the object's own kind.
 * Maps and sets keep their contents in an ordered table whose index is looked up by key. Objects
 * charge their size to the memory budget active on the current thread and give it back when
 * destroyed, while nested containers are torn down through a per-thread queue instead of by
 * recursion. Both mechanisms use thread-local state, so a charge returns to the budget only if the
 * object dies on a thread where that budget is active.
 */
#include "runtime.h"

#include "interp.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dart {

// ---- text

std::string formatDouble(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // Zero is handled apart because it fails the m >= 1e-6 test below and would come out in
    // exponent form. signbit is needed since -0.0 == 0 is true.
    if (d == 0)
        return std::signbit(d) ? "-0.0" : "0.0";
    double m = std::fabs(d);
    char buf[64];
    // Inside this range plain decimals are used, outside it an exponent. The bounds also keep the
    // fixed form short enough for buf.
    if (m >= 1e-6 && m < 1e21) {
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        std::string s(buf, r.ptr);
        // to_chars writes the shortest text that reads back as the same double, so 100.0 gives
        // "100". The added ".0" keeps it distinct from an int.
        if (s.find('.') == std::string::npos)
            s += ".0";
        return s;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    auto e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        char sign = s[e + 1];
        std::string digits = s.substr(e + 2);
        // to_chars pads the exponent to two digits, so 1e-7 arrives as "1e-07" and leaves as
        // "1e-7". The size() - 1 cap keeps at least one digit even if find_first_not_of finds
        // nothing.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        s = mant + "e" + sign + digits;
    }
    return s;
}

std::string doubleToString(double d) { return formatDouble(d); }

bool isAscii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Decodes UTF-8 into UTF-16 units, so the result can be indexed by unit. The lead byte gives the
// sequence length n and the first payload bits; each following byte adds six more. A byte that
// cannot start a sequence becomes U+FFFD and decoding resumes at the next byte.
std::u16string toU16(const std::string &s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        uint32_t cp;
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
        else { cp = 0xFFFD; n = 1; }
        for (int k = 1; k < n; ++k) {
            // A sequence cut off by the end of the string yields a single U+FFFD. Setting n to k,
            // the bytes actually present, makes i land exactly on s.size() and ends the outer
            // loop.
            if (i + size_t(k) >= s.size()) { cp = 0xFFFD; n = k; break; }
            cp = (cp << 6) | (uint32_t(s[i + size_t(k)]) & 0x3F);
        }
        i += size_t(n);
        // Code points above 0xFFFF need a surrogate pair. U+1F600 minus 0x10000 is 0xF600; its top
        // ten bits, 0x3D, give 0xD83D and its low ten, 0x200, give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string fromU16(const std::u16string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // Joins a high surrogate with the low one right after it and skips the second unit. The i
        // + 1 test must come before s[i + 1] is read as a pair member. An unpaired surrogate stays
        // as it is and takes the three-byte branch, which toU16 decodes back to the same unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// ---- types

std::string TypeRef::toString() const
{
    std::string s;
    // Cases that return at once skip both the type arguments and the "?" suffix; those that break
    // go on to get them.
    switch (base) {
    case Base::Dynamic: return "dynamic";
    case Base::Object: s = "Object"; break;
    case Base::Void: return "void";
    case Base::Null: return "Null";
    case Base::Never: s = "Never"; break;
    case Base::Num: s = "num"; break;
    case Base::Int: s = "int"; break;
    case Base::Double: s = "double"; break;
    case Base::String: s = "String"; break;
    case Base::Bool: s = "bool"; break;
    case Base::List: s = "List"; break;
    case Base::Map: s = "Map"; break;
    case Base::Set: s = "Set"; break;
    case Base::Iterable: s = "Iterable"; break;
    case Base::Function: s = "Function"; break;
    case Base::DateTime: s = "DateTime"; break;
    case Base::Duration: s = "Duration"; break;
    case Base::MapEntry: s = "MapEntry"; break;
    case Base::Type: s = "Type"; break;
    default: s = name; break;
    }
    // The built-in generics print a full argument list even when args is short, with "dynamic" in
    // each gap: a Map without arguments becomes "Map<dynamic, dynamic>". Other types print only
    // the arguments they carry.
    bool generic = base == Base::List || base == Base::Map || base == Base::Set || base == Base::Iterable || base == Base::MapEntry;
    if (generic) {
        size_t n = (base == Base::Map || base == Base::MapEntry) ? 2 : 1;
        s += "<";
        for (size_t i = 0; i < n; ++i) {
            if (i)
                s += ", ";
            s += i < args.size() ? args[i].toString() : "dynamic";
        }
        s += ">";
    } else if (!args.empty()) {
        s += "<";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                s += ", ";
            s += args[i].toString();
        }
        s += ">";
    }
    if (nullable)
        s += "?";
    return s;
}

std::string typeNameOf(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return "Null";
    case Value::Kind::Bool: return "bool";
    case Value::Kind::Int: return "int";
    case Value::Kind::Double: return "double";
    case Value::Kind::Object: break;
    }
    auto arg = [](const TypeRef &t) { return t.toString(); };
    switch (kindOf(v)) {
    case ObjKind::String: return "String";
    case ObjKind::List: {
        // A ListObj also stands for lazy-looking iterables; iterableView alone decides which name
        // it reports, and toText uses the same flag to choose its brackets.
        auto *l = as<ListObj>(v);
        return std::string(l->iterableView ? "Iterable<" : "List<") + arg(l->elementType) + ">";
    }
    case ObjKind::Map: {
        auto *m = as<MapObj>(v);
        return "_Map<" + arg(m->keyType) + ", " + arg(m->valueType) + ">";
    }
    case ObjKind::Set: return "_Set<" + arg(as<SetObj>(v)->elementType) + ">";
    case ObjKind::Function: return "Closure";
    case ObjKind::Instance: return as<InstanceObj>(v)->cls->name;
    case ObjKind::ClassRef:
    case ObjKind::TypeValue: return "Type";
    case ObjKind::DateTime: return "DateTime";
    case ObjKind::Duration: return "Duration";
    case ObjKind::MapEntry: return "MapEntry<dynamic, dynamic>";
    case ObjKind::Random: return "_Random";
    case ObjKind::Error: return as<ErrorObj>(v)->typeName;
    case ObjKind::Namespace: return "Namespace";
    }
    return "Object";
}

bool ErrorObj::isException() const
{
    // The decision rests on the exact type name, so a new built-in exception type must be added
    // here to count as one.
    return typeName == "Exception" || typeName == "FormatException" || typeName == "IntegerDivisionByZeroException";
}

// Moves state on by a fixed step and scrambles a copy of it, so equal starting states produce
// equal sequences. The arithmetic relies on unsigned wraparound.
uint64_t RandomObj::next()
{
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// ---- equality and hashing (built-in ==)

bool valueEquals(const Value &a, const Value &b)
{
    if (a.isNum() && b.isNum()) {
        // Two ints are compared as integers because a double cannot hold every value above 2^53.
        // Mixed pairs go through double, so 1 equals 1.0, and NaN equals nothing, itself included.
        if (a.isInt() && b.isInt())
            return a.asInt() == b.asInt();
        return a.toDouble() == b.toDouble();
    }
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Value::Kind::Null: return true;
    case Value::Kind::Bool: return a.asBool() == b.asBool();
    default: break;
    }
    // The same object is equal to itself whatever its kind. For lists, maps, sets and instances
    // this is the only way to be equal, as the switch below falls to false for them.
    if (a.obj() == b.obj())
        return true;
    ObjKind ka = kindOf(a), kb = kindOf(b);
    if (ka != kb)
        return false;
    switch (ka) {
    case ObjKind::String: return strOf(a) == strOf(b);
    case ObjKind::DateTime: return as<DateTimeObj>(a)->micros == as<DateTimeObj>(b)->micros && as<DateTimeObj>(a)->isUtc == as<DateTimeObj>(b)->isUtc;
    case ObjKind::Duration: return as<DurationObj>(a)->micros == as<DurationObj>(b)->micros;
    case ObjKind::ClassRef: return as<ClassRefObj>(a)->type.toString() == as<ClassRefObj>(b)->type.toString();
    case ObjKind::TypeValue: return as<TypeValueObj>(a)->type.toString() == as<TypeValueObj>(b)->type.toString();
    case ObjKind::Function: {
        auto *x = as<FunctionObj>(a), *y = as<FunctionObj>(b);
        // Separate function objects match only if they share a declaration, captured no
        // environment and are bound to the identical receiver. Two reads of the same method on one
        // object can therefore compare equal, while closures with an environment match only as the
        // same object.
        return x->decl && x->decl == y->decl && !x->env && !y->env && x->thisValue.identical(y->thisValue);
    }
    default: return false;
    }
}

size_t ValueHash::operator()(const Value &v) const
{
    switch (v.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Bool: return v.asBool() ? 1231 : 1237;
    case Value::Kind::Int: return std::hash<int64_t>()(v.asInt());
    case Value::Kind::Double: {
        double d = v.asDouble();
        // Whole doubles hash as integers because valueEquals treats 1 and 1.0 as equal, and equal
        // keys have to land in the same bucket. The 9.2e18 bound stays below 2^63, beyond which
        // the cast to int64_t would be undefined.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return std::hash<int64_t>()(int64_t(d));
        return std::hash<double>()(d);
    }
    case Value::Kind::Object: break;
    }
    switch (kindOf(v)) {
    case ObjKind::String: return std::hash<std::string>()(strOf(v));
    // Leaving out isUtc is allowed: a UTC and a local time with equal micros merely share a
    // bucket, and valueEquals tells them apart.
    case ObjKind::DateTime: return std::hash<int64_t>()(as<DateTimeObj>(v)->micros);
    case ObjKind::Duration: return std::hash<int64_t>()(as<DurationObj>(v)->micros);
    case ObjKind::ClassRef: return std::hash<std::string>()(as<ClassRefObj>(v)->type.toString());
    default: return std::hash<const void *>()(v.obj());
    }
}

bool ValueKeyEq::operator()(const Value &a, const Value &b) const { return valueEquals(a, b); }

// ---- release without recursion

namespace {
// Non-null only while the outermost releaseLater on this thread is draining; it then points at
// that call's local queue.
thread_local std::vector<Value> *pendingRelease = nullptr;
}

// Returns a reference to the thread's pointer, so assigning through it installs or removes a
// budget. While it is null, nothing is charged.
MemoryBudget *&activeBudget()
{
    thread_local MemoryBudget *budget = nullptr;
    return budget;
}

std::string outOfMemoryMessage(uint64_t limit)
{
    // Shifting by 20 turns bytes into whole megabytes, rounding down: 67108864 gives 64.
    return "Out of Memory: the script used more than " + std::to_string(limit >> 20) + " MB of memory";
}

Object::~Object()
{
    MemoryBudget *budget = activeBudget();
    // A charge is returned only to the run that took it. An object left from another run was never
    // counted in this live total, and subtracting it could wrap the unsigned number.
    if (budget && run == budget->run)
        budget->live -= charged;
}

// Takes the object's new total size, not the growth. With 100 bytes charged, account(160) needs 60
// more and raises live by 60; a smaller total lowers it.
void Object::account(uint64_t bytes)
{
    MemoryBudget *budget = activeBudget();
    if (!budget)
        return;
    // A charge from another run counts as nothing held, so the object is charged in full to the
    // current one.
    const uint64_t held = run == budget->run ? charged : 0;
    // Comparing the growth with the remaining room avoids a sum that could overflow; it relies on
    // live not exceeding limit. The throw comes before any field changes, so a refused charge
    // leaves the books as they were.
    if (bytes > held && bytes - held > budget->limit - budget->live)
        throw RunAbort{outOfMemoryMessage(budget->limit)};
    budget->live = budget->live - held + bytes;
    run = budget->run;
    charged = bytes;
}

void accountItems(const Value &v)
{
    if (!v.isObject())
        return;
    switch (kindOf(v)) {
    case ObjKind::List: as<ListObj>(v)->accountItems(); break;
    case ObjKind::Map: as<MapObj>(v)->accountItems(); break;
    case ObjKind::Set: as<SetObj>(v)->accountItems(); break;
    case ObjKind::Instance: as<InstanceObj>(v)->accountItems(); break;
    default: break;
    }
}

// Empties the vector and destroys what it held with constant stack depth. If map A holds B and B
// holds C, dropping B runs its destructor, which re-enters here, finds the queue in place, adds C
// and returns; the outer loop then drops C. Without this, a deeply nested structure could exhaust
// the stack.
void releaseLater(std::vector<Value> &values)
{
    if (values.empty())
        return;
    if (pendingRelease) {
        for (Value &v : values)
            if (v.isObject())
                pendingRelease->push_back(std::move(v));
        values.clear();
        return;
    }
    std::vector<Value> queue;
    pendingRelease = &queue;
    for (Value &v : values)
        if (v.isObject())
            queue.push_back(std::move(v));
    values.clear();
    while (!queue.empty()) {
        // The value leaves the queue before it is destroyed, because its destructor may push to
        // the queue and reallocate the storage it would otherwise sit in.
        Value last = std::move(queue.back());
        queue.pop_back();
        last = Value();   // may destroy an object whose destructor appends to the queue
    }
    // The queue is a local about to go out of scope, so the pointer must not outlive it.
    pendingRelease = nullptr;
}

// Hands a dying table's keys and values to releaseLater. It leaves the removed flags and the live
// count alone, so it suits destructors only; clear() resets a table that stays in use.
static void releaseTable(OrderedTable &t)
{
    std::vector<Value> values;
    values.reserve(t.entries.size() * 2);
    for (auto &e : t.entries) {
        values.push_back(std::move(e.first));
        values.push_back(std::move(e.second));
    }
    // The index holds its own copies of the keys, which share their objects. Dropping them first
    // lets the values vector be the last owner, so key objects are also destroyed through the
    // queue.
    t.index.clear();
    t.entries.clear();
    releaseLater(values);
}

// The table is emptied here, before the member's own destruction, which would otherwise recurse
// once per nesting level.
MapObj::~MapObj() { releaseTable(table); }
SetObj::~SetObj() { releaseTable(table); }

// ---- ordered table

Value *OrderedTable::find(const Value &key)
{
    auto it = index.find(key);
    return it == index.end() ? nullptr : &entries[it->second].second;
}

void OrderedTable::set(const Value &key, const Value &value)
{
    // An existing key keeps its place and its original key object; only the value changes. Setting
    // a to 3 in {a: 1, b: 2} gives {a: 3, b: 2}.
    auto it = index.find(key);
    if (it != index.end()) {
        entries[it->second].second = value;
        return;
    }
    // The new entry's position is the size before the append. entries and removed grow together,
    // since a position must mean the same slot in both.
    index.emplace(key, entries.size());
    entries.emplace_back(key, value);
    removed.push_back(false);
    ++live;
}

// Marks the slot as removed instead of closing the gap, so the positions stored in the index for
// later entries stay valid. Returns false if the key is absent.
bool OrderedTable::erase(const Value &key)
{
    auto it = index.find(key);
    if (it == index.end())
        return false;
    size_t i = it->second;
    index.erase(it);
    removed[i] = true;
    // Overwriting the slot lets go of the key and value now, not at the next compaction.
    entries[i] = {};
    --live;
    // Compaction starts once fewer than half the slots are live: with 20 slots, 10 live entries
    // are kept as they are and the drop to 9 triggers it. Tables of up to 16 slots are left alone.
    if (entries.size() > 16 && live * 2 < entries.size())
        compact();
    return true;
}

void OrderedTable::clear()
{
    entries.clear();
    removed.clear();
    index.clear();
    live = 0;
}

// Closes the gaps while keeping insertion order. Positions shift, as in [a, removed, c] where c
// moves from 2 to 1, so the index is rebuilt from scratch and pointers from find no longer hold.
void OrderedTable::compact()
{
    std::vector<std::pair<Value, Value>> kept;
    kept.reserve(live);
    for (size_t i = 0; i < entries.size(); ++i)
        if (!removed[i])
            kept.push_back(std::move(entries[i]));
    entries = std::move(kept);
    removed.assign(entries.size(), false);
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        index.emplace(entries[i].first, i);
}

// Returns a copy in table order, so the caller can change the table while walking the result.
std::vector<Value> OrderedTable::keys() const
{
    std::vector<Value> out;
    out.reserve(live);
    forEach([&](const Value &k, const Value &) { out.push_back(k); });
    return out;
}

std::vector<Value> OrderedTable::values() const
{
    std::vector<Value> out;
    out.reserve(live);
    forEach([&](const Value &, const Value &v) { out.push_back(v); });
    return out;
}

// ---- Value

Value Value::object(std::shared_ptr<Object> o)
{
    Value v;
    v.m_kind = Kind::Object;
    v.m_o = std::move(o);
    return v;
}

Value Value::string(std::string utf8) { return makeString(std::move(utf8)); }

Value Value::list(std::vector<Value> items, TypeRef elementType)
{
    auto l = std::make_shared<ListObj>();
    l->items = std::move(items);
    l->elementType = std::move(elementType);
    return object(l);
}

Value Value::stringMap(std::vector<std::pair<std::string, Value>> entries)
{
    auto m = std::make_shared<MapObj>();
    m->keyType = TypeRef::of(TypeRef::Base::String);
    m->valueType = TypeRef::dynamicType();
    // Going through set means a repeated key keeps its first position and takes the last value.
    for (auto &e : entries)
        m->table.set(makeString(std::move(e.first)), e.second);
    return object(m);
}

Value Value::map(std::vector<std::pair<Value, Value>> entries, TypeRef keyType, TypeRef valueType)
{
    auto m = std::make_shared<MapObj>();
    m->keyType = std::move(keyType);
    m->valueType = std::move(valueType);
    for (auto &e : entries)
        m->table.set(e.first, e.second);
    return object(m);
}

Value Value::dateTime(int64_t us, bool utc) { return object(std::make_shared<DateTimeObj>(us, utc)); }
Value Value::duration(int64_t us) { return object(std::make_shared<DurationObj>(us)); }

Value Value::hostFunction(HostFunction fn, std::string name)
{
    auto f = std::make_shared<FunctionObj>();
    f->name = std::move(name);
    // Adapts a host callback to the native signature. Only the positional arguments reach fn; the
    // interpreter is not passed on.
    f->native = [fn = std::move(fn)](Interp &, Args &args) { return fn(args.positional); };
    return object(f);
}

bool Value::isString() const { return isKind(*this, ObjKind::String); }
bool Value::isList() const { return isKind(*this, ObjKind::List); }
bool Value::isMap() const { return isKind(*this, ObjKind::Map); }
bool Value::isSet() const { return isKind(*this, ObjKind::Set); }
bool Value::isDateTime() const { return isKind(*this, ObjKind::DateTime); }
bool Value::isDuration() const { return isKind(*this, ObjKind::Duration); }
bool Value::isFunction() const { return isKind(*this, ObjKind::Function); }

// This and listItems return references into the shared object, valid only while some Value keeps
// it alive.
const std::string &Value::str() const { return strOf(*this); }
const std::vector<Value> &Value::listItems() const { return as<ListObj>(*this)->items; }
std::vector<std::pair<Value, Value>> Value::mapEntries() const
{
    std::vector<std::pair<Value, Value>> out;
    as<MapObj>(*this)->table.forEach([&](const Value &k, const Value &v) { out.emplace_back(k, v); });
    return out;
}
int64_t Value::dateTimeMicros() const { return as<DateTimeObj>(*this)->micros; }
bool Value::dateTimeIsUtc() const { return as<DateTimeObj>(*this)->isUtc; }
int64_t Value::durationMicros() const { return as<DurationObj>(*this)->micros; }

std::string Value::typeName() const { return typeNameOf(*this); }

// Stricter than valueEquals: kinds must match, so 1 and 1.0 differ, and objects must be the same
// one, so two strings with equal text in separate objects differ.
bool Value::identical(const Value &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null: return true;
    case Kind::Bool: return m_b == other.m_b;
    case Kind::Int: return m_i == other.m_i;
    // Comparing bits makes a NaN identical to one with the same bits and separates 0.0 from -0.0,
    // the reverse of == on both counts.
    case Kind::Double: return std::memcmp(&m_d, &other.m_d, sizeof m_d) == 0;
    case Kind::Object: return m_o == other.m_o;
    }
    return false;
}

std::string Value::toText() const
{
    // Counts nested toText calls on this thread. It ends cycles that pass through several
    // containers, such as a list inside a map inside that same list, by printing "..." for a
    // container reached at depth 201.
    thread_local int depth = 0;
    if (depth > 200 && m_kind == Kind::Object && (m_o->kind == ObjKind::List || m_o->kind == ObjKind::Map || m_o->kind == ObjKind::Set))
        return "...";
    // The destructor lowers the count on every return and also when an exception passes through,
    // so one failed call does not shorten later output.
    struct Guard {
        Guard() { ++depth; }
        ~Guard() { --depth; }
    } guard;
    switch (m_kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return m_b ? "true" : "false";
    case Kind::Int: return std::to_string(m_i);
    case Kind::Double: return formatDouble(m_d);
    case Kind::Object: break;
    }
    switch (m_o->kind) {
    case ObjKind::String: return strOf(*this);
    case ObjKind::List: {
        auto *l = as<ListObj>(*this);
        std::string s = l->iterableView ? "(" : "[";
        // A list that directly contains itself prints "[...]" at that item; longer cycles are left
        // to the depth limit.
        for (size_t i = 0; i < l->items.size(); ++i)
            s += (i ? ", " : "") + (l->items[i].obj() == l ? std::string("[...]") : l->items[i].toText());
        return s + (l->iterableView ? ")" : "]");
    }
    case ObjKind::Map: {
        std::string s = "{";
        bool first = true;
        as<MapObj>(*this)->table.forEach([&](const Value &k, const Value &v) {
            // The same direct check for maps covers the value only; keys are always printed
            // through toText.
            s += (first ? "" : ", ") + k.toText() + ": " + (v.obj() == m_o.get() ? std::string("{...}") : v.toText());
            first = false;
        });
        return s + "}";
    }
    case ObjKind::Set: {
        std::string s = "{";
        bool first = true;
        as<SetObj>(*this)->table.forEach([&](const Value &k, const Value &) {
            s += (first ? "" : ", ") + k.toText();
            first = false;
        });
        return s + "}";
    }
    case ObjKind::MapEntry:
        return "MapEntry(" + as<MapEntryObj>(*this)->key.toText() + ": " + as<MapEntryObj>(*this)->value.toText() + ")";
    case ObjKind::Function: return "Closure: " + (as<FunctionObj>(*this)->name.empty() ? std::string("() => dynamic") : as<FunctionObj>(*this)->name);
    case ObjKind::Instance: return "Instance of '" + typeName() + "'";
    case ObjKind::ClassRef: return as<ClassRefObj>(*this)->type.toString();
    case ObjKind::TypeValue: return as<TypeValueObj>(*this)->display;
    case ObjKind::DateTime: return dateTimeToString(as<DateTimeObj>(*this)->micros, as<DateTimeObj>(*this)->isUtc, false);
    case ObjKind::Duration: return durationToString(as<DurationObj>(*this)->micros);
    case ObjKind::Random: return "Instance of '_Random'";
    case ObjKind::Error: return as<ErrorObj>(*this)->display;
    case ObjKind::Namespace: return "Namespace";
    }
    return "?";
}

}  // namespace dart

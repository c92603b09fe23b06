// The built-in library: members of numbers, strings, collections, DateTime and Duration,
// static constructors (int.parse, List.filled, DateTime.parse, ...) and dart:math.
#include "interp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace dart {

// Supplies the built-in members scripts use on numbers, texts, collections, dates and durations,
// plus static constructors and global functions. The interpreter enters through builtinGet,
// builtinInvoke, builtinStaticGet, builtinStatic and builtinGlobal, which pick a member function
// by the value's kind or the named type. A member function reads a null argument pointer as a
// property read and a non-null one as a call; it fills `out` and returns true, or returns false
// for a name it doesn't know. Work and memory are charged to the Interp, and script errors leave
// through its throwError. Collections report their new size with accountItems after calls that may
// grow them.
int64_t doubleToInt(Interp &in, double d);

namespace {

using B = TypeRef::Base;

// ---------------------------------------------------------------- argument helpers

const Value &arg(Interp &in, Args &a, size_t i, const char *name)
{
    // The count is known to be wrong here, so checkArgCount is relied on to throw; if it returned,
    // the next line would read past the end of the vector.
    if (i >= a.positional.size())
        in.checkArgCount(a, i + 1, i + 1, name);
    return a.positional[i];
}

// Reads argument `i` as an int without converting: a double such as 3.0 is a type error, not 3.
int64_t intArg(Interp &in, Args &a, size_t i, const char *name)
{
    const Value &v = arg(in, a, i, name);
    if (!v.isInt())
        in.typeError(v, "int");
    return v.asInt();
}

// Accepts an int or a double and widens to double. Callers also use it purely as a type check and
// drop the result, as clamp and min do, so that the original Value keeps its int or double kind.
double numArg(Interp &in, const Value &v)
{
    if (!v.isNum())
        in.typeError(v, "num");
    return v.toDouble();
}

// The reference points into the string object held by the argument list, so it is good only while
// `a` keeps that value.
const std::string &strArg(Interp &in, Args &a, size_t i, const char *name)
{
    const Value &v = arg(in, a, i, name);
    if (!isKind(v, ObjKind::String))
        in.typeError(v, "String");
    return strOf(v);
}

const Value &fnArg(Interp &in, Args &a, size_t i, const char *name)
{
    const Value &v = arg(in, a, i, name);
    // An instance of a script class passes as well, since it may be callable; whether it really is
    // gets decided when in.call runs it.
    if (!isKind(v, ObjKind::Function) && !isKind(v, ObjKind::Instance))
        in.typeError(v, "Function");
    return v;
}

// Runs a script callback with one argument. The value is copied into a fresh Args first, so `x`
// may refer to an element that the callback then removes or replaces.
Value call1(Interp &in, const Value &fn, const Value &x)
{
    Args a;
    a.positional.push_back(x);
    return in.call(fn, a);
}

Value call2(Interp &in, const Value &fn, const Value &x, const Value &y)
{
    Args a;
    a.positional = {x, y};
    return in.call(fn, a);
}

// Runs a predicate for where, any, removeWhere and the like. A result that is not a bool is a type
// error, so null never counts as false here.
bool test(Interp &in, const Value &fn, const Value &x)
{
    Value r = call1(in, fn, x);
    if (!r.isBool())
        in.typeError(r, "bool");
    return r.asBool();
}

// Marked noreturn because callers go straight on to front() or back() after it, which would be
// undefined on an empty vector.
[[noreturn]] void noElement(Interp &in) { in.throwError("StateError", "No element"); }

// Raised when a callback changed the size of the collection being walked. Replacing an element
// without changing the size goes unnoticed.
[[noreturn]] void concurrentModification(Interp &in)
{
    in.throwError("ConcurrentModificationError", "Concurrent modification during iteration.");
}

// Walks the elements while calling back into the script. A callback that changes the length of
// the collection being walked gets a ConcurrentModificationError; the walk never reads past the
// elements that are still there. The visitor returns false to stop early.
template <class Visit>
void visitElements(Interp &in, const std::vector<Value> &items, Visit &&visit)
{
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        // The element is copied because the callback may reallocate the vector, which would leave
        // a reference dangling.
        Value x = items[i];
        bool more = visit(x);
        // Checked before `more`, so a callback that changes the length is reported even when it
        // also asks to stop.
        if (items.size() != n)
            concurrentModification(in);
        if (!more)
            return;
    }
}

// The bounds are inclusive on both sides. The whole text goes in both as message and as printed
// form, so the script's `message` shows the same words as the uncaught error.
[[noreturn]] void rangeError(Interp &in, const std::string &what, int64_t value, int64_t lo, int64_t hi)
{
    std::string text = "RangeError (" + what + "): Invalid value: Not in inclusive range " + std::to_string(lo) + ".." +
                       std::to_string(hi) + ": " + std::to_string(value);
    in.throwError("RangeError", text, text);
}

// An empty collection gets its own wording, as \"less than 0\" would describe no index at all.
[[noreturn]] void indexError(Interp &in, int64_t i, size_t len)
{
    std::string text = len == 0 ? "RangeError (index): Index out of range: no indices are valid: " + std::to_string(i)
                                : "RangeError (index): Index out of range: index should be less than " +
                                      std::to_string(len) + ": " + std::to_string(i);
    in.throwError("RangeError", text, text);
}

// What a built-in that reads a whole text costs: a walk of its bytes, and its UTF-16 copy when
// the text is not plain ASCII (`copies` of them).
void chargeText(Interp &in, const std::string &s, uint64_t copies = 1)
{
    // The first figure is the bytes walked, the second the bytes allocated. A non-ASCII text of
    // 100 bytes is charged 200 bytes per copy, enough because a UTF-8 byte never yields more than
    // one UTF-16 unit of two bytes.
    in.chargeWalk(s.size(), isAscii(s) ? 0 : copies * 2 * uint64_t(s.size()));
}

// A new text of `bytes` bytes: refused past the longest string, and charged before it is made.
void chargeNewText(Interp &in, uint64_t bytes)
{
    // The size check comes first so that a length past the string limit fails as such, before
    // anything is booked for it.
    in.checkStringSize(bytes);
    in.chargeWalk(bytes, bytes);
}

// The keys or values of a table copied out for a walk.
std::vector<Value> tableKeys(Interp &in, const OrderedTable &table)
{
    // The walk is priced by the table's slots and the copy by its live entries; the two figures
    // differ when the table has slots that are no longer live.
    in.chargeWalk(table.entries.size(), table.live * sizeof(Value));
    return table.keys();
}
std::vector<Value> tableValues(Interp &in, const OrderedTable &table)
{
    in.chargeWalk(table.entries.size(), table.live * sizeof(Value));
    return table.values();
}
// Its entries, copied out likewise.
std::vector<std::pair<Value, Value>> tableEntries(Interp &in, const OrderedTable &table)
{
    // Copying pairs lets the caller run script callbacks or change the same table while it goes
    // through them; a map's addAll of itself depends on this.
    in.chargeWalk(table.entries.size(), table.live * sizeof(std::pair<Value, Value>));
    std::vector<std::pair<Value, Value>> entries;
    entries.reserve(table.live);
    table.forEach([&](const Value &k, const Value &v) { entries.emplace_back(k, v); });
    return entries;
}

// A set or map a built-in fills: every 1024 entries, it takes its share again (and the run
// stops there when that is past the budget), with a step for each 64 entries.
template <class Obj> void tableGrown(Interp &in, Obj *obj)
{
    // The mask is zero at 1024, 2048 and so on. Without these checks a long fill would only be
    // measured at its end, after the memory had been taken. Callers still need a final
    // accountItems for the remainder.
    if ((obj->table.live & 1023) == 0 && obj->table.live > 0) {
        in.charge(1024 / 64, 0);
        obj->accountItems();
    }
}

// ---------------------------------------------------------------- dates

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end. For 1970-01-01 this gives y = 1969.
    y -= m <= 2;
    // An era is 400 years, or 146,097 days, after which the calendar repeats. The shift by 399
    // makes the division round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0. The factor 153 / 5 follows the month lengths from March
    // on: for 1 January it gives (153 * 10 + 2) / 5 = 306, the days from March to December.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant makes 1970-01-01 day 0: era 4 gives 584,388 and doe is 135,080, which add up to
    // 719,468.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil. Day 19,782 becomes z = 739,250, era 5, doe 8,765, yoe 23 and doy 365;
// that is month index 11 and day 29, so 2024-02-29.
void civilFromDays(int64_t z, int64_t &y, int64_t &m, int64_t &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365; without them the last days of
    // a leap year would land in the year after.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Month index 0 is March, so 0 to 9 map to March to December, and 10 and 11 to January and
    // February, for which the next line moves the year on.
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

// Division rounding towards minus infinity, where C++ rounds towards zero: floorDiv(-7, 2) is -4,
// not -3. Times before 1970 need this to land on the right day and second. `b` must not be zero.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Seconds to add to UTC for the host's local time at that instant, daylight saving included. It
// uses localtime_r, which fills a caller's buffer instead of a shared one, and falls back to 0
// (UTC) when the time can't be converted.
int64_t localOffsetSeconds(int64_t utcSeconds)
{
    time_t t = time_t(utcSeconds);
    struct tm tmv;
    if (!localtime_r(&t, &tmv))
        return 0;
    return tmv.tm_gmtoff;
}

// Wall-clock micros (as if UTC) of the given fields; months and days overflow as Dart allows.
int64_t wallMicros(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s, int64_t ms, int64_t us)
{
    // Months are made zero-based and split into whole years and a rest of 0 to 11. Month 14 of
    // 2023 gives m0 = 13, one year more and rest 1: February 2024.
    int64_t m0 = mo - 1;
    y += floorDiv(m0, 12);
    m0 -= floorDiv(m0, 12) * 12;
    // Counting from the first of the month lets the day run over freely: day 0 is the last day of
    // the month before, and 31 February 2024 is 2 March. The 64-bit arithmetic here has no range
    // check, so the fields must be small, as parseDate's are.
    int64_t days = daysFromCivil(y, m0 + 1, 1) + (d - 1);
    return ((((days * 24 + h) * 60 + mi) * 60 + s) * 1000 + ms) * 1000 + us;
}

// A DateTime lies at most 100,000,000 days from the epoch, as in Dart.
constexpr int64_t kMaxDateMillis = 8'640'000'000'000'000LL;
// 8.64e18, which still fits in an int64_t (about 9.22e18). The room left over is what lets a local
// offset be added to a time at the limit without overflow.
constexpr int64_t kMaxDateMicros = kMaxDateMillis * 1000;

// Takes 128 bits so that callers can add or multiply first and check afterwards; a 64-bit sum
// could already have wrapped back into the range. The cast is exact once the check has passed.
int64_t checkedDateMicros(Interp &in, __int128 micros)
{
    if (micros < -__int128(kMaxDateMicros) || micros > __int128(kMaxDateMicros))
        in.throwError("ArgumentError", "Invalid argument(s): The time is outside the range of DateTime");
    return int64_t(micros);
}

// The calendar fields of a DateTime constructor, which may be any int (months roll over into
// years, and so on); far out fields give an error, not an overflowed time.
int64_t checkedWallMicros(Interp &in, const int64_t f[8])
{
    // Loose enough for every date in range, and tight enough that the year and month sums below
    // stay within 64 bits and the microseconds within 128.
    constexpr int64_t kFieldLimit = 1'000'000'000'000LL;
    // A field past the limit is reported by passing a time just outside the range, so that it
    // raises the same error as a date that is merely too far out.
    for (int i = 0; i < 8; ++i)
        if (f[i] < -kFieldLimit || f[i] > kFieldLimit)
            checkedDateMicros(in, f[i] < 0 ? -__int128(kMaxDateMicros) - 1 : __int128(kMaxDateMicros) + 1);
    int64_t m0 = f[1] - 1;
    int64_t y = f[0] + floorDiv(m0, 12);
    m0 -= floorDiv(m0, 12) * 12;
    // From here the sums are 128 bits wide. A year near the field limit is some 3.7e14 days, and
    // in microseconds that is far past what 64 bits hold.
    __int128 days = __int128(daysFromCivil(y, m0 + 1, 1)) + (f[2] - 1);
    __int128 us = ((((days * 24 + f[3]) * 60 + f[4]) * 60 + f[5]) * 1000 + f[6]) * 1000 + f[7];
    return checkedDateMicros(in, us);
}

// Dart's int arithmetic wraps around at 64 bits; so does the host's here, without undefined
// behaviour.
int64_t wrappingMulAdd(int64_t acc, int64_t a, int64_t b)
{
    // Unsigned overflow is defined to wrap, while signed overflow is not, so the work is done
    // unsigned and converted back.
    return int64_t(uint64_t(acc) + uint64_t(a) * uint64_t(b));
}

// Turns local wall-clock microseconds into UTC by looking the offset up twice. In a zone that goes
// from +1 h to +2 h at 01:00 UTC, wall time 01:30 on that day first finds +2 h; the second lookup,
// at 23:30, finds +1 h, which gives the right 00:30 UTC.
int64_t localToUtcMicros(int64_t wall)
{
    int64_t wallSec = floorDiv(wall, 1000000);
    int64_t off = localOffsetSeconds(wallSec);
    int64_t off2 = localOffsetSeconds(wallSec - off);
    return wall - off2 * 1000000;
}

// A time split into calendar parts, in UTC or local time depending on how it was made. `weekday`
// runs from 1 for Monday to 7 for Sunday, the same numbers as the DateTime constants in
// builtinStaticGet.
struct Fields {
    int64_t year, month, day, hour, minute, second, ms, us, weekday;
};

Fields fieldsOf(int64_t micros, bool utc)
{
    int64_t wall = utc ? micros : micros + localOffsetSeconds(floorDiv(micros, 1000000)) * 1000000;
    // Rounding down keeps `rem` between 0 and one day, also before 1970: micros = -1 gives day -1
    // and a rest of 86,399,999,999, so 1969-12-31 23:59:59.999999.
    int64_t days = floorDiv(wall, 86400000000LL);
    int64_t rem = wall - days * 86400000000LL;
    Fields f;
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = rem / 3600000000LL;
    f.minute = rem / 60000000LL % 60;
    f.second = rem / 1000000 % 60;
    f.ms = rem / 1000 % 1000;
    f.us = rem % 1000;
    // The added 7 keeps the remainder positive for earlier days: day -1 gives (-1 + 7 + 3) % 7 + 1
    // = 3, a Wednesday.
    f.weekday = ((days % 7) + 7 + 3) % 7 + 1;   // 1970-01-01 was a Thursday (4)
    return f;
}

// The width counts digits only and the sign goes in front: pad(-5, 4) is \"-0005\". A longer
// number is not cut.
std::string pad(int64_t v, int width)
{
    std::string s = std::to_string(v < 0 ? -v : v);
    while (int(s.size()) < width)
        s = "0" + s;
    return (v < 0 ? "-" : "") + s;
}

// Reads exactly `n` digits at `i` and moves `i` past them. On failure `i` and `out` may have been
// changed already, so the caller has to give up and not try another form from there.
bool parseDigits(const std::string &s, size_t &i, size_t n, int64_t &out)
{
    out = 0;
    for (size_t k = 0; k < n; ++k) {
        if (i >= s.size() || !std::isdigit((unsigned char)s[i]))
            return false;
        out = out * 10 + (s[i++] - '0');
    }
    return true;
}

// DateTime.parse: 2024-01-31, 20240131, 2024-01-31T10:20:30.123456Z, 2024-01-31 10:20+02:00
bool parseDate(const std::string &text, int64_t &micros, bool &utc)
{
    std::string s = text;
    while (!s.empty() && std::isspace((unsigned char)s.back()))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace((unsigned char)s[i]))
        ++i;
    int64_t sign = 1;
    // A leading sign belongs to the year and is applied only after all date digits have been read.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        sign = s[i] == '-' ? -1 : 1;
        ++i;
    }
    int64_t y, mo, d, h = 0, mi = 0, sec = 0, frac = 0;
    if (!parseDigits(s, i, 4, y))
        return false;
    if (i + 1 < s.size() && std::isdigit((unsigned char)s[i]) && sign == 1 && s.size() >= i + 2) {
        // 6-digit year or compact form
    }
    bool dash = i < s.size() && s[i] == '-';
    if (dash)
        ++i;
    if (!parseDigits(s, i, 2, mo))
        return false;
    // Dashes are used in both places or in neither: 2024-01-31 and 20240131 pass, 2024-0131 does
    // not.
    if (dash) {
        if (i >= s.size() || s[i] != '-')
            return false;
        ++i;
    }
    if (!parseDigits(s, i, 2, d))
        return false;
    y *= sign;
    utc = false;
    int64_t offsetMinutes = 0;
    bool hasOffset = false;
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != 't' && s[i] != ' ')
            return false;
        ++i;
        if (!parseDigits(s, i, 2, h))
            return false;
        // Remembers whether the time is written with colons. Without them two more digits directly
        // after the minutes are taken as seconds, so 102030 reads as 10:20:30.
        bool colon = i < s.size() && s[i] == ':';
        if (colon)
            ++i;
        if (!parseDigits(s, i, 2, mi))
            return false;
        if (i < s.size() && (s[i] == ':' || (!colon && std::isdigit((unsigned char)s[i])))) {
            if (s[i] == ':')
                ++i;
            if (!parseDigits(s, i, 2, sec))
                return false;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                int digits = 0;
                while (i < s.size() && std::isdigit((unsigned char)s[i])) {
                    // Digits past the sixth are read but dropped, as a time holds whole
                    // microseconds. They are cut off, not rounded.
                    if (digits < 6) {
                        frac = frac * 10 + (s[i] - '0');
                        ++digits;
                    }
                    ++i;
                }
                if (digits == 0)
                    return false;
                // Fills up on the right, because the digits are a fraction: \".5\" becomes 500000
                // microseconds and \".123\" becomes 123000.
                while (digits < 6) {
                    frac *= 10;
                    ++digits;
                }
            }
        }
        if (i < s.size()) {
            if (s[i] == 'Z' || s[i] == 'z') {
                utc = true;
                ++i;
            } else if (s[i] == '+' || s[i] == '-') {
                int64_t sg = s[i] == '-' ? -1 : 1;
                ++i;
                int64_t oh, om = 0;
                if (!parseDigits(s, i, 2, oh))
                    return false;
                if (i < s.size() && s[i] == ':')
                    ++i;
                if (i < s.size())
                    if (!parseDigits(s, i, 2, om))
                        return false;
                // The sign covers hours and minutes together: -05:30 is -330, not -270.
                offsetMinutes = sg * (oh * 60 + om);
                hasOffset = true;
                // A time with an explicit offset names an exact instant and is kept as UTC; the
                // offset itself is not stored.
                utc = true;
            }
        }
        // Whatever has not been consumed by now makes the whole text invalid, trailing letters for
        // example.
        if (i != s.size())
            return false;
    }
    // The day is only held against 31, not against its month, so 2024-02-31 is accepted and rolls
    // over to 2 March in wallMicros.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || sec > 59)
        return false;
    int64_t wall = wallMicros(y, mo, d, h, mi, sec, 0, frac);
    if (utc)
        micros = wall - offsetMinutes * 60000000LL;
    else
        micros = localToUtcMicros(wall);
    (void)hasOffset;
    return true;
}

// Microseconds since the epoch from the system clock, which can jump when the host's time is set.
int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- numbers

std::string toStringAsFixed(double d, int digits)
{
    // NaN and the infinities are answered first, since the code below looks for a decimal point
    // that their printed form lacks.
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // As in Dart, numbers this large switch to the ordinary printing. It also bounds the buffer:
    // at most 21 digits before the point and 45 after it.
    if (std::fabs(d) >= 1e21)
        return formatDouble(d);
    char buf[512];
    // Prints 25 digits more than asked for to see whether the value lies on an exact half. This
    // matters because printf rounds such ties to the even digit, whereas Dart rounds them away
    // from zero.
    std::snprintf(buf, sizeof buf, "%.*f", digits + 25, d);
    std::string wide = buf;
    size_t dot = wide.find('.');
    std::string tail = wide.substr(dot + 1 + size_t(digits));
    // A tie is a 5 followed by nothing but zeros. 0.125 to two digits is one; 1.005 is not, since
    // the nearest double lies slightly below it, and so it prints as 1.00.
    bool tie = !tail.empty() && tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;
    if (!tie) {
        std::snprintf(buf, sizeof buf, "%.*f", digits, d);
        std::string r = buf;
        if (r[0] == '-' && r.find_first_not_of("-0.") == std::string::npos)
            r = r.substr(1);   // -0.00 prints as 0.00... except Dart keeps the sign of -0.0
        return r;
    }
    // Exact half: round away from zero.
    std::string head = wide.substr(0, dot + (digits > 0 ? 1 + size_t(digits) : 0));
    // Adds one to the last kept digit and carries leftwards. 0.125 with two digits keeps \"0.12\"
    // and becomes \"0.13\"; 1.995 would be no example, as it is not an exact half in binary.
    int i = int(head.size()) - 1;
    while (i >= 0) {
        if (head[size_t(i)] == '.' || head[size_t(i)] == '-') {
            --i;
            continue;
        }
        if (head[size_t(i)] == '9') {
            head[size_t(i)] = '0';
            --i;
            continue;
        }
        ++head[size_t(i)];
        break;
    }
    // The carry ran out at the front, so every digit was a 9 and is now 0. A 1 goes before them
    // but after a minus sign: 9.5 to no digits gives \"0\", then \"10\", and -9.5 gives \"-10\".
    if (i < 0 || head[size_t(i)] == '-') {
        size_t pos = head[0] == '-' ? 1 : 0;
        head.insert(pos, "1");
    }
    return head;
}

// Prints `precision` significant digits, choosing between plain and exponent form by size. The
// caller limits the precision to 1 to 21, which the buffer relies on.
std::string toStringAsPrecision(double d, int precision)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    char buf[128];
    // Zero is handled apart because its logarithm is minus infinity and would give no usable
    // exponent.
    if (d == 0) {
        std::snprintf(buf, sizeof buf, "%.*f", precision - 1, 0.0);
        return buf;
    }
    // Power of ten of the leading digit: 12345 gives 4 and 0.00012 gives -4.
    int exp10 = int(std::floor(std::log10(std::fabs(d))));
    if (exp10 < -7 || exp10 >= precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
        std::string s = buf;
        auto e = s.find('e');
        std::string mant = s.substr(0, e);
        char sign = s[e + 1];
        std::string ds = s.substr(e + 2);
        // printf writes at least two exponent digits and Dart doesn't pad them, so leading zeros
        // go but one digit stays. 12345 with precision 2 prints as \"1.2e+04\" and becomes
        // \"1.2e+4\".
        ds.erase(0, std::min(ds.find_first_not_of('0'), ds.size() - 1));
        return mant + "e" + sign + ds;
    }
    // The digits after the point are those not already used before it: 123.456 with precision 4
    // has exponent 2, so one decimal is left and \"123.5\" comes out.
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, precision - 1 - exp10), d);
    return buf;
}

// The script's `message` gets the short text, while the printed form also carries the source. The
// caret under the first character is fixed; it doesn't point at the character that failed.
[[noreturn]] void formatError(Interp &in, const std::string &message, const std::string &source, bool withOffset)
{
    std::string text = "FormatException: " + message;
    if (withOffset)
        text += " (at character 1)\n" + source + "\n^\n";
    else
        text += "\n" + source;
    in.throwError("FormatException", message, text);
}

std::string trimWs(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a]))
        ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Parses a whole text as an integer; the radix is 2 to 36, or 0 when the script gave none, which
// means decimal unless the digits start with 0x. It returns false for empty, malformed or too
// large input and leaves `out` alone then.
bool parseIntText(const std::string &src, int radix, int64_t &out)
{
    std::string s = trimWs(src);
    if (s.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    // A 0x prefix is taken only with radix 16 or with none given. With none, \"0x1F\" switches to
    // 16 and yields 31; with radix 10 the x is a bad digit.
    if (radix == 16 || radix == 0) {
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            if (radix == 0 || radix == 16) {
                radix = 16;
                i += 2;
            }
        }
    }
    if (radix == 0)
        radix = 10;
    // A bare sign or a bare \"0x\" has no digits and is no number.
    if (i >= s.size())
        return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        else
            return false;
        // One digit table serves all bases, so a digit is refused here when the base lacks it: 8
        // in base 8, or g in base 16.
        if (d >= radix)
            return false;
        uint64_t nv = v * uint64_t(radix) + uint64_t(d);
        // Tests whether v * radix + d would pass 64 bits, using a division that can't overflow
        // itself. `nv` may have wrapped by then but is only used after this test.
        if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(radix))
            return false;
        v = nv;
    }
    if (radix == 10 || !neg) {
        // A negative decimal may be one larger in size than a positive one, so
        // -9223372036854775808 parses although 9223372036854775808 doesn't.
        if (neg ? v > uint64_t(INT64_MAX) + 1 : v > uint64_t(INT64_MAX))
            return false;
    }
    // Negating in unsigned arithmetic turns 2^63 into the smallest int64_t, which signed negation
    // could not do.
    out = neg ? int64_t(0ULL - v) : int64_t(v);
    return true;
}

// Accepts a finite decimal literal or one of Dart's own names for the special values, with white
// space around it.
bool parseDoubleText(const std::string &src, double &out)
{
    std::string s = trimWs(src);
    if (s.empty())
        return false;
    if (s == "NaN") {
        out = NAN;
        return true;
    }
    if (s == "Infinity" || s == "+Infinity") {
        out = INFINITY;
        return true;
    }
    if (s == "-Infinity") {
        out = -INFINITY;
        return true;
    }
    // strtod alone would also take hexadecimal numbers and names such as \"inf\" or \"nan\", which
    // are not valid here, so other characters are refused first.
    for (char c : s)
        if (!(std::isdigit((unsigned char)c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    char *end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // strtod stops where the number ends; for \"1e\" or \"1.2.3\" that is before the end of the
    // text, and the parse fails.
    return end == s.c_str() + s.size();
}

// Ends round, floor, ceil and toInt for doubles. NaN and infinities have no integer and raise
// UnsupportedError; the rest goes through doubleToInt.
Value roundResult(Interp &in, double r, const char *)
{
    if (std::isnan(r) || std::isinf(r))
        in.throwError("UnsupportedError", std::isnan(r) ? "NaN" : (r > 0 ? "Infinity" : "-Infinity"));
    return Value::integer(doubleToInt(in, r));
}

// Members of int and double. The comma form used throughout assigns `out` and yields true in one
// return. A name that only ints have, such as isEven, falls through to false for a double.
bool numberMember(Interp &in, const Value &t, const std::string &n, Args *a, Value &out)
{
    bool isInt = t.isInt();
    // The double of an int beyond 2^53 may be rounded, so int results below are worked out from
    // `i` wherever the exact value matters.
    double d = t.toDouble();
    int64_t i = isInt ? t.asInt() : 0;
    if (!a) {   // getters
        if (n == "isNaN") return out = Value::boolean(std::isnan(d)), true;
        if (n == "isInfinite") return out = Value::boolean(std::isinf(d)), true;
        if (n == "isFinite") return out = Value::boolean(std::isfinite(d)), true;
        // A double of -0.0 counts as negative although it is not less than zero, hence the look at
        // the sign bit.
        if (n == "isNegative") return out = Value::boolean(isInt ? i < 0 : (d < 0 || (d == 0 && std::signbit(d)))), true;
        if (n == "sign") {
            if (isInt) return out = Value::integer(i > 0 ? 1 : i < 0 ? -1 : 0), true;
            // For zero the value itself is returned, which keeps the sign of -0.0, and NaN stays
            // NaN.
            return out = Value::number(std::isnan(d) ? d : d > 0 ? 1.0 : d < 0 ? -1.0 : d), true;
        }
        if (n == "isEven" && isInt) return out = Value::boolean((i & 1) == 0), true;
        if (n == "isOdd" && isInt) return out = Value::boolean((i & 1) != 0), true;
        if (n == "bitLength" && isInt) {
            // Bits needed without the sign: for a negative number its complement is counted. 8
            // gives 4, -8 has the complement 7 and gives 3, and -1 gives 0.
            uint64_t x = uint64_t(i < 0 ? ~i : i);
            int bits = 0;
            while (x) {
                ++bits;
                x >>= 1;
            }
            return out = Value::integer(bits), true;
        }
        // The mask clears the two top bits, so the hash is never negative when turned into a
        // signed int.
        if (n == "hashCode") return out = Value::integer(int64_t(ValueHash()(t) & 0x3FFFFFFFFFFFFFFFULL)), true;
        return false;
    }
    Args &args = *a;
    if (n == "abs") {
        // Negation in unsigned arithmetic avoids signed overflow: the smallest int has no positive
        // counterpart and comes back unchanged, in line with 64-bit wrap-around.
        if (isInt) return out = Value::integer(i < 0 ? int64_t(0ULL - uint64_t(i)) : i), true;
        return out = Value::number(std::fabs(d)), true;
    }
    // An int is returned as it is; going through the double would damage values above 2^53.
    // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (n == "round") return out = isInt ? t : roundResult(in, std::round(d), "round"), true;
    if (n == "floor") return out = isInt ? t : roundResult(in, std::floor(d), "floor"), true;
    if (n == "ceil") return out = isInt ? t : roundResult(in, std::ceil(d), "ceil"), true;
    if (n == "truncate" || n == "toInt") return out = isInt ? t : roundResult(in, std::trunc(d), "toInt"), true;
    if (n == "toDouble") return out = Value::number(d), true;
    if (n == "roundToDouble") return out = Value::number(std::round(d)), true;
    if (n == "floorToDouble") return out = Value::number(std::floor(d)), true;
    if (n == "ceilToDouble") return out = Value::number(std::ceil(d)), true;
    if (n == "truncateToDouble") return out = Value::number(std::trunc(d)), true;
    if (n == "toString") return out = makeString(t.toText()), true;
    if (n == "toStringAsFixed") {
        int64_t digits = intArg(in, args, 0, "toStringAsFixed");
        if (digits < 0 || digits > 20)
            rangeError(in, "fractionDigits", digits, 0, 20);
        return out = makeString(toStringAsFixed(d, int(digits))), true;
    }
    if (n == "toStringAsPrecision") {
        int64_t p = intArg(in, args, 0, "toStringAsPrecision");
        if (p < 1 || p > 21)
            rangeError(in, "precision", p, 1, 21);
        return out = makeString(toStringAsPrecision(d, int(p))), true;
    }
    if (n == "toRadixString" && isInt) {
        int64_t r = intArg(in, args, 0, "toRadixString");
        if (r < 2 || r > 36)
            rangeError(in, "radix", r, 2, 36);
        bool neg = i < 0;
        // The size is taken unsigned so that the smallest int can be printed too.
        uint64_t x = neg ? 0ULL - uint64_t(i) : uint64_t(i);
        std::string s;
        // Digits come out lowest first and the sign last, and the whole is reversed afterwards:
        // -255 in base 16 builds \"ff-\" and ends as \"-ff\". The loop runs at least once so that
        // 0 prints as \"0\".
        do {
            s += "0123456789abcdefghijklmnopqrstuvwxyz"[x % uint64_t(r)];
            x /= uint64_t(r);
        } while (x);
        if (neg)
            s += '-';
        std::reverse(s.begin(), s.end());
        return out = makeString(s), true;
    }
    if (n == "clamp") {
        in.checkArgCount(args, 2, 2, "clamp");
        const Value &lo = args.positional[0], &hi = args.positional[1];
        numArg(in, lo);
        numArg(in, hi);
        if (in.compare(lo, hi) > 0)
            in.throwError("ArgumentError", in.toText(hi), "Invalid argument(s): " + in.toText(hi));
        // The bound itself is returned, with its own kind: 5.clamp(1.0, 3.0) gives the double 3.0.
        if (in.compare(t, lo) < 0) return out = lo, true;
        if (in.compare(t, hi) > 0) return out = hi, true;
        return out = t, true;
    }
    if (n == "compareTo") {
        const Value &o = arg(in, args, 0, "compareTo");
        numArg(in, o);
        return out = Value::integer(in.compare(t, o)), true;
    }
    if (n == "remainder") {
        const Value &o = arg(in, args, 0, "remainder");
        if (isInt && o.isInt()) {
            if (o.asInt() == 0)
                in.throwError("IntegerDivisionByZeroException", "", "IntegerDivisionByZeroException");
            // A divisor of -1 is answered directly, because the smallest int % -1 overflows in C++
            // and can trap. The sign of the result follows the dividend: -7 and 3 give -1.
            return out = Value::integer(o.asInt() == -1 ? 0 : i % o.asInt()), true;
        }
        return out = Value::number(std::fmod(d, numArg(in, o))), true;
    }
    if (n == "gcd" && isInt) {
        int64_t x = std::llabs(i), y = std::llabs(intArg(in, args, 0, "gcd"));
        while (y) {
            int64_t r = x % y;
            x = y;
            y = r;
        }
        return out = Value::integer(x), true;
    }
    return false;
}

// ---------------------------------------------------------------- strings

struct StrView {
    // Gives access by UTF-16 unit, as Dart counts text, over a string stored as UTF-8. Plain ASCII
    // has one byte per unit and needs no copy; other text is converted once here. The view refers
    // to `s`, which must outlive it.
    explicit StrView(const std::string &s) : utf8(s), ascii(isAscii(s))
    {
        if (!ascii)
            u = toU16(s);
    }
    size_t length() const { return ascii ? utf8.size() : u.size(); }
    std::string sub(size_t a, size_t b) const { return ascii ? utf8.substr(a, b - a) : fromU16(u.substr(a, b - a)); }
    const std::string &utf8;
    bool ascii;
    std::u16string u;
};

// Finds a UTF-16 position, or -1. Bytes may be searched directly only when both texts are ASCII,
// since otherwise a byte offset is not the index a script expects.
int64_t indexOfU(const std::string &hay, const std::string &needle, int64_t start)
{
    if (isAscii(hay) && isAscii(needle)) {
        auto p = hay.find(needle, size_t(start));
        return p == std::string::npos ? -1 : int64_t(p);
    }
    std::u16string h = toU16(hay), n = toU16(needle);
    auto p = h.find(n, size_t(start));
    return p == std::u16string::npos ? -1 : int64_t(p);
}

// Members of String. The text is UTF-8 while scripts count UTF-16 units, so members that take or
// return an index convert, and those that only compare or cut at a found text work on bytes.
bool stringMember(Interp &in, const Value &t, const std::string &n, Args *a, Value &out)
{
    const std::string &s = strOf(t);
    if (!a) {
        if (n == "length") {
            // The length isn't stored in units: each read walks the text, and a non-ASCII one is
            // converted as well. A script loop that asks for it every time pays for it every time.
            chargeText(in, s);
            return out = Value::integer(int64_t(StrView(s).length())), true;
        }
        if (n == "isEmpty") return out = Value::boolean(s.empty()), true;
        if (n == "isNotEmpty") return out = Value::boolean(!s.empty()), true;
        if (n == "hashCode") {
            in.chargeWalk(s.size());
            return out = Value::integer(int64_t(std::hash<std::string>()(s) & 0x3FFFFFFFFFFFFFFFULL)), true;
        }
        if (n == "codeUnits") {
            chargeText(in, s);
            const std::u16string u = toU16(s);
            in.checkListLength(u.size());
            std::vector<Value> items;
            items.reserve(u.size());
            for (char16_t c : u)
                items.push_back(Value::integer(c));
            return out = in.makeList(std::move(items), TypeRef::of(B::Int)), true;
        }
        return false;
    }
    Args &args = *a;
    if (n == "toString") return out = t, true;
    if (n == "toUpperCase" || n == "toLowerCase") {
        // Case is changed byte by byte, so the result has exactly the length charged here.
        chargeNewText(in, s.size());
        std::string r = s;
        for (char &c : r)
            c = char(n == "toUpperCase" ? std::toupper((unsigned char)c) : std::tolower((unsigned char)c));
        return out = makeString(std::move(r)), true;
    }
    if (n == "trim" || n == "trimLeft" || n == "trimRight")
        chargeNewText(in, s.size());
    if (n == "trim") return out = makeString(trimWs(s)), true;
    if (n == "trimLeft") {
        size_t i = 0;
        while (i < s.size() && std::isspace((unsigned char)s[i]))
            ++i;
        return out = makeString(s.substr(i)), true;
    }
    if (n == "trimRight") {
        size_t b = s.size();
        while (b > 0 && std::isspace((unsigned char)s[b - 1]))
            --b;
        return out = makeString(s.substr(0, b)), true;
    }
    if (n == "contains") {
        const std::string &x = strArg(in, args, 0, "contains");
        int64_t start = args.positional.size() > 1 ? intArg(in, args, 1, "contains") : 0;
        chargeText(in, s);
        chargeText(in, x);
        return out = Value::boolean(indexOfU(s, x, start) >= 0), true;
    }
    if (n == "startsWith") {
        const std::string &x = strArg(in, args, 0, "startsWith");
        in.chargeWalk(x.size());
        // compare is limited to the prefix length; for a text shorter than the prefix it sees
        // fewer bytes and the size test settles it.
        return out = Value::boolean(s.compare(0, x.size(), x) == 0 && s.size() >= x.size()), true;
    }
    if (n == "endsWith") {
        const std::string &x = strArg(in, args, 0, "endsWith");
        in.chargeWalk(x.size());
        return out = Value::boolean(s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0), true;
    }
    if (n == "indexOf") {
        const std::string &x = strArg(in, args, 0, "indexOf");
        int64_t start = args.positional.size() > 1 ? intArg(in, args, 1, "indexOf") : 0;
        chargeText(in, s);
        chargeText(in, x);
        return out = Value::integer(indexOfU(s, x, start)), true;
    }
    if (n == "lastIndexOf") {
        const std::string &needle = strArg(in, args, 0, "lastIndexOf");
        // Both texts are converted whatever they hold, so two bytes for each byte are charged even
        // for ASCII.
        in.chargeWalk(uint64_t(s.size()) + needle.size(), 2 * (uint64_t(s.size()) + needle.size()));
        std::u16string h = toU16(s), x = toU16(needle);
        auto p = h.rfind(x);
        return out = Value::integer(p == std::u16string::npos ? -1 : int64_t(p)), true;
    }
    if (n == "substring") {
        chargeText(in, s);
        // Charged before the arguments are checked, so a call with bad bounds costs as much as a
        // good one.
        in.chargeWalk(s.size(), s.size()); // the part, at most the whole
        StrView v(s);
        int64_t len = int64_t(v.length());
        int64_t start = intArg(in, args, 0, "substring");
        // An explicit null for the end means the same as leaving it out.
        int64_t end = args.positional.size() > 1 && !args.positional[1].isNull() ? intArg(in, args, 1, "substring") : len;
        if (start < 0 || start > len)
            rangeError(in, "start", start, 0, len);
        // The end is held against the start, not against 0, so substring(3, 2) raises an error
        // instead of returning an empty text.
        if (end < start || end > len)
            rangeError(in, "end", end, start, len);
        return out = makeString(v.sub(size_t(start), size_t(end))), true;
    }
    if (n == "split") {
        const std::string &sep = strArg(in, args, 0, "split");
        chargeText(in, s);
        std::vector<Value> parts;
        // An empty separator cuts the text into its single UTF-16 units, and an empty text then
        // gives an empty list.
        if (sep.empty()) {
            StrView v(s);
            in.checkListLength(v.length());
            parts.reserve(v.length());
            for (size_t i = 0; i < v.length(); ++i)
                parts.push_back(makeString(v.sub(i, i + 1)));
        } else {
            size_t pos = 0;
            while (true) {
                // Searching bytes is correct for any UTF-8 separator, because one character's
                // bytes never match in the middle of another. \"a,,b\" gives \"a\", an empty text
                // and \"b\", and a separator at the end leaves an empty last part.
                size_t f = s.find(sep, pos);
                if (f == std::string::npos) {
                    parts.push_back(makeString(s.substr(pos)));
                    break;
                }
                parts.push_back(makeString(s.substr(pos, f - pos)));
                // The number of parts isn't known beforehand, so the vector is charged as it grows
                // and a huge split stops midway.
                in.chargeGrowth(parts.size(), parts.capacity() * sizeof(Value));
                pos = f + sep.size();
            }
        }
        return out = in.makeList(std::move(parts), TypeRef::of(B::String)), true;
    }
    if (n == "replaceAll" || n == "replaceFirst") {
        const std::string &from = strArg(in, args, 0, n.c_str());
        const std::string &to = strArg(in, args, 1, n.c_str());
        const bool onlyFirst = n == "replaceFirst";
        // The length of the result is known before it is made: it is refused past the longest
        // string or what the budget has left, and the search is charged as it goes.
        std::string r;
        if (from.empty()) {
            if (onlyFirst) {
                chargeNewText(in, uint64_t(to.size()) + s.size());
                return out = makeString(to + s), true;
            }
            chargeText(in, s);
            StrView v(s);
            // The replacement goes before every unit and once at the end: \"ab\" with \"-\"
            // becomes \"-a-b-\", which is 2 + 3 * 1 = 5 bytes.
            const uint64_t bytes = uint64_t(s.size()) + (uint64_t(v.length()) + 1) * to.size();
            chargeNewText(in, bytes);
            r.reserve(size_t(bytes));
            r.append(to);
            for (size_t i = 0; i < v.length(); ++i)
                r.append(v.sub(i, i + 1)).append(to);
            return out = makeString(std::move(r)), true;
        }
        in.chargeWalk(s.size());
        uint64_t found = 0;
        // Counts matches without overlap, going on after each one. The building loop below has to
        // step in exactly the same way, or the size computed from `found` would be wrong.
        for (size_t f = s.find(from); f != std::string::npos; f = s.find(from, f + from.size())) {
            ++found;
            if (onlyFirst)
                break;
        }
        // The additions come first so that the unsigned value can't drop below zero. \"banana\"
        // with \"an\" replaced by \"x\" has two matches: 6 + 2 - 4 = 4, the length of \"bxxa\".
        const uint64_t bytes = uint64_t(s.size()) + found * to.size() - found * from.size();
        chargeNewText(in, bytes);
        r.reserve(size_t(bytes));
        size_t pos = 0;
        while (true) {
            size_t f = s.find(from, pos);
            if (f == std::string::npos) {
                r.append(s, pos, std::string::npos);
                break;
            }
            r.append(s, pos, f - pos).append(to);
            pos = f + from.size();
            if (onlyFirst) {
                r.append(s, pos, std::string::npos);
                break;
            }
        }
        return out = makeString(std::move(r)), true;
    }
    if (n == "padLeft" || n == "padRight") {
        int64_t width = intArg(in, args, 0, n.c_str());
        std::string padding = args.positional.size() > 1 ? strArg(in, args, 1, n.c_str()) : " ";
        int64_t len = int64_t(StrView(s).length());
        std::string fill;
        if (width > len && !padding.empty()) {
            // One copy of the padding is added for each missing unit, however long the padding is,
            // as in Dart: \"7\".padLeft(3, \"ab\") gives \"abab7\". A width no larger than the
            // length returns the text unchanged.
            const uint64_t count = uint64_t(width - len);
            // Dividing instead of multiplying keeps the test itself from overflowing with a width
            // near 2^63; after it the products below fit.
            if (count > Interp::kMaxStringBytes / padding.size())
                in.throwError("OutOfMemoryError", "", "Out of Memory");
            in.checkStringSize(count * padding.size() + s.size());
            in.charge(count / 64, count * padding.size());
            fill.reserve(size_t(count * padding.size()));
            for (uint64_t i = 0; i < count; ++i)
                fill += padding;
        }
        return out = makeString(n == "padLeft" ? fill + s : s + fill), true;
    }
    if (n == "compareTo") {
        const Value &o = arg(in, args, 0, "compareTo");
        if (!isKind(o, ObjKind::String))
            in.typeError(o, "String");
        chargeText(in, s, 2);
        return out = Value::integer(in.compare(t, o)), true;
    }
    if (n == "codeUnitAt") {
        // Every call converts the whole text to reach one unit, so a script that steps through a
        // text this way costs its length squared. codeUnits converts only once.
        in.chargeWalk(s.size(), 2 * uint64_t(s.size()));
        std::u16string u = toU16(s);
        int64_t i = intArg(in, args, 0, "codeUnitAt");
        if (i < 0 || i >= int64_t(u.size()))
            indexError(in, i, u.size());
        return out = Value::integer(u[size_t(i)]), true;
    }
    return false;
}

// ---------------------------------------------------------------- collections

TypeRef elemTypeOf(const Value &v)
{
    // Sets and lists carry an element type; any other value gives the default, dynamic.
    if (isKind(v, ObjKind::List))
        return as<ListObj>(v)->elementType;
    if (isKind(v, ObjKind::Set))
        return as<SetObj>(v)->elementType;
    return {};
}

// Members shared by lists, sets and iterable views. `items` is a snapshot.
bool iterableMember(Interp &in, const Value &t, const std::vector<Value> &items, const std::string &n, Args *a, Value &out)
{
    // Taken once here for the members whose result holds the same elements, such as where, skip
    // and toList. Those that produce new elements, map and expand, infer a type from the results.
    TypeRef et = elemTypeOf(t);
    if (!a) {
        if (n == "length") return out = Value::integer(int64_t(items.size())), true;
        if (n == "isEmpty") return out = Value::boolean(items.empty()), true;
        if (n == "isNotEmpty") return out = Value::boolean(!items.empty()), true;
        if (n == "first") {
            if (items.empty())
                noElement(in);
            return out = items.front(), true;
        }
        if (n == "last") {
            if (items.empty())
                noElement(in);
            return out = items.back(), true;
        }
        if (n == "single") {
            if (items.empty())
                noElement(in);
            if (items.size() > 1)
                in.throwError("StateError", "Too many elements");
            return out = items.front(), true;
        }
        if (n == "reversed") {
            in.checkListLength(items.size());
            // The reversed elements are copied, so later changes to the list don't show in the
            // result.
            return out = in.makeIterable(std::vector<Value>(items.rbegin(), items.rend()), et), true;
        }
        if (n == "hashCode") return out = Value::integer(in.hashOf(t)), true;
        return false;
    }
    Args &args = *a;
    if (n == "toList") {
        bool growable = true;
        // Growable unless the script passes something other than true.
        if (const Value *g = args.namedArg("growable"))
            growable = g->isBool() && g->asBool();
        in.checkListLength(items.size());
        Value l = in.makeList(items, et);
        as<ListObj>(l)->growable = growable;
        return out = l, true;
    }
    if (n == "toSet") {
        in.chargeWalk(items.size());
        Value s = in.makeSet(et);
        for (auto &x : items) {
            // A set uses the same table as a map, with the elements as keys and null as an unused
            // value; a repeated element meets its own key.
            as<SetObj>(s)->table.set(x, Value());
            tableGrown(in, as<SetObj>(s));
        }
        as<SetObj>(s)->accountItems();
        return out = s, true;
    }
    if (n == "map") {
        const Value &fn = fnArg(in, args, 0, "map");
        in.checkListLength(items.size());
        std::vector<Value> r;
        r.reserve(items.size());
        // The callback runs for all elements right now, not when the result is read, and the
        // results are stored in the iterable.
        visitElements(in, items, [&](const Value &x) { return r.push_back(call1(in, fn, x)), true; });
        TypeRef rt = inferElementType(r);
        // An inferred type of Null is widened to dynamic, so that results which were all null
        // don't type the iterable as Iterable<Null>.
        return out = in.makeIterable(std::move(r), rt.base == B::Null ? TypeRef{} : rt), true;
    }
    if (n == "where") {
        const Value &fn = fnArg(in, args, 0, "where");
        std::vector<Value> r;
        visitElements(in, items, [&](const Value &x) {
            if (test(in, fn, x)) {
                r.push_back(x);
                // How many elements will match is unknown, so the growing vector is charged by its
                // capacity as it goes.
                in.chargeGrowth(r.size(), r.capacity() * sizeof(Value));
            }
            return true;
        });
        return out = in.makeIterable(std::move(r), et), true;
    }
    if (n == "whereType") {
        in.checkListLength(items.size());
        return out = in.makeIterable(items, et), true;
    }
    if (n == "expand") {
        const Value &fn = fnArg(in, args, 0, "expand");
        std::vector<Value> r;
        visitElements(in, items, [&](const Value &x) {
            for (auto &y : in.iterate(call1(in, fn, x))) {
                r.push_back(y);
                in.chargeGrowth(r.size(), r.capacity() * sizeof(Value));
            }
            return true;
        });
        return out = in.makeIterable(std::move(r), inferElementType(r)), true;
    }
    if (n == "forEach") {
        const Value &fn = fnArg(in, args, 0, "forEach");
        visitElements(in, items, [&](const Value &x) { return call1(in, fn, x), true; });
        return out = Value(), true;
    }
    if (n == "fold") {
        in.checkArgCount(args, 2, 2, "fold");
        // The running value is a copy, so the argument list stays as the script passed it.
        Value acc = args.positional[0];
        const Value &fn = fnArg(in, args, 1, "fold");
        visitElements(in, items, [&](const Value &x) { return acc = call2(in, fn, acc, x), true; });
        return out = acc, true;
    }
    if (n == "reduce") {
        const Value &fn = fnArg(in, args, 0, "reduce");
        if (items.empty())
            noElement(in);
        Value acc;
        bool first = true;
        visitElements(in, items, [&](const Value &x) {
            // The first element starts the result without a call, so a list of one returns it and
            // never runs the callback.
            acc = first ? x : call2(in, fn, acc, x);
            first = false;
            return true;
        });
        return out = acc, true;
    }
    if (n == "any" || n == "every") {
        const Value &fn = fnArg(in, args, 0, n.c_str());
        // Starts from the answer for an empty collection: true for every, false for any. The first
        // element that decides otherwise flips it and stops the walk, so it is flipped at most
        // once.
        bool result = n == "every";
        visitElements(in, items, [&](const Value &x) {
            if (test(in, fn, x) != (n == "every"))
                result = !result;
            return result == (n == "every");
        });
        return out = Value::boolean(result), true;
    }
    if (n == "contains") {
        const Value &x = arg(in, args, 0, "contains");
        if (isKind(t, ObjKind::Set))
            return out = Value::boolean(as<SetObj>(t)->table.contains(x)), true;
        in.chargeWalk(items.size());
        for (auto &y : items)
            if (in.equals(y, x))
                return out = Value::boolean(true), true;
        return out = Value::boolean(false), true;
    }
    if (n == "join") {
        std::string sep = args.positional.empty() ? "" : strArg(in, args, 0, "join");
        std::string r;
        in.charge(items.size() / 64);
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                r += sep;
            // toText may run a script's own toString override. The size is checked after each
            // piece, so one long join ends soon after passing the string limit.
            r += in.toText(items[i]);
            in.checkStringSize(r.size());
        }
        in.charge(1, r.size());
        return out = makeString(std::move(r)), true;
    }
    if (n == "firstWhere" || n == "lastWhere" || n == "singleWhere") {
        const Value &fn = fnArg(in, args, 0, n.c_str());
        // An optional, because null can itself be the element found and must differ from finding
        // none.
        std::optional<Value> found;
        if (n == "lastWhere") {
            const size_t count = items.size();
            // Walks backwards so that the last match is met first. visitElements only goes
            // forwards, so its length check after the callback is repeated here.
            for (size_t i = count; i-- > 0;) {
                Value x = items[i];
                bool hit = test(in, fn, x);
                if (items.size() != count)
                    concurrentModification(in);
                if (hit) {
                    found = x;
                    break;
                }
            }
        } else {
            visitElements(in, items, [&](const Value &x) {
                if (!test(in, fn, x))
                    return true;
                // singleWhere has to look at all elements to see that there is no second match;
                // only firstWhere stops at the first one.
                if (found && n == "singleWhere")
                    in.throwError("StateError", "Too many elements");
                found = x;
                return n != "firstWhere";
            });
        }
        if (found)
            return out = *found, true;
        // orElse is called only when nothing matched; without it noElement ends the call.
        if (const Value *orElse = args.namedArg("orElse")) {
            Args none;
            return out = in.call(*orElse, none), true;
        }
        noElement(in);
    }
    if (n == "elementAt") {
        int64_t i = intArg(in, args, 0, "elementAt");
        if (i < 0 || i >= int64_t(items.size()))
            indexError(in, i, items.size());
        return out = items[size_t(i)], true;
    }
    if (n == "skip" || n == "take") {
        int64_t k = intArg(in, args, 0, n.c_str());
        if (k < 0)
            rangeError(in, "count", k, 0, INT64_MAX);
        // Asking for more than there is takes or skips everything and is no error.
        size_t c = std::min(size_t(k), items.size());
        in.checkListLength(n == "skip" ? items.size() - c : c);
        std::vector<Value> r = n == "skip" ? std::vector<Value>(items.begin() + long(c), items.end())
                                           : std::vector<Value>(items.begin(), items.begin() + long(c));
        return out = in.makeIterable(std::move(r), et), true;
    }
    if (n == "skipWhile" || n == "takeWhile") {
        const Value &fn = fnArg(in, args, 0, n.c_str());
        size_t i = 0;
        // `i` counts the leading elements that pass and ends as the cut point shared by both
        // members. The walk stops at the first failure, so later matches don't count.
        visitElements(in, items, [&](const Value &x) { return test(in, fn, x) ? (++i, true) : false; });
        in.checkListLength(n == "skipWhile" ? items.size() - i : i);
        std::vector<Value> r = n == "skipWhile" ? std::vector<Value>(items.begin() + long(i), items.end())
                                                : std::vector<Value>(items.begin(), items.begin() + long(i));
        return out = in.makeIterable(std::move(r), et), true;
    }
    if (n == "followedBy") {
        const std::vector<Value> more = in.iterate(arg(in, args, 0, "followedBy"));
        in.checkListLength(uint64_t(items.size()) + more.size());
        std::vector<Value> r = items;
        r.insert(r.end(), more.begin(), more.end());
        return out = in.makeIterable(std::move(r), et), true;
    }
    if (n == "cast") return out = t, true;
    if (n == "toString") return out = makeString(in.toText(t)), true;
    return false;
}

void requireGrowable(Interp &in, ListObj *l, const char *what)
{
    if (!l->growable)
        in.throwError("UnsupportedError", std::string("Cannot ") + what + " a fixed-length list");
}

// Members of lists and of the iterables made by map, where and so on, which are lists flagged
// iterableView. The members handled here need a real list; anything else falls through to
// iterableMember.
bool listMember(Interp &in, const Value &t, const std::string &n, Args *a, Value &out)
{
    ListObj *l = as<ListObj>(t);
    auto &items = l->items;
    // In a List<double> an int is stored as its double, so that [1.5] with 2 added holds 2.0.
    // Other element types are kept as they come.
    auto coerce = [&](const Value &v) { return l->elementType.base == B::Double && v.isInt() ? Value::number(double(v.asInt())) : v; };
    if (a && !l->iterableView) {
        Args &args = *a;
        if (n == "add") {
            requireGrowable(in, l, "add to");
            items.push_back(coerce(arg(in, args, 0, "add")));
            return out = Value(), true;
        }
        if (n == "addAll") {
            requireGrowable(in, l, "add to");
            // iterate hands over a separate vector, so adding a list to itself doesn't walk the
            // vector it is extending.
            std::vector<Value> more = in.iterate(arg(in, args, 0, "addAll"));
            in.checkListLength(uint64_t(items.size()) + more.size());
            for (auto &x : more)
                items.push_back(coerce(x));
            return out = Value(), true;
        }
        if (n == "insert") {
            requireGrowable(in, l, "add to");
            int64_t i = intArg(in, args, 0, "insert");
            if (i < 0 || i > int64_t(items.size()))
                rangeError(in, "index", i, 0, int64_t(items.size()));
            // Inserting moves everything behind the position up, so an insert at the front costs
            // the whole length and one at the end nothing.
            in.chargeWalk(items.size() - size_t(i));
            items.insert(items.begin() + long(i), coerce(arg(in, args, 1, "insert")));
            return out = Value(), true;
        }
        if (n == "insertAll") {
            requireGrowable(in, l, "add to");
            int64_t i = intArg(in, args, 0, "insertAll");
            if (i < 0 || i > int64_t(items.size()))
                rangeError(in, "index", i, 0, int64_t(items.size()));
            std::vector<Value> more = in.iterate(arg(in, args, 1, "insertAll"));
            in.checkListLength(uint64_t(items.size()) + more.size());
            items.insert(items.begin() + long(i), more.begin(), more.end());
            return out = Value(), true;
        }
        if (n == "remove") {
            requireGrowable(in, l, "remove from");
            const Value &x = arg(in, args, 0, "remove");
            in.chargeWalk(items.size());
            for (size_t i = 0; i < items.size(); ++i)
                if (in.equals(items[i], x)) {
                    items.erase(items.begin() + long(i));
                    return out = Value::boolean(true), true;
                }
            return out = Value::boolean(false), true;
        }
        if (n == "removeAt") {
            requireGrowable(in, l, "remove from");
            int64_t i = intArg(in, args, 0, "removeAt");
            if (i < 0 || i >= int64_t(items.size()))
                indexError(in, i, items.size());
            in.chargeWalk(items.size() - size_t(i));
            // The element is copied to `out` before erase overwrites its place.
            out = items[size_t(i)];
            items.erase(items.begin() + long(i));
            return true;
        }
        if (n == "removeLast") {
            requireGrowable(in, l, "remove from");
            if (items.empty())
                indexError(in, -1, 0);
            out = items.back();
            items.pop_back();
            return true;
        }
        if (n == "removeWhere" || n == "retainWhere") {
            requireGrowable(in, l, "remove from");
            const Value &fn = fnArg(in, args, 0, n.c_str());
            in.chargeWalk(items.size(), 2 * items.size() * sizeof(Value)); // a copy to walk, and what is kept
            std::vector<Value> kept;
            // Walks a copy because the predicate may change the list. The list itself is replaced
            // only when all calls are done, so an error in the predicate leaves it as it was.
            for (auto &x : std::vector<Value>(items))
                if (test(in, fn, x) == (n == "retainWhere"))
                    kept.push_back(x);
            items = std::move(kept);
            return out = Value(), true;
        }
        if (n == "clear") {
            requireGrowable(in, l, "clear");
            items.clear();
            return out = Value(), true;
        }
        if (n == "indexOf" || n == "lastIndexOf") {
            const Value &x = arg(in, args, 0, n.c_str());
            in.chargeWalk(items.size());
            if (n == "indexOf") {
                // A negative start is treated as 0, and one past the end finds nothing.
                int64_t start = args.positional.size() > 1 ? intArg(in, args, 1, "indexOf") : 0;
                for (size_t i = size_t(std::max<int64_t>(0, start)); i < items.size(); ++i)
                    if (in.equals(items[i], x))
                        return out = Value::integer(int64_t(i)), true;
            } else {
                for (size_t i = items.size(); i-- > 0;)
                    if (in.equals(items[i], x))
                        return out = Value::integer(int64_t(i)), true;
            }
            return out = Value::integer(-1), true;
        }
        if (n == "indexWhere") {
            const Value &fn = fnArg(in, args, 0, "indexWhere");
            int64_t index = -1, at = 0;
            visitElements(in, items, [&](const Value &x) {
                if (test(in, fn, x))
                    return index = at, false;
                return ++at, true;
            });
            return out = Value::integer(index), true;
        }
        if (n == "sublist" || n == "getRange") {
            int64_t len = int64_t(items.size());
            int64_t start = intArg(in, args, 0, n.c_str());
            int64_t end = args.positional.size() > 1 && !args.positional[1].isNull() ? intArg(in, args, 1, n.c_str()) : len;
            if (start < 0 || start > len)
                rangeError(in, "start", start, 0, len);
            if (end < start || end > len)
                rangeError(in, "end", end, start, len);
            in.checkListLength(uint64_t(end - start));
            std::vector<Value> r(items.begin() + long(start), items.begin() + long(end));
            // sublist makes a list of its own that can be changed; getRange makes an iterable view
            // over copied elements.
            return out = n == "sublist" ? in.makeList(std::move(r), l->elementType) : in.makeIterable(std::move(r), l->elementType), true;
        }
        if (n == "sort") {
            Value cmp = args.positional.empty() ? Value() : args.positional[0];
            // About n log n comparisons (those of a given function count their own steps too).
            uint64_t log = 1;
            // The smallest power of two that covers the length: 1,000 elements give 10, so 10,000
            // steps' worth of walking is charged.
            while ((uint64_t(1) << log) < items.size())
                ++log;
            in.chargeWalk(items.size() * log, items.size() * sizeof(Value));
            // The comparator is script code and could change the list during the sort, so a copy
            // is sorted and put back at the end. If the comparator throws, the list keeps its old
            // order.
            std::vector<Value> copy = items;
            // Equal elements keep their order. Without a comparator the elements' natural order
            // applies, and only a result below zero means \"before\".
            std::stable_sort(copy.begin(), copy.end(), [&](const Value &x, const Value &y) {
                if (cmp.isNull())
                    return in.compare(x, y) < 0;
                Value r = call2(in, cmp, x, y);
                if (!r.isInt())
                    in.typeError(r, "int");
                return r.asInt() < 0;
            });
            items = std::move(copy);
            return out = Value(), true;
        }
        if (n == "shuffle") {
            // Without a Random argument each shuffle starts from this same seed, so equal lists
            // come out in the same order on every run. With one, a single draw from it seeds a
            // generator used only here.
            uint64_t seed = 0x12345678;
            if (!args.positional.empty() && isKind(args.positional[0], ObjKind::Random))
                seed = as<RandomObj>(args.positional[0])->next();
            RandomObj r(seed);
            in.chargeWalk(items.size());
            // Swaps each place, from the last down, with one at or before it; index i - 1 may stay
            // where it is. Lists of no or one element skip the loop.
            for (size_t i = items.size(); i > 1; --i)
                std::swap(items[i - 1], items[r.next() % i]);
            return out = Value(), true;
        }
        if (n == "fillRange") {
            int64_t start = intArg(in, args, 0, "fillRange"), end = intArg(in, args, 1, "fillRange");
            if (start < 0 || start > int64_t(items.size()))
                rangeError(in, "start", start, 0, int64_t(items.size()));
            if (end < start || end > int64_t(items.size()))
                rangeError(in, "end", end, start, int64_t(items.size()));
            Value v = args.positional.size() > 2 ? args.positional[2] : Value();
            in.chargeWalk(uint64_t(end - start));
            for (int64_t i = start; i < end; ++i)
                items[size_t(i)] = v;
            return out = Value(), true;
        }
        if (n == "asMap") {
            // Builds an independent map from index to element; later changes to the list don't
            // reach it.
            Value m = in.makeMap(TypeRef::of(B::Int), l->elementType);
            for (size_t i = 0; i < items.size(); ++i) {
                as<MapObj>(m)->table.set(Value::integer(int64_t(i)), items[i]);
                tableGrown(in, as<MapObj>(m));
            }
            as<MapObj>(m)->accountItems();
            return out = m, true;
        }
    }
    if (!a && n == "length" && false)
        return false;
    // `items` is the list's own vector here, not a copy, and that is what lets visitElements
    // notice a callback that changes the list.
    return iterableMember(in, t, items, n, a, out);
}

// Members of Set. Elements are the keys of the table and each value is null. Length, emptiness and
// contains are answered from the table directly; whatever isn't known here goes to iterableMember.
bool setMember(Interp &in, const Value &t, const std::string &n, Args *a, Value &out)
{
    SetObj *s = as<SetObj>(t);
    if (a) {
        Args &args = *a;
        if (n == "add") {
            const Value &x = arg(in, args, 0, "add");
            // Looked up first because the script wants to know whether the element is new.
            bool added = !s->table.contains(x);
            if (added)
                s->table.set(x, Value());
            return out = Value::boolean(added), true;
        }
        if (n == "addAll") {
            for (auto &x : in.iterate(arg(in, args, 0, "addAll"))) {
                s->table.set(x, Value());
                tableGrown(in, s);
            }
            return out = Value(), true;
        }
        if (n == "remove") return out = Value::boolean(s->table.erase(arg(in, args, 0, "remove"))), true;
        if (n == "removeAll") {
            for (auto &x : in.iterate(arg(in, args, 0, "removeAll")))
                s->table.erase(x);
            return out = Value(), true;
        }
        if (n == "removeWhere" || n == "retainWhere") {
            const Value &fn = fnArg(in, args, 0, n.c_str());
            // The keys are copied out, so erasing from the table doesn't disturb the walk.
            for (auto &x : tableKeys(in, s->table))
                if (test(in, fn, x) != (n == "retainWhere"))
                    s->table.erase(x);
            return out = Value(), true;
        }
        if (n == "clear") {
            s->table.clear();
            return out = Value(), true;
        }
        if (n == "containsAll") {
            for (auto &x : in.iterate(arg(in, args, 0, "containsAll")))
                if (!s->table.contains(x))
                    return out = Value::boolean(false), true;
            return out = Value::boolean(true), true;
        }
        if (n == "union" || n == "intersection" || n == "difference") {
            const Value &o = arg(in, args, 0, n.c_str());
            if (!isKind(o, ObjKind::Set))
                in.typeError(o, "Set<Object?>");
            SetObj *os = as<SetObj>(o);
            Value r = in.makeSet(s->elementType);
            SetObj *rs = as<SetObj>(r);
            const auto add = [&](const Value &k) {
                rs->table.set(k, Value());
                tableGrown(in, rs);
            };
            in.chargeWalk(s->table.entries.size());
            if (n == "union") {
                in.chargeWalk(os->table.entries.size());
                s->table.forEach([&](const Value &k, const Value &) { add(k); });
                os->table.forEach([&](const Value &k, const Value &) { add(k); });
            } else {
                s->table.forEach([&](const Value &k, const Value &) {
                    // intersection keeps an element when the other set has it, difference when it
                    // doesn't; one comparison covers both. The result has the left set's element
                    // type.
                    if (os->table.contains(k) == (n == "intersection"))
                        add(k);
                });
            }
            rs->accountItems();
            return out = r, true;
        }
        if (n == "lookup") {
            const Value &x = arg(in, args, 0, "lookup");
            return out = s->table.contains(x) ? x : Value(), true;
        }
    }
    if (a && n == "contains")
        return out = Value::boolean(s->table.contains(arg(in, *a, 0, "contains"))), true;
    // Handled here so that a mere length or emptiness test doesn't copy all the keys, as the
    // fallback below would.
    if (!a && (n == "length" || n == "isEmpty" || n == "isNotEmpty")) {
        const size_t live = s->table.live;
        return out = n == "length" ? Value::integer(int64_t(live))
                                   : Value::boolean((live == 0) == (n == "isEmpty")),
               true;
    }
    // The shared members get a copy of the keys, so a callback that changes the set doesn't affect
    // the walk, and the length check there compares the copy with itself.
    return iterableMember(in, t, tableKeys(in, s->table), n, a, out);
}

// Members of Map, on the object's table. Members that call the script don't keep a pointer from
// `find` across the call, since a callback can change the table; they look up by key again or
// store by key.
bool mapMember(Interp &in, const Value &t, const std::string &n, Args *a, Value &out)
{
    MapObj *m = as<MapObj>(t);
    OrderedTable &tab = m->table;
    // As for lists: an int stored in a map with double values becomes a double.
    auto coerce = [&](const Value &v) { return m->valueType.base == B::Double && v.isInt() ? Value::number(double(v.asInt())) : v; };
    if (!a) {
        if (n == "length") return out = Value::integer(int64_t(tab.live)), true;
        if (n == "isEmpty") return out = Value::boolean(tab.live == 0), true;
        if (n == "isNotEmpty") return out = Value::boolean(tab.live != 0), true;
        if (n == "keys")
            return out = in.makeIterable(tableKeys(in, tab), m->keyType), true;
        if (n == "values")
            return out = in.makeIterable(tableValues(in, tab), m->valueType), true;
        if (n == "entries") {
            in.chargeWalk(tab.entries.size(), tab.live * sizeof(Value));
            std::vector<Value> es;
            es.reserve(tab.live);
            tab.forEach([&](const Value &k, const Value &v) { es.push_back(Value::object(std::make_shared<MapEntryObj>(k, v))); });
            TypeRef et = TypeRef::of(B::MapEntry);
            // Gives the entries the map's own key and value types.
            et.args = {m->keyType, m->valueType};
            return out = in.makeIterable(std::move(es), et), true;
        }
        if (n == "hashCode") return out = Value::integer(in.hashOf(t)), true;
        return false;
    }
    Args &args = *a;
    if (n == "containsKey") return out = Value::boolean(tab.contains(arg(in, args, 0, "containsKey"))), true;
    if (n == "containsValue") {
        const Value &x = arg(in, args, 0, "containsValue");
        in.chargeWalk(tab.entries.size());
        bool found = false;
        tab.forEach([&](const Value &, const Value &v) {
            // forEach on the table can't be left early, so the flag at least spares the remaining
            // comparisons.
            if (!found && in.equals(v, x))
                found = true;
        });
        return out = Value::boolean(found), true;
    }
    if (n == "forEach") {
        const Value &fn = fnArg(in, args, 0, "forEach");
        // Goes through copied pairs, so the callback may add or remove keys; it still sees the
        // entries that were there at the start.
        for (auto &e : tableEntries(in, tab))
            call2(in, fn, e.first, e.second);
        return out = Value(), true;
    }
    if (n == "putIfAbsent") {
        const Value &k = arg(in, args, 0, "putIfAbsent");
        // A key that maps to null counts as present, because the pointer is tested and not the
        // value.
        if (Value *v = tab.find(k))
            return out = *v, true;
        Args none;
        Value v = coerce(in.call(fnArg(in, args, 1, "putIfAbsent"), none));
        // Stored only after the callback has returned, through the key, so it doesn't matter what
        // the callback did to the table.
        tab.set(k, v);
        return out = v, true;
    }
    if (n == "remove") {
        const Value &k = arg(in, args, 0, "remove");
        Value *v = tab.find(k);
        // The value is copied before erase, since `v` points into the table. A missing key gives
        // null.
        out = v ? *v : Value();
        tab.erase(k);
        return true;
    }
    if (n == "update") {
        const Value &k = arg(in, args, 0, "update");
        const Value &fn = fnArg(in, args, 1, "update");
        if (Value *v = tab.find(k)) {
            // The old value is copied into the call's arguments before the script runs, so `v`
            // isn't needed after that, and the result is stored by key.
            Value nv = coerce(call1(in, fn, *v));
            tab.set(k, nv);
            return out = nv, true;
        }
        if (const Value *ifAbsent = args.namedArg("ifAbsent")) {
            Args none;
            Value nv = coerce(in.call(*ifAbsent, none));
            tab.set(k, nv);
            return out = nv, true;
        }
        // Without the key and without ifAbsent this is an error; a String key is shown in quotes,
        // other keys by their text.
        std::string text = "Invalid argument (key): Key not in map.: " + (isKind(k, ObjKind::String) ? "\"" + strOf(k) + "\"" : in.toText(k));
        in.throwError("ArgumentError", text, text);
    }
    if (n == "updateAll") {
        const Value &fn = fnArg(in, args, 0, "updateAll");
        const size_t count = tab.live;
        for (auto &k : tableKeys(in, tab)) {
            // Each key is looked up anew. A key that is gone or a changed count means that an
            // earlier callback altered the map, and the walk ends with an error.
            const Value *v = tab.find(k);
            if (!v || tab.live != count)
                concurrentModification(in);
            Value nv = coerce(call2(in, fn, k, *v));
            if (tab.live != count)
                concurrentModification(in);
            tab.set(k, nv);
        }
        return out = Value(), true;
    }
    if (n == "addAll") {
        const Value &o = arg(in, args, 0, "addAll");
        if (!isKind(o, ObjKind::Map))
            in.typeError(o, "Map<" + m->keyType.toString() + ", " + m->valueType.toString() + ">");
        // The other map's pairs are copied first, so adding a map to itself is fine.
        for (auto &e : tableEntries(in, as<MapObj>(o)->table)) {
            tab.set(e.first, coerce(e.second));
            tableGrown(in, m);
        }
        return out = Value(), true;
    }
    if (n == "addEntries") {
        for (auto &e : in.iterate(arg(in, args, 0, "addEntries"))) {
            if (!isKind(e, ObjKind::MapEntry))
                in.typeError(e, "MapEntry<dynamic, dynamic>");
            tab.set(as<MapEntryObj>(e)->key, coerce(as<MapEntryObj>(e)->value));
            tableGrown(in, m);
        }
        return out = Value(), true;
    }
    if (n == "removeWhere") {
        const Value &fn = fnArg(in, args, 0, "removeWhere");
        // Keys to drop are collected first and erased after the last callback, so each call of the
        // predicate sees the map complete, and an error in it leaves the map untouched.
        std::vector<Value> doomed;
        const size_t count = tab.live;
        in.chargeWalk(0, tab.live * sizeof(Value)); // the keys to remove, at most all
        for (auto &k : tableKeys(in, tab)) {
            const Value *v = tab.find(k);
            if (!v || tab.live != count)
                concurrentModification(in);
            Value r = call2(in, fn, k, *v);
            if (r.isBool() && r.asBool())
                doomed.push_back(k);
        }
        // The check in the loop runs before each callback, so a change made by the last one is
        // only caught here.
        if (tab.live != count)
            concurrentModification(in);
        for (auto &k : doomed)
            tab.erase(k);
        return out = Value(), true;
    }
    if (n == "clear") {
        tab.clear();
        return out = Value(), true;
    }
    if (n == "map") {
        const Value &fn = fnArg(in, args, 0, "map");
        const std::vector<std::pair<Value, Value>> es = tableEntries(in, tab);
        in.chargeWalk(0, es.size() * sizeof(std::pair<Value, Value>)); // the new keys and values
        Value r = in.makeMap();
        std::vector<Value> ks, vs;
        for (auto &e : es) {
            Value me = call2(in, fn, e.first, e.second);
            if (!isKind(me, ObjKind::MapEntry))
                in.typeError(me, "MapEntry<dynamic, dynamic>");
            // Two results with the same key leave one entry, holding the later value.
            as<MapObj>(r)->table.set(as<MapEntryObj>(me)->key, as<MapEntryObj>(me)->value);
            tableGrown(in, as<MapObj>(r));
            ks.push_back(as<MapEntryObj>(me)->key);
            vs.push_back(as<MapEntryObj>(me)->value);
        }
        // The types are inferred from everything the callback returned, including values that a
        // later result with the same key replaced.
        as<MapObj>(r)->keyType = inferElementType(ks);
        as<MapObj>(r)->valueType = inferElementType(vs);
        as<MapObj>(r)->accountItems();
        return out = r, true;
    }
    if (n == "cast") return out = t, true;
    if (n == "toString") return out = makeString(in.toText(t)), true;
    return false;
}

// ---------------------------------------------------------------- DateTime / Duration

bool dateMember(Interp &in, const Value &t, const std::string &n, Args *a, Value &out)
{
    DateTimeObj *dt = as<DateTimeObj>(t);
    if (!a) {
        // Splits the time for every property, also those that don't use the parts.
        Fields f = fieldsOf(dt->micros, dt->isUtc);
        if (n == "year") return out = Value::integer(f.year), true;
        if (n == "month") return out = Value::integer(f.month), true;
        if (n == "day") return out = Value::integer(f.day), true;
        if (n == "hour") return out = Value::integer(f.hour), true;
        if (n == "minute") return out = Value::integer(f.minute), true;
        if (n == "second") return out = Value::integer(f.second), true;
        if (n == "millisecond") return out = Value::integer(f.ms), true;
        if (n == "microsecond") return out = Value::integer(f.us), true;
        if (n == "weekday") return out = Value::integer(f.weekday), true;
        // Rounds down, so a time just before the epoch gives -1, not 0.
        if (n == "millisecondsSinceEpoch") return out = Value::integer(floorDiv(dt->micros, 1000)), true;
        if (n == "microsecondsSinceEpoch") return out = Value::integer(dt->micros), true;
        if (n == "isUtc") return out = Value::boolean(dt->isUtc), true;
        // The offset is that of this very instant, so it can differ between summer and winter
        // dates.
        if (n == "timeZoneOffset")
            return out = Value::duration(dt->isUtc ? 0 : localOffsetSeconds(floorDiv(dt->micros, 1000000)) * 1000000), true;
        if (n == "timeZoneName") return out = makeString(dt->isUtc ? "UTC" : "local"), true;
        if (n == "hashCode") return out = Value::integer(dt->micros & 0x3FFFFFFFFFFFFFFFLL), true;
        return false;
    }
    Args &args = *a;
    auto other = [&](const char *name) -> DateTimeObj * {
        const Value &o = arg(in, args, 0, name);
        if (!isKind(o, ObjKind::DateTime))
            in.typeError(o, "DateTime");
        return as<DateTimeObj>(o);
    };
    auto dur = [&](const char *name) -> int64_t {
        const Value &o = arg(in, args, 0, name);
        if (!isKind(o, ObjKind::Duration))
            in.typeError(o, "Duration");
        return as<DurationObj>(o)->micros;
    };
    // The sum is made in 128 bits and then checked, because a Duration can be any 64-bit number of
    // microseconds.
    if (n == "add") return out = Value::dateTime(checkedDateMicros(in, __int128(dt->micros) + dur("add")), dt->isUtc), true;
    if (n == "subtract")
        return out = Value::dateTime(checkedDateMicros(in, __int128(dt->micros) - dur("subtract")), dt->isUtc), true;
    // Two dates at opposite ends of the range lie about 1.7e19 microseconds apart, more than 64
    // signed bits hold, so the difference is taken unsigned and wraps instead of overflowing.
    if (n == "difference") return out = Value::duration(int64_t(uint64_t(dt->micros) - uint64_t(other("difference")->micros))), true;
    if (n == "isBefore") return out = Value::boolean(dt->micros < other("isBefore")->micros), true;
    if (n == "isAfter") return out = Value::boolean(dt->micros > other("isAfter")->micros), true;
    if (n == "isAtSameMomentAs") return out = Value::boolean(dt->micros == other("isAtSameMomentAs")->micros), true;
    if (n == "compareTo") {
        int64_t o = other("compareTo")->micros;
        return out = Value::integer(dt->micros < o ? -1 : dt->micros > o ? 1 : 0), true;
    }
    // Only the flag changes: both forms name the same instant, and just the calendar fields and
    // the printed text differ.
    if (n == "toUtc") return out = Value::dateTime(dt->micros, true), true;
    if (n == "toLocal") return out = Value::dateTime(dt->micros, false), true;
    if (n == "toIso8601String") return out = makeString(dateTimeToString(dt->micros, dt->isUtc, true)), true;
    if (n == "toString") return out = makeString(dateTimeToString(dt->micros, dt->isUtc, false)), true;
    return false;
}

// Members of Duration, which is a plain signed count of microseconds.
bool durationMember(Interp &in, const Value &t, const std::string &n, Args *a, Value &out)
{
    int64_t us = as<DurationObj>(t)->micros;
    if (!a) {
        // Whole units, rounded towards zero: minus 90 minutes is -1 hour, not -2.
        if (n == "inDays") return out = Value::integer(us / 86400000000LL), true;
        if (n == "inHours") return out = Value::integer(us / 3600000000LL), true;
        if (n == "inMinutes") return out = Value::integer(us / 60000000LL), true;
        if (n == "inSeconds") return out = Value::integer(us / 1000000LL), true;
        if (n == "inMilliseconds") return out = Value::integer(us / 1000LL), true;
        if (n == "inMicroseconds") return out = Value::integer(us), true;
        if (n == "isNegative") return out = Value::boolean(us < 0), true;
        if (n == "hashCode") return out = Value::integer(us & 0x3FFFFFFFFFFFFFFFLL), true;
        return false;
    }
    Args &args = *a;
    if (n == "abs") return out = Value::duration(us < 0 ? int64_t(0 - uint64_t(us)) : us), true;
    if (n == "compareTo") {
        const Value &o = arg(in, args, 0, "compareTo");
        if (!isKind(o, ObjKind::Duration))
            in.typeError(o, "Duration");
        int64_t x = as<DurationObj>(o)->micros;
        return out = Value::integer(us < x ? -1 : us > x ? 1 : 0), true;
    }
    if (n == "toString") return out = makeString(durationToString(us)), true;
    return false;
}

// ---------------------------------------------------------------- static constructors

int64_t namedInt(Interp &in, Args &a, const char *name)
{
    // A name that is missing or null counts as 0, so Duration(hours: 2) needs no other unit.
    const Value *v = a.namedArg(name);
    if (!v || v->isNull())
        return 0;
    if (!v->isInt())
        in.typeError(*v, "int");
    return v->asInt();
}

// Makes the list for the List constructors: with the written element type if there is one,
// otherwise with one inferred from the elements. The type must be settled before `items` is moved
// away.
Value newList(Interp &in, const TypeRef &type, std::vector<Value> items)
{
    TypeRef et = type.args.size() == 1 ? type.args[0] : inferElementType(items);
    // An inferred type of Null turns into dynamic; a type the script wrote itself is kept as it
    // is.
    if (type.args.empty() && et.base == B::Null)
        et = {};
    return in.makeList(std::move(items), et);
}

Value sourceMap(Interp &in, const Value &v, const char *what)
{
    if (!isKind(v, ObjKind::Map))
        in.typeError(v, "Map<dynamic, dynamic>", std::string(" in ") + what);
    return v;
}

// Constructors of DateTime. The unnamed one reads its fields as local time, utc as UTC. It returns
// false for names it doesn't know.
bool dateCtor(Interp &in, const std::string &name, Args &args, Value &out)
{
    if (name.empty() || name == "utc") {
        if (args.positional.empty())
            in.checkArgCount(args, 1, 8, "DateTime");
        // Year, month, day, hour, minute, second, millisecond, microsecond. Month and day default
        // to 1 and the rest to 0, so DateTime(2024) is midnight on 1 January.
        int64_t f[8] = {0, 1, 1, 0, 0, 0, 0, 0};
        if (args.positional.size() > 8)
            in.checkArgCount(args, 1, 8, "DateTime");
        for (size_t i = 0; i < args.positional.size(); ++i)
            f[i] = intArg(in, args, i, "DateTime");
        int64_t wall = checkedWallMicros(in, f);
        bool utc = name == "utc";
        // Checked again after conversion, because the local offset can carry a time at the very
        // limit past it.
        return out = Value::dateTime(utc ? wall : checkedDateMicros(in, localToUtcMicros(wall)), utc), true;
    }
    if (name == "now") return out = Value::dateTime(nowMicros(), false), true;
    if (name == "parse" || name == "tryParse") {
        const std::string &s = strArg(in, args, 0, name.c_str());
        int64_t us;
        bool utc;
        if (parseDate(s, us, utc))
            return out = Value::dateTime(us, utc), true;
        if (name == "tryParse")
            return out = Value(), true;
        formatError(in, "Invalid date format", s, false);
    }
    if (name == "fromMillisecondsSinceEpoch" || name == "fromMicrosecondsSinceEpoch") {
        int64_t v = intArg(in, args, 0, name.c_str());
        const Value *u = args.namedArg("isUtc");
        bool utc = u && u->isBool() && u->asBool();
        // Tested before the multiplication below: the largest value allowed, 8.64e15, becomes
        // 8.64e18 and still fits, while an unchecked one could overflow.
        if (name == "fromMillisecondsSinceEpoch" && (v < -kMaxDateMillis || v > kMaxDateMillis))
            rangeError(in, "millisecondsSinceEpoch", v, -kMaxDateMillis, kMaxDateMillis);
        if (name == "fromMicrosecondsSinceEpoch" && (v < -kMaxDateMicros || v > kMaxDateMicros))
            rangeError(in, "microsecondsSinceEpoch", v, -kMaxDateMicros, kMaxDateMicros);
        return out = Value::dateTime(name == "fromMillisecondsSinceEpoch" ? v * 1000 : v, utc), true;
    }
    return false;
}

// Builds the error object for a script's `throw X(...)`: the bare message for its `message`
// property, and the full text with the prefix Dart prints for that type. A null or missing message
// leaves the message empty, and several types then drop the colon.
Value errorCtor(Interp &in, const std::string &type, Args &args)
{
    std::string msg;
    bool hasMsg = !args.positional.empty() && !args.positional[0].isNull();
    if (hasMsg)
        msg = in.toText(args.positional[0]);
    if (type == "Exception")
        return in.makeError(type, msg, hasMsg ? "Exception: " + msg : "Exception");
    if (type == "FormatException") {
        std::string text = "FormatException";
        if (hasMsg)
            text += ": " + msg;
        // The second argument is the source text, shown on its own line after the message.
        if (args.positional.size() > 1 && !args.positional[1].isNull())
            text += "\n" + in.toText(args.positional[1]);
        return in.makeError(type, msg, text);
    }
    if (type == "ArgumentError")
        return in.makeError(type, msg, hasMsg ? "Invalid argument(s): " + msg : "Invalid argument(s)");
    if (type == "RangeError")
        return in.makeError(type, msg, "RangeError: " + msg);
    if (type == "StateError")
        return in.makeError(type, msg, "Bad state: " + msg);
    if (type == "UnsupportedError")
        return in.makeError(type, msg, "Unsupported operation: " + msg);
    if (type == "UnimplementedError")
        return in.makeError(type, msg, hasMsg ? "UnimplementedError: " + msg : "UnimplementedError");
    return in.makeError(type, msg, hasMsg ? type + ": " + msg : type);
}

// ---------------------------------------------------------------- globals

struct Globals {
    // Functions and constants by name, filled once by the constructor and only read after that.
    std::unordered_map<std::string, Value> values;
    Globals();
};

// Wraps a C++ function as a function value, so a script can call it, store it or pass it as a
// callback like its own.
Value native(const char *name, NativeFn fn)
{
    auto f = std::make_shared<FunctionObj>();
    f->name = name;
    f->native = std::move(fn);
    return Value::object(f);
}

// Adapts a one-argument math function: it checks the count, accepts an int or a double, and always
// returns a double, so sqrt(4) is 2.0.
Value mathUnary(const char *name, double (*fn)(double))
{
    return native(name, [fn, name](Interp &in, Args &a) {
        in.checkArgCount(a, 1, 1, name);
        return Value::number(fn(numArg(in, a.positional[0])));
    });
}

Globals::Globals()
{
    values["print"] = native("print", [](Interp &in, Args &a) {
        in.checkArgCount(a, 1, 1, "print");
        in.output += in.toText(a.positional[0]);
        in.output += '\n';
        // The output has its own limit and the run is aborted once it is passed, not given an
        // error in the script. The line that crosses the limit has been added by then.
        if (in.output.size() > (16u << 20))
            in.abortRun("Execution stopped: the script printed more than 16 MB");
        return Value();
    });
    auto minmax = [](bool isMin) {
        return [isMin](Interp &in, Args &a) {
            in.checkArgCount(a, 2, 2, isMin ? "min" : "max");
            const Value &x = a.positional[0], &y = a.positional[1];
            numArg(in, x);
            numArg(in, y);
            // NaN is returned before any comparison, so it wins over every other number whichever
            // side it is on.
            if (x.isDouble() && std::isnan(x.asDouble()))
                return x;
            if (y.isDouble() && std::isnan(y.asDouble()))
                return y;
            int c = in.compare(x, y);
            // One of the operands is returned unchanged, so max(1, 2.0) is the double 2.0. When
            // they compare equal, the first one is taken.
            return isMin ? (c <= 0 ? x : y) : (c >= 0 ? x : y);
        };
    };
    values["min"] = native("min", minmax(true));
    values["max"] = native("max", minmax(false));
    values["sqrt"] = mathUnary("sqrt", [](double x) { return std::sqrt(x); });
    values["log"] = mathUnary("log", [](double x) { return std::log(x); });
    values["exp"] = mathUnary("exp", [](double x) { return std::exp(x); });
    values["sin"] = mathUnary("sin", [](double x) { return std::sin(x); });
    values["cos"] = mathUnary("cos", [](double x) { return std::cos(x); });
    values["tan"] = mathUnary("tan", [](double x) { return std::tan(x); });
    values["asin"] = mathUnary("asin", [](double x) { return std::asin(x); });
    values["acos"] = mathUnary("acos", [](double x) { return std::acos(x); });
    values["atan"] = mathUnary("atan", [](double x) { return std::atan(x); });
    values["atan2"] = native("atan2", [](Interp &in, Args &a) {
        in.checkArgCount(a, 2, 2, "atan2");
        return Value::number(std::atan2(numArg(in, a.positional[0]), numArg(in, a.positional[1])));
    });
    values["pow"] = native("pow", [](Interp &in, Args &a) {
        in.checkArgCount(a, 2, 2, "pow");
        const Value &x = a.positional[0], &y = a.positional[1];
        numArg(in, x);
        numArg(in, y);
        // Two ints with an exponent of zero or more stay in integers and wrap at 64 bits. A
        // negative exponent goes to the double branch, so pow(2, -1) is 0.5.
        if (x.isInt() && y.isInt() && y.asInt() >= 0) {
            uint64_t r = 1, b = uint64_t(x.asInt());
            // Squares the base for each bit of the exponent, so at most 63 rounds are needed. For
            // 3 to the 5th: r = 3, b = 9; then b = 81; then r = 3 * 81 = 243.
            for (int64_t e = y.asInt(); e > 0; e >>= 1) {
                if (e & 1)
                    r *= b;
                b *= b;
            }
            return Value::integer(int64_t(r));
        }
        return Value::number(std::pow(x.toDouble(), y.toDouble()));
    });
    values["identical"] = native("identical", [](Interp &in, Args &a) {
        in.checkArgCount(a, 2, 2, "identical");
        const Value &x = a.positional[0], &y = a.positional[1];
        // Numbers aren't shared objects, so they are compared by kind and value: identical(1, 1.0)
        // is false. Strings are compared by content for the same purpose.
        if (x.isNum() && y.isNum())
            return Value::boolean(x.kind() == y.kind() && valueEquals(x, y));
        if (isKind(x, ObjKind::String) && isKind(y, ObjKind::String))
            return Value::boolean(strOf(x) == strOf(y));
        return Value::boolean(x.identical(y));
    });
    values["identityHashCode"] = native("identityHashCode", [](Interp &in, Args &a) {
        in.checkArgCount(a, 1, 1, "identityHashCode");
        return Value::integer(in.hashOf(a.positional[0]));
    });
    values["pi"] = Value::number(M_PI);
    values["e"] = Value::number(M_E);
    values["ln2"] = Value::number(M_LN2);
    values["ln10"] = Value::number(M_LN10);
    values["log2e"] = Value::number(M_LOG2E);
    values["log10e"] = Value::number(M_LOG10E);
    values["sqrt2"] = Value::number(M_SQRT2);
    values["sqrt1_2"] = Value::number(M_SQRT1_2);
}

const Globals &globals()
{
    // Built at the first call. C++ guarantees that this happens once even when several threads
    // arrive together, which matters as programs may run on a thread pool.
    static const Globals g;
    return g;
}

}  // namespace

// ---------------------------------------------------------------- entry points

std::string dateTimeToString(int64_t micros, bool utc, bool iso)
{
    // The text always shows milliseconds and adds three more digits only when there are
    // microseconds: \"10:20:30.000\" but \"10:20:30.123456\". `iso` only changes the separator,
    // and a local time gets no suffix.
    Fields f = fieldsOf(micros, utc);
    std::string s = pad(f.year, 4) + "-" + pad(f.month, 2) + "-" + pad(f.day, 2) + (iso ? "T" : " ") + pad(f.hour, 2) + ":" +
                    pad(f.minute, 2) + ":" + pad(f.second, 2) + "." + pad(f.ms, 3);
    if (f.us)
        s += pad(f.us, 3);
    if (utc)
        s += "Z";
    return s;
}

// Hours are not split into days, so 36 hours print as \"36:00:00.000000\". The sign is printed
// once in front, and the size is held unsigned so that the smallest value has one.
std::string durationToString(int64_t us)
{
    bool neg = us < 0;
    uint64_t u = neg ? 0ULL - uint64_t(us) : uint64_t(us);
    uint64_t hours = u / 3600000000ULL;
    uint64_t minutes = u / 60000000ULL % 60;
    uint64_t seconds = u / 1000000ULL % 60;
    uint64_t micros = u % 1000000ULL;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%llu:%02llu:%02llu.%06llu", neg ? "-" : "", (unsigned long long)hours,
                  (unsigned long long)minutes, (unsigned long long)seconds, (unsigned long long)micros);
    return buf;
}

// Returns null for an unknown name. The pointer leads into the static table, whose entries are not
// changed after it is built, so it may be kept.
const Value *builtinGlobal(const std::string &name)
{
    const auto &g = globals().values;
    auto it = g.find(name);
    return it == g.end() ? nullptr : &it->second;
}

// Reads a property of a built-in value. False means that there is none by that name, and the
// caller decides what follows. Null has no properties here.
bool builtinGet(Interp &in, const Value &t, const std::string &name, Value &out)
{
    if (t.isNum())
        return numberMember(in, t, name, nullptr, out);
    if (t.isBool()) {
        if (name == "hashCode")
            return out = Value::integer(t.asBool() ? 1231 : 1237), true;
        return false;
    }
    if (!t.isObject())
        return false;
    switch (kindOf(t)) {
    case ObjKind::String: return stringMember(in, t, name, nullptr, out);
    case ObjKind::List: return listMember(in, t, name, nullptr, out);
    case ObjKind::Set: return setMember(in, t, name, nullptr, out);
    case ObjKind::Map: return mapMember(in, t, name, nullptr, out);
    case ObjKind::DateTime: return dateMember(in, t, name, nullptr, out);
    case ObjKind::Duration: return durationMember(in, t, name, nullptr, out);
    case ObjKind::MapEntry:
        if (name == "key") return out = as<MapEntryObj>(t)->key, true;
        if (name == "value") return out = as<MapEntryObj>(t)->value, true;
        return false;
    case ObjKind::Error:
        if (name == "message") return out = makeString(as<ErrorObj>(t)->message), true;
        return false;
    default: return false;
    }
}

// Calls a method of a built-in value. On null and bool only toString exists; they must be dealt
// with before kindOf, which needs an object.
bool builtinInvoke(Interp &in, const Value &t, const std::string &name, Args &args, Value &out)
{
    if (t.isNum())
        return numberMember(in, t, name, &args, out);
    if (t.isBool() || t.isNull()) {
        if (name == "toString")
            return out = makeString(t.toText()), true;
        return false;
    }
    switch (kindOf(t)) {
    case ObjKind::String: return stringMember(in, t, name, &args, out);
    // Members that add elements change what the collection holds: take its share again.
    case ObjKind::List: {
        const bool found = listMember(in, t, name, &args, out);
        // Done after every call, also for members that only read, so a newly added member that
        // grows the list is covered without further code.
        as<ListObj>(t)->accountItems();
        return found;
    }
    case ObjKind::Set: {
        const bool found = setMember(in, t, name, &args, out);
        as<SetObj>(t)->accountItems();
        return found;
    }
    case ObjKind::Map: {
        const bool found = mapMember(in, t, name, &args, out);
        as<MapObj>(t)->accountItems();
        return found;
    }
    case ObjKind::DateTime: return dateMember(in, t, name, &args, out);
    case ObjKind::Duration: return durationMember(in, t, name, &args, out);
    case ObjKind::Random: {
        RandomObj *r = as<RandomObj>(t);
        if (name == "nextInt") {
            int64_t max = intArg(in, args, 0, "nextInt");
            // 0 is refused because the modulo below would divide by it.
            if (max <= 0 || max > (int64_t(1) << 32))
                in.throwError("RangeError", "", "RangeError: max must be in range 0 < max ≤ 2^32, was " + std::to_string(max));
            return out = Value::integer(int64_t(r->next() % uint64_t(max))), true;
        }
        // Dropping 11 of 64 bits leaves 53, which a double holds exactly, so the result is at
        // least 0 and below 1.
        if (name == "nextDouble") return out = Value::number(double(r->next() >> 11) / double(1ULL << 53)), true;
        if (name == "nextBool") return out = Value::boolean(r->next() & 1), true;
        return false;
    }
    default: return false;
    }
}

// Constants read from a type's name, such as double.infinity or DateTime.monday.
bool builtinStaticGet(Interp &, const TypeRef &type, const std::string &name, Value &out)
{
    if (type.base == B::Double) {
        if (name == "infinity") return out = Value::number(INFINITY), true;
        if (name == "negativeInfinity") return out = Value::number(-INFINITY), true;
        if (name == "nan") return out = Value::number(NAN), true;
        if (name == "maxFinite") return out = Value::number(1.7976931348623157e308), true;
        if (name == "minPositive") return out = Value::number(5e-324), true;
    }
    if (type.base == B::Duration && name == "zero")
        return out = Value::duration(0), true;
    if (type.base == B::DateTime) {
        static const char *const names[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
        // Monday is 1 and Sunday 7, matching the weekday property, and January is 1.
        for (int i = 0; i < 7; ++i)
            if (name == names[i])
                return out = Value::integer(i + 1), true;
        static const char *const months[] = {"january", "february", "march", "april", "may", "june", "july",
                                             "august", "september", "october", "november", "december"};
        for (int i = 0; i < 12; ++i)
            if (name == months[i])
                return out = Value::integer(i + 1), true;
        if (name == "daysPerWeek") return out = Value::integer(7), true;
        if (name == "monthsPerYear") return out = Value::integer(12), true;
    }
    return false;
}

// Constructors and static functions of the built-in types, chosen by type and then by name; the
// unnamed constructor has an empty name. False tells the caller that the type has no such member.
bool builtinStatic(Interp &in, const TypeRef &type, const std::string &name, Args &args, Value &out)
{
    switch (type.base) {
    case B::Int:
    case B::Double:
    case B::Num: {
        if (name != "parse" && name != "tryParse")
            return false;
        const std::string &s = strArg(in, args, 0, name.c_str());
        bool tryOnly = name == "tryParse";
        if (type.base == B::Int) {
            // 0 stands for \"not given\" and lets parseIntText recognise a 0x prefix; the script
            // can't pass 0 itself, as the smallest radix allowed is 2.
            int64_t radix = 0;
            if (const Value *r = args.namedArg("radix")) {
                if (!r->isInt())
                    in.typeError(*r, "int");
                radix = r->asInt();
                if (radix < 2 || radix > 36)
                    rangeError(in, "radix", radix, 2, 36);
            }
            int64_t v;
            if (parseIntText(s, int(radix), v))
                return out = Value::integer(v), true;
            if (tryOnly)
                return out = Value(), true;
            formatError(in, radix == 0 || radix == 10 ? "Invalid radix-10 number" : "Invalid radix-" + std::to_string(radix) + " number", s, true);
        }
        if (type.base == B::Num) {
            // num.parse tries an int first, so \"3\" gives an int and \"3.0\" a double. Digits too
            // large for 64 bits fail as an int and come back as a double.
            int64_t iv;
            if (parseIntText(s, 0, iv))
                return out = Value::integer(iv), true;
        }
        double d;
        if (parseDoubleText(s, d))
            return out = Value::number(d), true;
        if (tryOnly)
            return out = Value(), true;
        formatError(in, type.base == B::Num ? "Invalid number" : "Invalid double", s, false);
    }
    case B::String:
        if (name == "fromCharCode" || name == "fromCharCodes") {
            std::u16string u;
            auto addCp = [&](int64_t cp) {
                // Code points above the 16-bit range become two surrogates. 0x1F600 less 0x10000
                // is 0xF600, which gives 0xD83D and 0xDE00.
                if (cp >= 0x10000) {
                    cp -= 0x10000;
                    u += char16_t(0xD800 + (cp >> 10));
                    u += char16_t(0xDC00 + (cp & 0x3FF));
                } else {
                    u += char16_t(cp);
                }
            };
            if (name == "fromCharCode") {
                addCp(intArg(in, args, 0, "fromCharCode"));
            } else {
                const std::vector<Value> codes = in.iterate(arg(in, args, 0, "fromCharCodes"));
                // Two UTF-16 units at most for each, and up to three bytes of UTF-8 for each unit.
                in.checkStringSize(uint64_t(codes.size()) * 3);
                in.chargeWalk(codes.size(), uint64_t(codes.size()) * (2 * 2 + 2 * 3));
                for (auto &v : codes)
                    addCp(v.isInt() ? v.asInt() : 0xFFFD);
            }
            return out = makeString(fromU16(u)), true;
        }
        return false;
    case B::List:
    case B::Iterable: {
        if (name == "from" || name == "of") {
            Value l = newList(in, type, in.iterate(arg(in, args, 0, name.c_str())));
            if (const Value *g = args.namedArg("growable"))
                as<ListObj>(l)->growable = g->isBool() && g->asBool();
            // from without a written type takes over the source's element type, while of keeps the
            // one newList inferred from the elements.
            if (type.args.empty() && name == "from")
                as<ListObj>(l)->elementType = elemTypeOf(args.positional[0]);
            return out = l, true;
        }
        if (name == "filled") {
            int64_t n = intArg(in, args, 0, "filled");
            if (n < 0 || n > 10'000'000)
                rangeError(in, "length", n, 0, 10'000'000);
            // Charged before the vector exists, so a list past the memory budget is refused
            // without taking the memory.
            in.charge(uint64_t(n) / 64 + 1, uint64_t(n) * sizeof(Value));
            Value v = arg(in, args, 1, "filled");
            Value l = newList(in, type, std::vector<Value>(size_t(n), v));
            if (type.args.empty())
                as<ListObj>(l)->elementType = inferElementType({v});
            // List<double>.filled(3, 0) must hold 0.0, so an int fill value is turned into a
            // double in every place.
            if (as<ListObj>(l)->elementType.base == B::Double && v.isInt())
                for (auto &x : as<ListObj>(l)->items)
                    x = Value::number(double(v.asInt()));
            // Fixed-length unless growable is true; for generate, from and of it is the other way
            // round.
            const Value *g = args.namedArg("growable");
            as<ListObj>(l)->growable = g && g->isBool() && g->asBool();
            return out = l, true;
        }
        if (name == "generate") {
            int64_t n = intArg(in, args, 0, "generate");
            if (n < 0 || n > 10'000'000)
                rangeError(in, "length", n, 0, 10'000'000);
            const Value &fn = fnArg(in, args, 1, "generate");
            // The whole length is reserved at once, so it is charged before the first callback;
            // the callbacks count their own steps.
            in.charge(1, uint64_t(n) * sizeof(Value));
            std::vector<Value> items;
            items.reserve(size_t(n));
            for (int64_t i = 0; i < n; ++i)
                items.push_back(call1(in, fn, Value::integer(i)));
            Value l = newList(in, type, std::move(items));
            // The elements of Iterable.generate are computed right here, and the flag only takes
            // away the members that belong to real lists.
            if (type.base == B::Iterable)
                as<ListObj>(l)->iterableView = true;
            return out = l, true;
        }
        if (name == "empty") {
            Value l = newList(in, type, {});
            const Value *g = args.namedArg("growable");
            as<ListObj>(l)->growable = g && g->isBool() && g->asBool();
            if (type.base == B::Iterable)
                as<ListObj>(l)->iterableView = true;
            return out = l, true;
        }
        if (name == "unmodifiable") {
            Value l = newList(in, type, in.iterate(arg(in, args, 0, "unmodifiable")));
            as<ListObj>(l)->growable = false;
            return out = l, true;
        }
        if (name.empty()) {
            in.checkArgCount(args, 0, 0, "List");
            return out = newList(in, type, {}), true;
        }
        return false;
    }
    case B::Map: {
        TypeRef kt = type.args.size() == 2 ? type.args[0] : TypeRef{};
        TypeRef vt = type.args.size() == 2 ? type.args[1] : TypeRef{};
        if (name.empty() || name == "identity") {
            return out = in.makeMap(kt, vt), true;
        }
        if (name == "from" || name == "of" || name == "unmodifiable") {
            Value src = sourceMap(in, arg(in, args, 0, name.c_str()), name.c_str());
            MapObj *sm = as<MapObj>(src);
            // Types written by the script win; otherwise the new map takes over those of its
            // source.
            Value m = in.makeMap(type.args.size() == 2 ? kt : sm->keyType, type.args.size() == 2 ? vt : sm->valueType);
            in.chargeWalk(sm->table.entries.size());
            sm->table.forEach([&](const Value &k, const Value &v) {
                as<MapObj>(m)->table.set(k, v);
                tableGrown(in, as<MapObj>(m));
            });
            as<MapObj>(m)->accountItems();
            return out = m, true;
        }
        if (name == "fromEntries") {
            Value m = in.makeMap(kt, vt);
            // Kept beside the map only to infer its types when the script wrote none.
            std::vector<Value> ks, vs;
            const std::vector<Value> entries = in.iterate(arg(in, args, 0, "fromEntries"));
            in.chargeWalk(0, 2 * entries.size() * sizeof(Value)); // their keys and values, for their types
            for (auto &e : entries) {
                if (!isKind(e, ObjKind::MapEntry))
                    in.typeError(e, "MapEntry<dynamic, dynamic>");
                as<MapObj>(m)->table.set(as<MapEntryObj>(e)->key, as<MapEntryObj>(e)->value);
                tableGrown(in, as<MapObj>(m));
                ks.push_back(as<MapEntryObj>(e)->key);
                vs.push_back(as<MapEntryObj>(e)->value);
            }
            if (type.args.size() != 2) {
                as<MapObj>(m)->keyType = inferElementType(ks);
                as<MapObj>(m)->valueType = inferElementType(vs);
            }
            as<MapObj>(m)->accountItems();
            return out = m, true;
        }
        if (name == "fromIterables") {
            std::vector<Value> ks = in.iterate(arg(in, args, 0, "fromIterables"));
            std::vector<Value> vs = in.iterate(arg(in, args, 1, "fromIterables"));
            // Both inputs are read completely first, so a mismatch is reported before any map is
            // made.
            if (ks.size() != vs.size())
                in.throwError("ArgumentError", "Iterables do not have same length.");
            Value m = in.makeMap(type.args.size() == 2 ? kt : inferElementType(ks), type.args.size() == 2 ? vt : inferElementType(vs));
            for (size_t i = 0; i < ks.size(); ++i) {
                as<MapObj>(m)->table.set(ks[i], vs[i]);
                tableGrown(in, as<MapObj>(m));
            }
            as<MapObj>(m)->accountItems();
            return out = m, true;
        }
        return false;
    }
    case B::Set: {
        TypeRef et = type.args.size() == 1 ? type.args[0] : TypeRef{};
        if (name.empty() || name == "identity")
            return out = in.makeSet(et), true;
        if (name == "from" || name == "of") {
            const Value &src = arg(in, args, 0, name.c_str());
            // Without a written type the set takes the source's element type, or dynamic when the
            // source is neither a list nor a set.
            Value s = in.makeSet(type.args.size() == 1 ? et : elemTypeOf(src));
            for (auto &x : in.iterate(src)) {
                as<SetObj>(s)->table.set(x, Value());
                tableGrown(in, as<SetObj>(s));
            }
            as<SetObj>(s)->accountItems();
            return out = s, true;
        }
        return false;
    }
    case B::MapEntry:
        if (name.empty()) {
            in.checkArgCount(args, 2, 2, "MapEntry");
            return out = Value::object(std::make_shared<MapEntryObj>(args.positional[0], args.positional[1])), true;
        }
        return false;
    case B::DateTime: return dateCtor(in, name, args, out);
    case B::Duration:
        if (name.empty()) {
            int64_t us = 0;
            // The units add up with wrap-around at 64 bits, as Dart's ints do: one day and two
            // hours are 86,400,000,000 + 7,200,000,000 = 93,600,000,000. Units may be negative.
            us = wrappingMulAdd(us, namedInt(in, args, "days"), 86400000000LL);
            us = wrappingMulAdd(us, namedInt(in, args, "hours"), 3600000000LL);
            us = wrappingMulAdd(us, namedInt(in, args, "minutes"), 60000000LL);
            us = wrappingMulAdd(us, namedInt(in, args, "seconds"), 1000000LL);
            us = wrappingMulAdd(us, namedInt(in, args, "milliseconds"), 1000LL);
            us = wrappingMulAdd(us, namedInt(in, args, "microseconds"), 1);
            if (!args.positional.empty())
                in.checkArgCount(args, 0, 0, "Duration");
            return out = Value::duration(us), true;
        }
        return false;
    case B::Exception:
    case B::Error:
        if (name.empty() || (type.name == "RangeError" && name == "value") || (type.name == "ArgumentError" && name == "value")) {
            return out = errorCtor(in, type.name, args), true;
        }
        return false;
    case B::Object:
        if (type.name == "Random" && name.empty()) {
            // Without a seed, or with null, the current time is used and each run differs; a given
            // seed repeats the same sequence.
            uint64_t seed = args.positional.empty() || args.positional[0].isNull() ? uint64_t(nowMicros())
                                                                                    : uint64_t(intArg(in, args, 0, "Random"));
            return out = Value::object(std::make_shared<RandomObj>(seed * 0x9E3779B97F4A7C15ULL + 1)), true;
        }
        if (type.name == "Object" && name.empty()) {
            // A plain Object has no kind of its own here: an error object with the matching text
            // stands for it, so it prints as Dart would print it.
            return out = Value::object(std::make_shared<ErrorObj>("Object", "", "Instance of 'Object'")), true;
        }
        return false;
    default:
        return false;
    }
}

}  // namespace dart

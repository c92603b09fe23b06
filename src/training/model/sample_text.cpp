#include "training/model/sample_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zavoriz {

namespace {

// Day, month and year of a count of days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 z, qint64 &year, int &month, int &day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// The writers below put each item straight into the column's buffer through a pointer: a
// column holds thousands of items, and a capacity check per character costs more than the
// digits. Each writes at most the bound named beside it.
constexpr size_t kMaxTimeBytes = 32; // "yyyy-MM-dd HH:mm:ss.zzzZ" with a year of up to 9 digits
constexpr size_t kMaxRealBytes = 32; // the longest fixed or scientific form is 25 characters
constexpr size_t kMaxIntegerBytes = 20;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char *writeTwoDigits(char *p, int v)
{
    std::memcpy(p, kDigitPairs + 2 * v, 2);
    return p + 2;
}

// How many decimal digits v has.
int decimalDigits(quint64 v)
{
    int digits = 1;
    while (v >= 10000) {
        v /= 10000;
        digits += 4;
    }
    if (v >= 100) {
        v /= 100;
        digits += 2;
    }
    return v >= 10 ? digits + 1 : digits;
}

// The decimal digits of v, at least `width` of them (leading zeros).
char *writeUnsigned(char *p, quint64 v, int width = 0)
{
    const int digits = decimalDigits(v);
    for (; width > digits; --width)
        *p++ = '0';
    char *const end = p + digits;
    char *q = end;
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10)
        std::memcpy(q - 2, kDigitPairs + 2 * v, 2);
    else
        *--q = char('0' + v);
    return end;
}

// Exactly `count` decimal digits of v (v < 10^count, leading zeros), eight at a time in 32 bits.
char *writeDigits(char *p, uint64_t v, int count)
{
    char *const end = p + count;
    char *q = end;
    auto eight = [](char *at, uint32_t part) {
        const uint32_t high = part / 10000, low = part % 10000;
        writeTwoDigits(at, int(high / 100));
        writeTwoDigits(at + 2, int(high % 100));
        writeTwoDigits(at + 4, int(low / 100));
        writeTwoDigits(at + 6, int(low % 100));
    };
    for (; count >= 8; count -= 8) {
        q -= 8;
        eight(q, uint32_t(v % 100000000));
        v /= 100000000;
    }
    auto rest = uint32_t(v);
    for (; count >= 2; count -= 2) {
        q -= 2;
        writeTwoDigits(q, int(rest % 100));
        rest /= 100;
    }
    if (count > 0)
        *--q = char('0' + rest);
    return end;
}

char *writeInteger(char *p, qint64 v, int width = 0)
{
    if (v >= 0)
        return writeUnsigned(p, quint64(v), width);
    if (width > 0) {
        // Negative years only: padded as to_chars writes them ("00-5"), as older rows hold them.
        char buffer[24];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        for (int pad = width - int(end - buffer); pad > 0; --pad)
            *p++ = '0';
        std::memcpy(p, buffer, size_t(end - buffer));
        return p + (end - buffer);
    }
    *p++ = '-';
    return writeUnsigned(p, quint64(0) - quint64(v));
}

// "yyyy-MM-dd HH:mm:ss.zzzZ" in UTC. Consecutive samples share their day, whose text is kept.
class TimeWriter {
public:
    char *write(char *p, qint64 msecs)
    {
        const qint64 days = msecs >= 0 ? msecs / 86400000 : (msecs - 86399999) / 86400000;
        const int ofDay = int(msecs - days * 86400000);
        if (days != m_days)
            setDay(days);
        std::memcpy(p, m_date, sizeof m_date);
        p += m_dateSize;
        p = writeTwoDigits(p, ofDay / 3600000);
        *p++ = ':';
        p = writeTwoDigits(p, ofDay / 60000 % 60);
        *p++ = ':';
        p = writeTwoDigits(p, ofDay / 1000 % 60);
        *p++ = '.';
        const int ms = ofDay % 1000;
        *p++ = char('0' + ms / 100);
        p = writeTwoDigits(p, ms % 100);
        *p++ = 'Z';
        return p;
    }

private:
    void setDay(qint64 days)
    {
        qint64 year = 0;
        int month = 0, day = 0;
        civilFromDays(days, year, month, day);
        char *p = writeInteger(m_date, year, 4);
        *p++ = '-';
        p = writeTwoDigits(p, month);
        *p++ = '-';
        p = writeTwoDigits(p, day);
        *p++ = ' ';
        m_dateSize = size_t(p - m_date);
        m_days = days;
    }

    qint64 m_days = std::numeric_limits<qint64>::min();
    char m_date[20] = {};
    size_t m_dateSize = 0;
};

// 10^k, exact as doubles.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
constexpr int kShortDecimals = 6;

// Reals that are the nearest double of a decimal with at most six fraction digits (a heart rate,
// 12.5 km/h, 231.4 m) in the shortest form without the general algorithm. With n the integer
// nearest d * 10^6: when n / 10^6 (an exact quotient of exact doubles, so correctly rounded)
// gives d back, that decimal reads back as d. While |n| < 2^49 the doubles around d are less than
// 10^-6 / 8 apart, so no other decimal of six fraction digits (or fewer: those are six-digit
// ones with trailing zeros) reads back as d, and dropping n's trailing zeros gives the shortest
// form, the one to_chars writes. Anything else returns nullptr and takes the general path.
char *writeShortDecimal(char *p, double d)
{
    const double scaled = d * kPowersOfTen[kShortDecimals];
    if (!(std::fabs(scaled) < 562949953421312.0)) // 2^49; false for NaN too
        return nullptr;
    // The integer nearest `scaled` (a tie may go either way: neither neighbour then gives d
    // back, and the general path writes it).
    qint64 n = qint64(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    if (double(n) / kPowersOfTen[kShortDecimals] != d)
        return nullptr;
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    // The whole part, the point and the six fraction digits less their trailing zeros (one
    // digit stays: "12.0").
    const int fraction = int(quint64(n) % 1000000);
    p = writeUnsigned(p, quint64(n) / 1000000);
    *p++ = '.';
    p = writeTwoDigits(p, fraction / 10000);
    p = writeTwoDigits(p, fraction / 100 % 100);
    p = writeTwoDigits(p, fraction % 100);
    for (int kept = kShortDecimals; kept > 1 && p[-1] == '0'; --kept)
        --p;
    return p;
}

// 10^k for k = 0..19, the powers that fit in 64 bits.
constexpr quint64 kPowersOfTen64[] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};
constexpr int kMaxFractionDigits = 19;

// The shortest fixed form of a real with a fraction and at most 63 fraction bits (2^-11 <= |d| <
// 2^52: coordinates, distances, speeds of every digit), by exact integer arithmetic instead of
// the general algorithm. d is m / 2^f exactly (m the 53-bit significand). A decimal n / 10^k
// reads back as d when it lies strictly inside d's rounding interval, |n / 10^k - d| < 2^-f / 2,
// that is 2 |n 2^f - m 10^k| < 10^k, all in 128-bit integers. A decimal that fits k digits also
// fits k + 1, so the fewest fraction digits that read back are found by going down from a k
// where 10^-k is finer than the interval (one always lies in it) until one no longer does. The
// integer nearest m 10^k / 2^f is the nearest decimal of that length, the one to_chars picks.
// The interval's ends are never met: they need f + 1 fraction digits, more than the k tried.
// Returns nullptr where this does not hold or a tie would need the general rules: a power of
// two (its lower gap is half the upper), an integer, tiny or huge magnitudes, and a nearest
// decimal halfway between two of one length.
char *writeShortestFraction(char *p, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const int biased = int(bits >> 52) & 0x7ff;
    const uint64_t fractionBits = bits & ((uint64_t(1) << 52) - 1);
    const int f = 1075 - biased;
    if (fractionBits == 0 || f < 1 || f > 63)
        return nullptr;
    const uint64_t m = fractionBits | (uint64_t(1) << 52);
    using U128 = unsigned __int128;
    const U128 half = U128(1) << (f - 1);
    // 1: n / 10^k reads back as d; 0: no k-digit decimal does; -1: it would, but d is halfway.
    auto nearest = [&](int k, uint64_t &n) {
        const U128 scaled = U128(m) * kPowersOfTen64[k];
        n = uint64_t((scaled + half) >> f);
        const U128 back = U128(n) << f;
        const U128 gap = back > scaled ? back - scaled : scaled - back;
        if (2 * gap >= kPowersOfTen64[k])
            return 0;
        return gap == half ? -1 : 1;
    };
    // The fewest k with 10^k > 2^f (1233 / 4096 is just under log10 2; one step corrects it).
    int k = (f * 1233 >> 12) + 1;
    if (k <= kMaxFractionDigits && kPowersOfTen64[k] < (uint64_t(1) << f))
        ++k;
    if (k > kMaxFractionDigits)
        return nullptr;
    uint64_t n = 0;
    if (nearest(k, n) != 1)
        return nullptr;
    for (uint64_t shorter = 0; k > 0; --k, n = shorter) {
        const int fits = nearest(k - 1, shorter);
        if (fits < 0)
            return nullptr;
        if (fits == 0)
            break;
    }
    if (bits >> 63)
        *p++ = '-';
    if (k == 0) { // an integer below 2^52 (the short path writes most of them first)
        p = writeUnsigned(p, n);
        *p++ = '.';
        *p++ = '0';
        return p;
    }
    // n is the whole part times 10^k plus k fraction digits: the nearest k-digit decimal never
    // rounds up to the next whole number (that one would read back with k = 0).
    const uint64_t whole = uint64_t(std::fabs(d));
    p = writeUnsigned(p, whole);
    *p++ = '.';
    return writeDigits(p, n - whole * kPowersOfTen64[k], k);
}

// The shortest text that reads back as the same real, as formatDouble (core/value.h) writes it:
// "12.0", "0.1", "1e-7", "1e+21", "NaN", "Infinity".
char *writeReal(char *p, double d)
{
    // A whole number below 2^53 (a cadence, a power, most distances): its digits and ".0", each
    // integer of that range being a double of its own, so no shorter text reads back as it.
    if (std::fabs(d) < 9007199254740992.0) {
        const qint64 whole = qint64(d);
        if (whole != 0 && double(whole) == d) {
            if (whole < 0)
                *p++ = '-';
            p = writeUnsigned(p, quint64(whole < 0 ? -whole : whole));
            *p++ = '.';
            *p++ = '0';
            return p;
        }
    }
    if (d != 0 && std::fabs(d) >= 1e-6) {
        if (char *end = writeShortDecimal(p, d))
            return end;
        if (char *end = writeShortestFraction(p, d))
            return end;
    }
    auto put = [](char *at, const char *text) {
        const size_t n = std::strlen(text);
        std::memcpy(at, text, n);
        return at + n;
    };
    if (std::isnan(d))
        return put(p, "NaN");
    if (std::isinf(d))
        return put(p, d > 0 ? "Infinity" : "-Infinity");
    if (d == 0)
        return put(p, std::signbit(d) ? "-0.0" : "0.0");
    // Written in place: the caller leaves kMaxRealBytes.
    char *const limit = p + kMaxRealBytes;
    const double magnitude = std::fabs(d);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        const auto [end, ec] = std::to_chars(p, limit, d, std::chars_format::fixed);
        if (std::memchr(p, '.', size_t(end - p)) == nullptr)
            return put(end, ".0");
        return end;
    }
    const auto [end, ec] = std::to_chars(p, limit, d, std::chars_format::scientific);
    // to_chars writes 1e+21 and 1e-07; the exponent has no leading zeros in the printed form.
    char *e = static_cast<char *>(std::memchr(p, 'e', size_t(end - p)));
    if (!e)
        return end;
    char *digits = e + 2; // after "e" and the sign
    const char *first = digits;
    while (first + 1 < end && *first == '0')
        ++first;
    const size_t kept = size_t(end - first);
    std::memmove(digits, first, kept);
    return digits + kept;
}

} // namespace

// The time texts of the column written last, by place in the series: the next column of the
// same lap takes the text of a sample at the same place and instant from here. Only the texts
// of four-digit years (24 characters) are kept.
struct SampleColumnWriter::TimeTexts {
    static constexpr size_t kWidth = 24;
    static constexpr qint64 kNone = std::numeric_limits<qint64>::min(); // no text kept

    const char *find(size_t index, qint64 msecs) const
    {
        if (index < times.size() && times[index] == msecs && msecs != kNone)
            return texts.data() + index * kWidth;
        return nullptr;
    }
    void keep(size_t index, qint64 msecs, const char *text, size_t size)
    {
        if (size != kWidth) {
            times[index] = kNone;
            return;
        }
        times[index] = msecs;
        std::memcpy(texts.data() + index * kWidth, text, kWidth);
    }
    void reserve(size_t count)
    {
        if (times.size() < count) {
            times.resize(count, kNone);
            texts.resize(count * kWidth);
        }
    }

    std::vector<qint64> times;
    std::vector<char> texts;
};

namespace {

// The column text of a series; `maxValue` bounds what `write` puts down for one value. With
// `shared`, the time texts come from and go to the lap's other columns.
template <typename T, typename WriteValue>
QByteArray columnBytes(const SampleSeries<T> &series, WriteValue write, size_t maxValue,
                       SampleColumnWriter::TimeTexts *shared = nullptr)
{
    QByteArray out;
    if (series.isEmpty())
        return out;
    // Written in place into a buffer sized for the longest items (not cleared first), then cut
    // to the bytes written; the buffer lives only while its row is written.
    const auto &entries = series.entries();
    const size_t maxItem = kMaxTimeBytes + 1 + maxValue + 1;
    out.resize(qsizetype(entries.size() * maxItem));
    if (shared)
        shared->reserve(entries.size());
    TimeWriter times;
    char *p = out.data();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            *p++ = ',';
        const qint64 msecs = entries[i].first;
        if (const char *text = shared ? shared->find(i, msecs) : nullptr) {
            std::memcpy(p, text, SampleColumnWriter::TimeTexts::kWidth);
            p += SampleColumnWriter::TimeTexts::kWidth;
        } else {
            char *const start = p;
            p = times.write(p, msecs);
            if (shared)
                shared->keep(i, msecs, start, size_t(p - start));
        }
        *p++ = ';';
        p = write(p, entries[i].second);
    }
    out.resize(qsizetype(p - out.data()));
    // The longest items take two to three times what a column writes: the rest goes back (the
    // heap shrinks the block where it is), so a lap's seven columns hold what they say while
    // their row is written.
    out.squeeze();
    return out;
}

// The text of the real written last, copied when the next value is the same to the bit: series
// recorded every second hold long runs of one value (a steady speed or cadence, a heart rate
// held, the longitude of a run due north), and the shortest form of a real with many digits
// costs far more than the copy. Both copies move the whole kMaxRealBytes that every caller
// leaves at `p` (what lies past the text is written over by the next item, or cut off): a copy
// of one fixed size is a few moves, where one of the text's own length is a call.
class RepeatedReal {
public:
    char *write(char *p, double d)
    {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        if (m_size > 0 && bits == m_bits) {
            std::memcpy(p, m_text, kMaxRealBytes);
            return p + m_size;
        }
        char *const end = writeReal(p, d);
        m_size = size_t(end - p);
        std::memcpy(m_text, p, kMaxRealBytes);
        m_bits = bits;
        return end;
    }

private:
    uint64_t m_bits = 0;
    size_t m_size = 0; // 0: nothing kept
    char m_text[kMaxRealBytes];
};

// Each column's writer: one per column, so what a writer keeps is of its own column.
struct WriteRealValue {
    RepeatedReal last;
    char *operator()(char *p, double v) { return last.write(p, v); }
};
struct WriteIntegerValue {
    char *operator()(char *p, qint64 v) const { return writeInteger(p, v); }
};
struct WritePositionValue {
    RepeatedReal latitude;
    RepeatedReal longitude;
    char *operator()(char *p, const GeoPosition &v)
    {
        p = latitude.write(p, v.lat);
        *p++ = 'x';
        return longitude.write(p, v.lng);
    }
};

constexpr size_t kMaxPositionBytes = 2 * kMaxRealBytes + 1;

QByteArray realColumn(const SampleSeries<double> &series)
{
    return columnBytes(series, WriteRealValue{}, kMaxRealBytes);
}

QByteArray integerColumn(const SampleSeries<qint64> &series)
{
    return columnBytes(series, WriteIntegerValue{}, kMaxIntegerBytes);
}

QByteArray positionColumn(const SampleSeries<GeoPosition> &series)
{
    return columnBytes(series, WritePositionValue{}, kMaxPositionBytes);
}

QString latin1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The parsers below read UTF-16 (QStringView, as rows hold the columns) and bytes (as the lap
// reader takes them from the database) through one template.
template <typename C> using View = std::basic_string_view<C>;

View<char16_t> viewOf(QStringView text)
{
    return View<char16_t>(text.utf16(), size_t(text.size()));
}

QString textOf(View<char> text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString textOf(View<char16_t> text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

template <typename C> View<C> trimmed(View<C> s)
{
    auto space = [](C c) { return c == C(' ') || (c >= C('\t') && c <= C('\r')); };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

template <typename C> std::optional<double> readSampleReal(View<C> text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    View<C> body = text;
    if (body[0] == C('+') || body[0] == C('-')) {
        negative = body[0] == C('-');
        body.remove_prefix(1);
    }
    static constexpr char16_t nan[] = u"NaN";
    static constexpr char16_t infinity[] = u"Infinity";
    auto is = [&body](const char16_t *word, size_t n) {
        if (body.size() != n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (char16_t(body[i]) != word[i])
                return false;
        return true;
    };
    if (is(nan, 3))
        return std::numeric_limits<double>::quiet_NaN();
    if (is(infinity, 8))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if constexpr (std::is_same_v<C, char>) {
        // Bytes are read in place: a body starting with a digit or a point is a number exactly
        // when from_chars takes all of it (it never reads a sign, "inf" or "nan" there).
        if (!body.empty() && body.size() < 64 && ((body[0] >= '0' && body[0] <= '9') || body[0] == '.')) {
            double value = 0;
            const char *end = body.data() + body.size();
            const auto [ptr, ec] = std::from_chars(body.data(), end, value, std::chars_format::general);
            if (ec != std::errc() || ptr != end)
                return std::nullopt;
            return negative ? -value : value;
        }
    }
    char buffer[64];
    if (body.empty() || body.size() >= sizeof buffer)
        return std::nullopt;
    for (size_t i = 0; i < body.size(); ++i) {
        const C c = body[i];
        if (!((c >= C('0') && c <= C('9')) || c == C('.') || c == C('e') || c == C('E') || c == C('+') ||
              c == C('-')))
            return std::nullopt;
        buffer[i] = char(c);
    }
    if (buffer[0] == '+' || buffer[0] == '-')
        return std::nullopt;
    double value = 0;
    const char *end = buffer + body.size();
    const auto [ptr, ec] = std::from_chars(buffer, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

// A decimal integer: optional sign and digits, surrounding blanks allowed.
template <typename C> std::optional<qint64> readSampleInteger(View<C> text)
{
    text = trimmed(text);
    char buffer[24];
    if (text.empty() || text.size() >= sizeof buffer)
        return std::nullopt;
    size_t n = 0;
    for (C c : text) {
        if (!((c >= C('0') && c <= C('9')) || c == C('+') || c == C('-')))
            return std::nullopt;
        buffer[n++] = char(c);
    }
    const char *begin = buffer[0] == '+' ? buffer + 1 : buffer;
    if (begin != buffer && (n == 1 || begin[0] == '-'))
        return std::nullopt;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, buffer + n, value);
    if (ec != std::errc() || ptr != buffer + n)
        return std::nullopt;
    return value;
}

// Splits a column at "," and calls `item` for each piece; stops at the first false.
template <typename C, typename F> bool forEachItem(View<C> column, F item)
{
    size_t start = 0;
    while (start <= column.size()) {
        size_t end = column.find(C(','), start);
        if (end == View<C>::npos)
            end = column.size();
        if (!item(column.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

template <typename C> bool splitItem(View<C> item, View<C> &time, View<C> &value, QString *error)
{
    const size_t semi = item.find(C(';'));
    if (semi == View<C>::npos) {
        if (error)
            *error = QStringLiteral("sample item without \";\": '%1'").arg(textOf(item));
        return false;
    }
    time = item.substr(0, semi);
    value = item.substr(semi + 1);
    const size_t next = value.find(C(';'));
    if (next != View<C>::npos)
        value = value.substr(0, next);
    return true;
}

// The form the columns are written in, "yyyy-MM-dd HH:mm:ss.zzzZ", read without the general
// parser; consecutive samples share their day, whose count of days is kept from the last one.
// Anything else (and an invalid field) gives nullopt, and the general parser decides.
std::optional<qint64> canonicalMsecsOf(View<char> t)
{
    if (t.size() != 24 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':' ||
        t[19] != '.' || t[23] != 'Z')
        return std::nullopt;
    thread_local char cachedDate[10] = {};
    thread_local qint64 cachedDays = std::numeric_limits<qint64>::min();
    if (cachedDays == std::numeric_limits<qint64>::min() || std::memcmp(cachedDate, t.data(), 10) != 0) {
        const std::optional<qint64> parsed = parseSampleMsecs(std::string_view(t));
        if (!parsed)
            return std::nullopt;
        // Midnight of the day in UTC, counted in whole days.
        const qint64 ofDay = ((*parsed % 86400000) + 86400000) % 86400000;
        cachedDays = (*parsed - ofDay) / 86400000;
        std::memcpy(cachedDate, t.data(), 10);
        return parsed;
    }
    auto two = [&t](size_t at) -> int {
        const char a = t[at], b = t[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9')
            return -1;
        return (a - '0') * 10 + (b - '0');
    };
    const int hour = two(11), minute = two(14), second = two(17);
    const int hundreds = two(20), last = t[22] >= '0' && t[22] <= '9' ? t[22] - '0' : -1;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || hundreds < 0 ||
        last < 0)
        return std::nullopt;
    const int millis = hundreds * 10 + last;
    return cachedDays * 86400000 + ((hour * 60 + minute) * 60 + second) * 1000LL + millis;
}

std::optional<qint64> msecsOf(View<char> text)
{
    if (const std::optional<qint64> fast = canonicalMsecsOf(text))
        return fast;
    return parseSampleMsecs(std::string_view(text));
}

std::optional<qint64> msecsOf(View<char16_t> text)
{
    return parseSampleMsecs(QStringView(text.data(), qsizetype(text.size())));
}

template <typename C> bool readTime(View<C> text, qint64 &out, QString *error)
{
    const std::optional<qint64> t = msecsOf(text);
    if (!t) {
        if (error)
            *error = QStringLiteral("Invalid date format: '%1'").arg(textOf(text));
        return false;
    }
    out = *t;
    return true;
}

template <typename C> bool readReal(View<C> text, double &out, QString *error)
{
    const std::optional<double> v = readSampleReal(text);
    if (!v) {
        if (error)
            *error = QStringLiteral("Invalid double: '%1'").arg(textOf(text));
        return false;
    }
    out = *v;
    return true;
}

template <typename C> bool readRealItem(View<C> item, SampleSeries<double> &out, QString *error)
{
    View<C> timeText, valueText;
    qint64 time = 0;
    double value = 0;
    if (!splitItem(item, timeText, valueText, error) || !readTime(timeText, time, error) ||
        !readReal(valueText, value, error))
        return false;
    out.set(time, value);
    return true;
}

template <typename C> bool readPositionItem(View<C> item, SampleSeries<GeoPosition> &out, QString *error)
{
    View<C> timeText, valueText;
    qint64 time = 0;
    if (!splitItem(item, timeText, valueText, error) || !readTime(timeText, time, error))
        return false;
    const size_t x = valueText.find(C('x'));
    if (x == View<C>::npos) {
        if (error)
            *error = QStringLiteral("position sample without \"x\": '%1'").arg(textOf(item));
        return false;
    }
    View<C> lngText = valueText.substr(x + 1);
    const size_t nextX = lngText.find(C('x'));
    if (nextX != View<C>::npos)
        lngText = lngText.substr(0, nextX);
    GeoPosition p;
    if (!readReal(valueText.substr(0, x), p.lat, error) || !readReal(lngText, p.lng, error))
        return false;
    out.set(time, p);
    return true;
}

template <typename C, typename F> bool forEachItemOrEmpty(View<C> column, F item)
{
    return column.empty() || forEachItem(column, item);
}

template <typename C, typename Item, typename Series>
void parseSkipping(View<C> column, Series &out, QStringList *skipped, Item readItem)
{
    if (column.empty())
        return;
    forEachItem(column, [&](View<C> item) {
        QString error;
        if (!readItem(item, out, &error) && skipped)
            skipped->append(error);
        return true;
    });
}

template <typename C, typename Each> void heartRateItems(View<C> column, Each each)
{
    if (column.empty())
        return;
    forEachItem(column, [&](View<C> item) {
        const size_t semi = item.find(C(';'));
        if (semi != View<C>::npos) {
            View<C> valueText = item.substr(semi + 1);
            const size_t next = valueText.find(C(';'));
            if (next != View<C>::npos)
                valueText = valueText.substr(0, next);
            if (const std::optional<qint64> value = readSampleInteger(valueText))
                if (const std::optional<qint64> msecs = msecsOf(item.substr(0, semi)))
                    each(*msecs, *value);
        }
        return true;
    });
}

} // namespace

QString formatSampleTime(qint64 msecs)
{
    char buffer[kMaxTimeBytes];
    TimeWriter times;
    return QString::fromLatin1(buffer, times.write(buffer, msecs) - buffer);
}

char *writeSampleInteger(char *p, qint64 v)
{
    return writeInteger(p, v);
}

QString formatSampleReal(double value)
{
    char buffer[kMaxRealBytes];
    return QString::fromLatin1(buffer, writeReal(buffer, value) - buffer);
}

QString sampleText(const SampleSeries<double> &series)
{
    return latin1Text(realColumn(series));
}

QString sampleText(const SampleSeries<qint64> &series)
{
    return latin1Text(integerColumn(series));
}

QString positionText(const SampleSeries<GeoPosition> &series)
{
    return latin1Text(positionColumn(series));
}

std::optional<double> parseSampleReal(QStringView text)
{
    return readSampleReal(viewOf(text));
}

std::optional<qint64> parseSampleInteger(QStringView text)
{
    return readSampleInteger(viewOf(text));
}

bool parseRealColumn(QStringView column, SampleSeries<double> &out, QString *error)
{
    return forEachItemOrEmpty(viewOf(column),
                              [&](View<char16_t> item) { return readRealItem(item, out, error); });
}

bool parsePositionColumn(QStringView column, SampleSeries<GeoPosition> &out, QString *error)
{
    return forEachItemOrEmpty(viewOf(column),
                              [&](View<char16_t> item) { return readPositionItem(item, out, error); });
}

void parseRealColumnSkipping(QStringView column, SampleSeries<double> &out, QStringList *skipped)
{
    parseSkipping(viewOf(column), out, skipped,
                  [](auto item, auto &series, QString *e) { return readRealItem(item, series, e); });
}

void parsePositionColumnSkipping(QStringView column, SampleSeries<GeoPosition> &out, QStringList *skipped)
{
    parseSkipping(viewOf(column), out, skipped,
                  [](auto item, auto &series, QString *e) { return readPositionItem(item, series, e); });
}

void parseRealColumnSkipping(std::string_view column, SampleSeries<double> &out, QStringList *skipped)
{
    parseSkipping(column, out, skipped,
                  [](auto item, auto &series, QString *e) { return readRealItem(item, series, e); });
}

void parsePositionColumnSkipping(std::string_view column, SampleSeries<GeoPosition> &out,
                                 QStringList *skipped)
{
    parseSkipping(column, out, skipped,
                  [](auto item, auto &series, QString *e) { return readPositionItem(item, series, e); });
}

void forEachHeartRateItem(QStringView column, const std::function<void(qint64, qint64)> &each)
{
    heartRateItems(viewOf(column), each);
}

void forEachHeartRateItem(std::string_view column, const std::function<void(qint64, qint64)> &each)
{
    heartRateItems(column, each);
}

SampleColumnWriter::SampleColumnWriter(bool shareTimes)
    : m_times(shareTimes ? std::make_unique<TimeTexts>() : nullptr)
{
}

SampleColumnWriter::~SampleColumnWriter() = default;

QByteArray SampleColumnWriter::bytes(const SampleSeries<double> &series)
{
    return columnBytes(series, WriteRealValue{}, kMaxRealBytes, m_times.get());
}

QByteArray SampleColumnWriter::bytes(const SampleSeries<qint64> &series)
{
    return columnBytes(series, WriteIntegerValue{}, kMaxIntegerBytes, m_times.get());
}

QByteArray SampleColumnWriter::positionBytes(const SampleSeries<GeoPosition> &series)
{
    return columnBytes(series, WritePositionValue{}, kMaxPositionBytes, m_times.get());
}

} // namespace zavoriz

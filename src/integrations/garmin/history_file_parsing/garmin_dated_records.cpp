/*
 * Holds one record per date, with the encoded records in a scratch file and small fixed entries in
 * memory. put() encodes a record with Writer and appends it; get() reads the bytes back, decodes
 * them with Reader and writes the heart-rate pairs into the record as text. Each date becomes an
 * integer key that leads to a position, and that position indexes both the key list and the entry
 * list. Records the binary form cannot hold stay in memory, and sleep windows do too, so a window
 * is found without a read. Writer and Reader mirror each other and have to change together.
 */
#include "integrations/garmin/history_file_parsing/garmin_dated_records.h"

#include "utils/iso_date_time.h"

#include <QByteArray>
#include <QDate>

#include <cstring>
#include <stdexcept>

namespace zavoriz {

namespace {

// The binary form of a record: a tag byte per value, integers as zigzag varints, reals as their
// eight bytes, texts as Latin-1 bytes when every character fits one (else UTF-16 units), lists
// and maps with their size first and their items in order. After the value: whether heart-rate
// pairs follow, then their count and the pairs (the first offset, then each offset's step from
// the one before, and each bpm, all zigzag varints).
enum Tag : char {
    Null,
    False,
    True,
    Int,
    Real,
    Latin1Text,
    Utf16Text,
    DurationMicroseconds,
    List,
    Map,
};

// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so numbers near zero of either sign get short varints. The
// signed shift gives all ones for a negative number, which flips the other bits.
quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

// The lowest bit holds the sign: 3 becomes 1 ^ -1, which is -2.
qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

// Call value() first and pairs() after it, the order in which Reader takes them. When value()
// gives false, the bytes so far are an incomplete record and must not be stored.
class Writer {
public:
    // False for a value the form cannot hold (a date-time, nesting deeper than JSON may have).
    bool value(const Value &v, int depth = 0)
    {
        // The unqualified names in the branches are the tags of the binary form; the names after
        // Value::Type are the kinds of a Value.
        switch (v.type()) {
        case Value::Type::Null:
            m_out += char(Null);
            return true;
        case Value::Type::Bool:
            m_out += char(v.toBool() ? True : False);
            return true;
        case Value::Type::Int:
            m_out += char(Int);
            varint(zigzag(v.toInt()));
            return true;
        case Value::Type::Double: {
            const double d = v.toDouble();
            char bytes[sizeof d];
            // Copying the bytes keeps the exact bits, so a real comes back unchanged without
            // passing through decimal text.
            std::memcpy(bytes, &d, sizeof d);
            m_out += char(Real);
            m_out.append(bytes, sizeof bytes);
            return true;
        }
        case Value::Type::String:
            text(v.toQStringView());
            return true;
        case Value::Type::Duration:
            m_out += char(DurationMicroseconds);
            varint(zigzag(v.toDuration().count()));
            return true;
        case Value::Type::List:
            // depth counts the lists and maps around this one. Reader applies the same bound, so
            // whatever is accepted here can be read back.
            if (depth >= maxJsonDepth)
                return false;
            m_out += char(List);
            varint(v.asList().size());
            for (const Value &item : v.asList())
                if (!value(item, depth + 1))
                    return false;
            return true;
        case Value::Type::Map:
            if (depth >= maxJsonDepth)
                return false;
            m_out += char(Map);
            varint(v.asMap().size());
            for (const auto &[key, item] : v.asMap()) {
                // A key is written like any text, with its own tag and length, so it may be in
                // either encoding.
                text(key);
                if (!value(item, depth + 1))
                    return false;
            }
            return true;
        case Value::Type::DateTime:
            return false;
        }
        return false;
    }

    void pairs(const std::optional<HeartRatePairs> &pairs)
    {
        // The flag keeps "no pairs" apart from an empty list: without pairs get() leaves the
        // record as it is, while an empty list writes "{}" into it.
        m_out += char(pairs ? 1 : 0);
        if (!pairs)
            return;
        varint(pairs->size());
        // A day holds up to 86,400 pairs: written in place into room for the longest varints,
        // then cut to the bytes written, not a byte at a time onto the array.
        const qsizetype at = m_out.size();
        // The worst case for 86,400 pairs is 86,400 × 2 × 10 = 1,728,000 bytes, held only until
        // the cut below.
        m_out.resize(at + qsizetype(pairs->size() * 2 * kMaxVarintBytes));
        char *const begin = m_out.data() + at;
        char *p = begin;
        qint64 previous = 0;
        for (const auto &[offset, bpm] : *pairs) {
            // Offsets 0, 60, 120 are stored as steps 0, 60, 60, each one byte after zigzag, where
            // a late offset such as 86,340 would take three. The unsigned subtraction wraps around
            // for extreme values instead of overflowing.
            p = varintAt(p, zigzag(qint64(quint64(offset) - quint64(previous))));
            p = varintAt(p, zigzag(bpm));
            previous = offset;
        }
        m_out.resize(at + qsizetype(p - begin));
    }

    const QByteArray &bytes() const { return m_out; }

private:
    static constexpr size_t kMaxVarintBytes = 10; // 64 bits, seven a byte

    // Writes seven bits at a time, lowest first, with the high bit set on each byte but the last:
    // 300 becomes 0xAC 0x02. The caller must have left room for ten bytes.
    static char *varintAt(char *p, quint64 v)
    {
        while (v >= 0x80) {
            *p++ = char(v | 0x80);
            v >>= 7;
        }
        *p++ = char(v);
        return p;
    }

    // The same form as varintAt, appended to the array for the single numbers between larger
    // parts.
    void varint(quint64 v)
    {
        while (v >= 0x80) {
            m_out += char(v | 0x80);
            v >>= 7;
        }
        m_out += char(v);
    }

    // One character above U+00FF moves the whole text to UTF-16. The length counts characters in
    // both forms, so "steps" takes 1 + 1 + 5 bytes, and a UTF-16 text two bytes per unit.
    void text(QStringView s)
    {
        bool latin1 = true;
        for (const QChar c : s)
            if (c.unicode() > 0xFF) {
                latin1 = false;
                break;
            }
        m_out += char(latin1 ? Latin1Text : Utf16Text);
        varint(quint64(s.size()));
        if (latin1) {
            const qsizetype at = m_out.size();
            m_out.resize(at + s.size());
            char *p = m_out.data() + at;
            for (const QChar c : s)
                *p++ = char(c.unicode());
        } else {
            m_out.append(reinterpret_cast<const char *>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
        }
    }

    QByteArray m_out;
};

// Marked noreturn so that value() and varint() may end in this call without returning anything.
[[noreturn]] void damaged()
{
    throw std::runtime_error("A waiting record came back damaged from the scratch file");
}

// Decodes in the order Writer encoded: value(), then pairs(), after which atEnd() should hold. It
// points into the array and owns nothing, so the array must outlive it. Each read checks the bytes
// left and throws when they run out.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
    }

    Value value(int depth = 0)
    {
        switch (byte()) {
        case Null:
            return Value();
        case False:
            return Value(false);
        case True:
            return Value(true);
        case Int:
            return Value(qint64(unzigzag(varint())));
        case Real: {
            double d = 0;
            take(&d, sizeof d);
            return Value(d);
        }
        case Latin1Text:
            return Value(latin1());
        case Utf16Text:
            return Value(utf16());
        case DurationMicroseconds:
            return Value(Value::Duration(unzigzag(varint())));
        case List: {
            if (depth >= maxJsonDepth)
                damaged();
            // The size is checked against the bytes left before it is used to reserve, so a
            // damaged size ends in an exception here.
            const quint64 n = count();
            ValueList list;
            list.reserve(size_t(n));
            for (quint64 i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return Value(std::move(list));
        }
        case Map: {
            if (depth >= maxJsonDepth)
                damaged();
            const quint64 n = count();
            ValueMap map;
            map.reserve(size_t(n));
            for (quint64 i = 0; i < n; ++i) {
                const char tag = byte();
                // damaged() throws, and the QString after the comma only gives the expression its
                // type.
                QString key = tag == Latin1Text  ? latin1()
                              : tag == Utf16Text ? utf16()
                                                 : (damaged(), QString());
                // Read in its own statement because the key's bytes come first, and the order in
                // which function arguments are evaluated is not fixed.
                Value item = value(depth + 1);
                map.insert(key, std::move(item));
            }
            return Value(std::move(map));
        }
        }
        // Reached for a byte that is none of the tags.
        damaged();
    }

    std::optional<HeartRatePairs> pairs()
    {
        if (byte() == 0)
            return std::nullopt;
        const quint64 n = count();
        HeartRatePairs out;
        out.reserve(size_t(n));
        qint64 previous = 0;
        for (quint64 i = 0; i < n; ++i) {
            // Adds the step to the previous offset, with the same wrapping arithmetic Writer used,
            // so steps 0, 60, 60 give 0, 60, 120.
            const qint64 offset = qint64(quint64(previous) + quint64(unzigzag(varint())));
            out.emplace_back(offset, unzigzag(varint()));
            previous = offset;
        }
        return out;
    }

    bool atEnd() const { return m_p == m_end; }

private:
    char byte()
    {
        if (m_p == m_end)
            damaged();
        return *m_p++;
    }
    void take(void *into, size_t n)
    {
        // Compares with the bytes left instead of moving the pointer first, which could carry it
        // past the end.
        if (size_t(m_end - m_p) < n)
            damaged();
        std::memcpy(into, m_p, n);
        m_p += n;
    }
    quint64 varint()
    {
        quint64 v = 0;
        // The shifts run from 0 to 63, so at most ten bytes are read; a tenth byte that still
        // announces another one is damage. 0xAC 0x02 gives 44 + 256 = 300.
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = quint8(byte());
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        damaged();
    }
    // A count of items that follow, each at least a byte: never more than the bytes left.
    quint64 count()
    {
        const quint64 n = varint();
        if (n > quint64(m_end - m_p))
            damaged();
        return n;
    }
    QString latin1()
    {
        const quint64 n = count();
        QString s = QString::fromLatin1(m_p, qsizetype(n));
        m_p += n;
        return s;
    }
    QString utf16()
    {
        const quint64 n = varint();
        // count() would not do here, as each unit takes two bytes. Dividing the bytes left avoids
        // the overflow that multiplying a damaged n could cause.
        if (n > quint64(m_end - m_p) / sizeof(char16_t))
            damaged();
        QString s(qsizetype(n), Qt::Uninitialized);
        // The units may start at an odd address, so they are copied as bytes and not read through
        // a char16_t pointer.
        std::memcpy(s.data(), m_p, size_t(n) * sizeof(char16_t));
        m_p += n * sizeof(char16_t);
        return s;
    }

    const char *m_p;
    const char *m_end;
};

// The night's window in seconds, or none.
std::optional<std::pair<qint64, qint64>> sleepWindow(const Value &record)
{
    // A start of 1000 with a duration of 300 gives the window 1000 to 1300. A negative duration
    // counts as 0, and a start that is not an integer gives no window.
    const Value &start = record["startTimeInSeconds"];
    const Value &duration = record["durationInSeconds"];
    if (!start.isInt())
        return std::nullopt;
    return std::make_pair(start.toInt(), start.toInt() + std::max<qint64>(duration.toInt(), 0));
}

Value whole(Value record, const std::optional<HeartRatePairs> &heartRate)
{
    return heartRate ? withHeartRateText(std::move(record), *heartRate) : record;
}

// The day number of a "yyyy-MM-dd" text of a real date (years 1 to 9999), or nullopt. Such a
// text is the one dayText() gives back for its number, character for character.
std::optional<qint32> dayNumberOf(QStringView text)
{
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return std::nullopt;
    const int year = decimalDigits(text, 0, 4);
    const int month = decimalDigits(text, 5, 2);
    const int day = decimalDigits(text, 8, 2);
    // The calendar is checked too, so "2023-02-29" gets no day number and is kept as an ordinary
    // text.
    if (year < 1 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    // Day numbers of these years lie between about 1.7 and 5.4 million: they fit 32 bits and are
    // never negative, which leaves the negative keys free for other texts.
    return qint32(QDate(year, month, day).toJulianDay());
}

QString dayText(qint32 number)
{
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(number).getDate(&year, &month, &day);
    QString text(10, Qt::Uninitialized);
    QChar *p = text.data();
    // Fills the field from its right end, so short numbers get leading zeros: put(5, 2) writes
    // "05".
    const auto put = [&p](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            p[i] = QLatin1Char(char('0' + value % 10));
        p += width;
    };
    put(year, 4);
    *p++ = QLatin1Char('-');
    put(month, 2);
    *p++ = QLatin1Char('-');
    put(day, 2);
    return text;
}

} // namespace

// Only looks up and adds nothing. A real date has a key even when no record is held for it;
// another text has one only after keyFor() has seen it.
std::optional<GarminDatedRecords::Key> GarminDatedRecords::keyOf(QStringView date) const
{
    if (const std::optional<qint32> day = dayNumberOf(date))
        return *day;
    const auto it = m_otherKeys.constFind(date.toString());
    return it == m_otherKeys.constEnd() ? std::nullopt : std::optional<Key>(*it);
}

GarminDatedRecords::Key GarminDatedRecords::keyFor(const QString &date)
{
    if (const std::optional<Key> key = keyOf(date))
        return *key;
    // The first such text gets -1, the second -2, and date() turns -2 back into index 1. The key
    // has to be taken before the append changes the size.
    const Key key = Key(-1 - m_otherTexts.size());
    m_otherTexts.append(date);
    m_otherKeys.insert(date, key);
    return key;
}

// Gives -1 both for a text without a key and for a date whose key has no record.
qsizetype GarminDatedRecords::position(const QString &date) const
{
    const std::optional<Key> key = keyOf(date);
    if (!key)
        return -1;
    const auto it = m_position.constFind(*key);
    return it == m_position.constEnd() ? -1 : qsizetype(*it);
}

QString GarminDatedRecords::date(qsizetype i) const
{
    const Key key = m_keys[size_t(i)];
    return key >= 0 ? dayText(key) : m_otherTexts[-1 - qsizetype(key)];
}

// Dates come in the order they were first put; replacing a record does not move its date.
QStringList GarminDatedRecords::dates() const
{
    QStringList dates;
    dates.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        dates.append(date(i));
    return dates;
}

std::optional<std::pair<qint64, qint64>> GarminDatedRecords::windowOf(const Entry &entry) const
{
    return entry.window >= 0 ? std::optional(m_windows[size_t(entry.window)]) : std::nullopt;
}

// Putting a date again points its entry at the new record. Bytes, window or kept record of the
// earlier one stay in their stores, no longer referred to by this entry.
void GarminDatedRecords::put(const QString &date, const Value &record,
                             std::optional<HeartRatePairs> heartRate)
{
    Entry entry;
    if (const std::optional<std::pair<qint64, qint64>> window = sleepWindow(record)) {
        entry.window = qint32(m_windows.size());
        m_windows.push_back(*window);
    }
    Writer writer;
    // On failure the partial bytes go with the writer, and the record is kept in memory together
    // with its pairs.
    if (writer.value(record)) {
        writer.pairs(heartRate);
        entry.place = m_scratch.append(writer.bytes());
    } else {
        entry.kept = qint32(m_kept.size());
        m_kept.emplace_back(record, std::move(heartRate));
    }
    putEntry(date, entry);
}

void GarminDatedRecords::putFrom(const QString &date, const GarminDatedRecords &source,
                                 const QString &sourceDate)
{
    // A place means something only in the scratch file it came from, so both collections must
    // share one.
    Q_ASSERT(&source.m_scratch == &m_scratch);
    const qsizetype at = source.position(sourceDate);
    // A source date that is not held leaves this collection as it was.
    if (at < 0)
        return;
    const Entry &from = source.m_entries[size_t(at)];
    // The encoded bytes are shared, not written again. The other two indexes start at -1 because
    // they count within each collection's own lists and have to be assigned anew.
    Entry entry{from.place, -1, -1};
    if (from.kept >= 0) {
        entry.kept = qint32(m_kept.size());
        m_kept.push_back(source.m_kept[size_t(from.kept)]);
    }
    if (const std::optional<std::pair<qint64, qint64>> window = source.windowOf(from)) {
        entry.window = qint32(m_windows.size());
        m_windows.push_back(*window);
    }
    putEntry(date, entry);
}

// Keeps the map, the key list and the entry list in step: a new key is appended to both lists at
// the position the map records.
void GarminDatedRecords::putEntry(const QString &date, const Entry &entry)
{
    const Key key = keyFor(date);
    const auto it = m_position.constFind(key);
    if (it == m_position.constEnd()) {
        m_position.insert(key, qint32(m_keys.size()));
        m_keys.push_back(key);
        m_entries.push_back(entry);
    } else {
        m_entries[size_t(*it)] = entry;
    }
}

std::optional<Value> GarminDatedRecords::get(const QString &date) const
{
    const qsizetype at = position(date);
    if (at < 0)
        return std::nullopt;
    const Entry &entry = m_entries[size_t(at)];
    if (entry.kept >= 0) {
        const auto &[record, heartRate] = m_kept[size_t(entry.kept)];
        return whole(record, heartRate);
    }
    QByteArray bytes;
    // A failed read throws, so that nullopt keeps the single meaning that no record is held for
    // the date.
    if (!m_scratch.read(entry.place, bytes))
        throw std::runtime_error("The scratch file could not give a waiting record back");
    Reader reader(bytes);
    Value record = reader.value();
    const std::optional<HeartRatePairs> heartRate = reader.pairs();
    // Leftover bytes mean the decoding went astray, even if each value looked valid.
    if (!reader.atEnd())
        damaged();
    return whole(std::move(record), heartRate);
}

std::optional<std::pair<qint64, qint64>> GarminDatedRecords::window(const QString &date) const
{
    const qsizetype at = position(date);
    // Answered from memory alone; nullopt stands both for an unknown date and for a record without
    // a window.
    return at < 0 ? std::nullopt : windowOf(m_entries[size_t(at)]);
}

} // namespace zavoriz

#include "core/value.h"

#include "core/value_keys.h"
#include "core/value_support.h"

#include <cstring>

namespace zavoriz {

namespace {

// Maps smaller than this are searched linearly (most keys differ in length, so a miss is cheap);
// query rows of a dozen keys then need no table of their own.
constexpr size_t indexThreshold = 16;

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

} // namespace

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

void ValueMap::clear()
{
    m_entries.clear();
    m_slots.clear();
}

void ValueMap::truncate(size_t count)
{
    if (count >= m_entries.size())
        return;
    m_entries.erase(m_entries.begin() + ptrdiff_t(count), m_entries.end());
    // The table may name positions past the end: index again from scratch.
    m_slots.clear();
    rebuildIndex();
}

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
    return v ? *v : value_support::nullValue();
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
        (*this)[key] = std::move(value); // keeps the table of a large map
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

} // namespace zavoriz

#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace zavoriz {

// A series of samples keyed by their instant, in the order in which instants first occur.
// Setting an instant that is already present replaces its value and keeps its place.
// Instants are told apart by their milliseconds since the epoch, so a local and a UTC time of
// the same moment are one key. A value type; any thread may use its own copies.
template <typename T> class SampleSeries {
public:
    using Entry = std::pair<QDateTime, T>;

    SampleSeries() = default;
    SampleSeries(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            set(e.first, e.second);
    }

    bool isEmpty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    const T *find(const QDateTime &time) const
    {
        const auto it = m_index.constFind(time.toMSecsSinceEpoch());
        return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
    }

    void set(const QDateTime &time, T value)
    {
        const qint64 key = time.toMSecsSinceEpoch();
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_entries[*it].second = std::move(value);
            return;
        }
        m_index.insert(key, int(m_entries.size()));
        m_entries.emplace_back(time, std::move(value));
    }

    void reserve(size_t n)
    {
        m_entries.reserve(n);
        m_index.reserve(qsizetype(n));
    }

    // Equal when both hold the same instants with equal values, whatever the order.
    bool operator==(const SampleSeries &other) const
    {
        if (m_entries.size() != other.m_entries.size())
            return false;
        for (const auto &[time, value] : m_entries) {
            const T *theirs = other.find(time);
            if (!theirs || !(*theirs == value))
                return false;
        }
        return true;
    }

private:
    std::vector<Entry> m_entries;
    QHash<qint64, int> m_index;
};

// A position sample: latitude and longitude in degrees.
struct GeoPosition {
    double lat = 0;
    double lng = 0;
    bool operator==(const GeoPosition &) const = default;
};

// A small insertion-ordered map from a zone name to a value (a duration or a share).
template <typename V> class ZoneMap {
public:
    using Entry = std::pair<QString, V>;

    ZoneMap() = default;
    ZoneMap(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            set(e.first, e.second);
    }

    bool isEmpty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    const V *find(const QString &name) const
    {
        for (const auto &e : m_entries)
            if (e.first == name)
                return &e.second;
        return nullptr;
    }
    V value(const QString &name, V fallback = V{}) const
    {
        const V *v = find(name);
        return v ? *v : fallback;
    }

    void set(const QString &name, V value)
    {
        for (auto &e : m_entries)
            if (e.first == name) {
                e.second = std::move(value);
                return;
            }
        m_entries.emplace_back(name, std::move(value));
    }
    // Adds to the entry of that name, creating it at the end when missing.
    void add(const QString &name, V amount)
    {
        for (auto &e : m_entries)
            if (e.first == name) {
                e.second += amount;
                return;
            }
        m_entries.emplace_back(name, amount);
    }

    // Equal when both hold the same names with equal values, whatever the order.
    bool operator==(const ZoneMap &other) const
    {
        if (m_entries.size() != other.m_entries.size())
            return false;
        for (const auto &[name, value] : m_entries) {
            const V *theirs = other.find(name);
            if (!theirs || !(*theirs == value))
                return false;
        }
        return true;
    }

private:
    std::vector<Entry> m_entries;
};

} // namespace zavoriz

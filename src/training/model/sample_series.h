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

    // Milliseconds since the epoch of the i-th entry, kept so hot loops need no clock conversion.
    qint64 msecsAt(size_t i) const { return m_msecs[i]; }

    const T *find(const QDateTime &time) const { return findMsecs(time.toMSecsSinceEpoch()); }
    const T *findMsecs(qint64 msecs) const
    {
        const auto it = m_index.constFind(msecs);
        return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
    }

    void set(const QDateTime &time, T value) { set(time, time.toMSecsSinceEpoch(), std::move(value)); }
    // As set(time, value), with the instant's milliseconds already known.
    void set(const QDateTime &time, qint64 msecs, T value)
    {
        const auto it = m_index.constFind(msecs);
        if (it != m_index.constEnd()) {
            m_entries[*it].second = std::move(value);
            return;
        }
        m_index.insert(msecs, int(m_entries.size()));
        m_entries.emplace_back(time, std::move(value));
        m_msecs.push_back(msecs);
    }

    void reserve(size_t n)
    {
        m_entries.reserve(n);
        m_msecs.reserve(n);
        m_index.reserve(qsizetype(n));
    }

    // Equal when both hold the same instants with equal values, whatever the order.
    bool operator==(const SampleSeries &other) const
    {
        if (m_entries.size() != other.m_entries.size())
            return false;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const T *theirs = other.findMsecs(m_msecs[i]);
            if (!theirs || !(*theirs == m_entries[i].second))
                return false;
        }
        return true;
    }

private:
    std::vector<Entry> m_entries;
    std::vector<qint64> m_msecs;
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

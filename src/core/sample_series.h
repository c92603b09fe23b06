#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zavoriz {

// A series of samples keyed by their instant in milliseconds since the epoch, in the order in
// which instants first occur. Setting an instant that is already present replaces its value and
// keeps its place. Instants are plain numbers so that reading and writing thousands of samples
// asks no clock or time zone anything; a caller that shows or compares calendar times makes a
// QDateTime of the few it needs. A value type; any thread may use its own copies.
//
// Series are almost always filled in ascending time: while they are, a lookup is a binary
// search and nothing else is kept; the first instant out of order builds a hash index.
template <typename T> class SampleSeries {
public:
    using Entry = std::pair<qint64, T>; // (milliseconds since the epoch, value)

    SampleSeries() = default;
    SampleSeries(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            set(e.first, e.second);
    }
    SampleSeries(std::initializer_list<std::pair<QDateTime, T>> entries)
    {
        for (const auto &e : entries)
            set(e.first, e.second);
    }

    // `series = {}` empties it, and `series = {{t, v}, ...}` refills it, on every compiler.
    SampleSeries &operator=(std::initializer_list<Entry> entries) { return *this = SampleSeries(entries); }
    // Defined below the class, and compiled once in sample_series.cpp for the kinds the training
    // model holds: a lap has nine series, and every file copying laps compiled these again.
    SampleSeries(const SampleSeries &);
    SampleSeries(SampleSeries &&) noexcept;
    SampleSeries &operator=(const SampleSeries &);
    SampleSeries &operator=(SampleSeries &&) noexcept;
    ~SampleSeries();

    void clear() { *this = SampleSeries(); }
    bool isEmpty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    qint64 msecsAt(size_t i) const { return m_entries[i].first; }
    // The i-th instant as a local date-time, for callers that show it.
    QDateTime timeAt(size_t i) const { return QDateTime::fromMSecsSinceEpoch(m_entries[i].first); }

    const T *find(const QDateTime &time) const { return find(time.toMSecsSinceEpoch()); }
    const T *find(qint64 msecs) const
    {
        const int i = indexOf(msecs);
        return i < 0 ? nullptr : &m_entries[size_t(i)].second;
    }
    const T *findMsecs(qint64 msecs) const { return find(msecs); }

    void set(const QDateTime &time, T value) { set(time.toMSecsSinceEpoch(), std::move(value)); }
    // Appending a later instant where there is room, what filling a series mostly is, is done
    // here in line; everything else (growing, an earlier or a known instant) in setElsewhere.
    void set(qint64 msecs, T value)
    {
        if (m_ascending && m_entries.size() < m_entries.capacity() &&
            (m_entries.empty() || m_entries.back().first < msecs)) {
            m_entries.emplace_back(msecs, std::move(value));
            return;
        }
        setElsewhere(msecs, std::move(value));
    }

    void reserve(size_t n) { m_entries.reserve(n); }

    // Gives every value `f(value)` in its place: the instants, their order and the index stay.
    template <typename F> void transformValues(F &&f)
    {
        for (Entry &entry : m_entries)
            entry.second = f(entry.second);
    }

    // Sets every entry of `other` in its order. Series that follow each other in time (the laps
    // of a session) are appended in one go.
    void setAll(const SampleSeries &other)
    {
        if (other.isEmpty())
            return;
        if (m_ascending && other.m_ascending &&
            (m_entries.empty() || m_entries.back().first < other.m_entries.front().first)) {
            if (m_entries.capacity() < m_entries.size() + other.m_entries.size())
                m_entries.reserve(std::max(m_entries.size() + other.m_entries.size(), 2 * m_entries.size()));
            m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
            return;
        }
        for (const auto &[msecs, value] : other.m_entries)
            set(msecs, value);
    }

    // Equal when both hold the same instants with equal values, whatever the order.
    bool operator==(const SampleSeries &other) const
    {
        if (m_entries.size() != other.m_entries.size())
            return false;
        for (const auto &[msecs, value] : m_entries) {
            const T *theirs = other.find(msecs);
            if (!theirs || !(*theirs == value))
                return false;
        }
        return true;
    }

private:
    void setElsewhere(qint64 msecs, T value)
    {
        if (m_ascending && (m_entries.empty() || m_entries.back().first < msecs)) {
            m_entries.emplace_back(msecs, std::move(value));
            return;
        }
        const int i = indexOf(msecs);
        if (i >= 0) {
            m_entries[size_t(i)].second = std::move(value);
            return;
        }
        if (m_ascending) {
            m_ascending = false;
            m_index.reserve(qsizetype(m_entries.capacity()));
            for (size_t k = 0; k < m_entries.size(); ++k)
                m_index.insert(m_entries[k].first, int(k));
        }
        m_index.insert(msecs, int(m_entries.size()));
        m_entries.emplace_back(msecs, std::move(value));
    }

    int indexOf(qint64 msecs) const
    {
        if (m_ascending) {
            const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), msecs,
                                             [](const Entry &e, qint64 v) { return e.first < v; });
            return it != m_entries.end() && it->first == msecs ? int(it - m_entries.begin()) : -1;
        }
        const auto it = m_index.constFind(msecs);
        return it == m_index.constEnd() ? -1 : *it;
    }

    std::vector<Entry> m_entries;
    bool m_ascending = true;    // every instant later than the one before
    QHash<qint64, int> m_index; // instant -> entry, once the series is out of order
};

template <typename T> SampleSeries<T>::SampleSeries(const SampleSeries &) = default;
template <typename T> SampleSeries<T>::SampleSeries(SampleSeries &&) noexcept = default;
template <typename T> SampleSeries<T> &SampleSeries<T>::operator=(const SampleSeries &) = default;
template <typename T> SampleSeries<T> &SampleSeries<T>::operator=(SampleSeries &&) noexcept = default;
template <typename T> SampleSeries<T>::~SampleSeries() = default;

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
    // Like the series': defined below, compiled once for the training model's zone maps.
    ZoneMap(const ZoneMap &);
    ZoneMap(ZoneMap &&) noexcept;
    ZoneMap &operator=(const ZoneMap &);
    ZoneMap &operator=(ZoneMap &&) noexcept;
    ~ZoneMap();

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

template <typename V> ZoneMap<V>::ZoneMap(const ZoneMap &) = default;
template <typename V> ZoneMap<V>::ZoneMap(ZoneMap &&) noexcept = default;
template <typename V> ZoneMap<V> &ZoneMap<V>::operator=(const ZoneMap &) = default;
template <typename V> ZoneMap<V> &ZoneMap<V>::operator=(ZoneMap &&) noexcept = default;
template <typename V> ZoneMap<V>::~ZoneMap() = default;

// Instantiated in sample_series.cpp.
extern template class SampleSeries<qint64>;
extern template class SampleSeries<double>;
extern template class SampleSeries<GeoPosition>;
extern template class ZoneMap<std::chrono::microseconds>;
extern template class ZoneMap<double>;

} // namespace zavoriz

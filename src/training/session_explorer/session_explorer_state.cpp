#include "training/session_explorer/session_explorer_state.h"

#include "common_components/color_utils.h"
#include "data/connection.h"
#include "data/database.h"
#include "tags/tag_watch.h"
#include "training/data/queries/get_session_samples_by_variable.h"
#include "training/data/queries/get_training_sessions_for_workbench.h"
#include "training/training_log.h"
#include "utils/future_outcome.h"

#include <QByteArrayView>
#include <QHash>
#include <QPromise>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zavoriz {

namespace {

// What one load read: the sessions in display order with their start in milliseconds (0 when
// none) and their local month as year * 12 + month - 1 (noMonth when none).
struct LoadedSessions {
    std::vector<TrainingSessionSearchResult> sessions;
    std::vector<qint64> startMsecs;
    std::vector<int> months;
};

constexpr int noMonth = std::numeric_limits<int>::min();

// The text of a column that is not NULL. An empty text stays a text: a kind named "" has a name.
QString textOf(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return text.isNull() ? QStringLiteral("") : text;
}

// The texts that repeat from row to row (a sport, a provider), kept once a load: every row that
// holds one shares its text instead of a copy of its own, and a repeated text is recognised by
// its bytes, before any text object is made. Years of sessions hold a few dozen; past kMaxShared
// further texts are not shared.
class SharedTexts {
public:
    // The column's text; a null QString for NULL.
    QString operator()(const Statement &row, int column)
    {
        if (row.isNull(column))
            return {};
        const std::string_view utf8 = row.columnText(column);
        for (const Kept &kept : m_texts)
            if (kept.utf8 == utf8)
                return kept.text;
        QString made = textOf(utf8);
        if (m_texts.size() < kMaxShared)
            m_texts.push_back({std::string(utf8), made});
        return made;
    }

private:
    struct Kept {
        std::string utf8;
        QString text;
    };
    static constexpr size_t kMaxShared = 64;
    std::vector<Kept> m_texts;
};

// The kinds of the tags read, made once each: the tags of a kind share its texts. Found by the
// kind's id as a statement gives it. One load's; one thread.
class TagKinds {
public:
    // The kind of the row's tag; a kind without a custom name is named by its code.
    const TrainingSessionSearchTag::SharedKind &operator()(const Statement &row, int idColumn, int nameColumn,
                                                           int codeColumn, int colorColumn)
    {
        m_key.assign(row.columnText(idColumn));
        auto it = m_kinds.find(m_key);
        if (it == m_kinds.end()) {
            const auto text = [&row](int column) {
                return row.isNull(column) ? QString() : textOf(row.columnText(column));
            };
            const QString code = text(codeColumn);
            const QString name = text(nameColumn);
            it = m_kinds
                     .emplace(m_key, TrainingSessionSearchTag::makeKind(name.isNull() ? code : name, code,
                                                                        text(colorColumn)))
                     .first;
        }
        return it->second;
    }

private:
    std::unordered_map<std::string, TrainingSessionSearchTag::SharedKind> m_kinds;
    std::string m_key; // keeps its buffer from row to row
};

// The ids of the sessions read, by position, and once all are read an index that finds a
// position by an id's bytes as a statement gives them (no text object per look-up). The ids'
// bytes lie side by side. The index is a QHash, seeded per process: the ids come from imported
// files. One load's; one thread.
class SessionIdIndex {
public:
    void reserve(size_t count)
    {
        m_starts.reserve(count);
        m_bytes.reserve(count * 16);
    }
    // Keeps the id of the next position.
    void append(std::string_view id)
    {
        m_starts.push_back(m_bytes.size());
        m_bytes.append(id);
    }
    // Indexes the ids appended. An id that an earlier position has keeps that position; the
    // answer lists each such (later, earlier) pair in the order read.
    std::vector<std::pair<size_t, size_t>> build()
    {
        std::vector<std::pair<size_t, size_t>> repeated;
        m_index.reserve(qsizetype(m_starts.size()));
        for (size_t i = 0; i < m_starts.size(); ++i) {
            const QByteArrayView id = idAt(i);
            if (const auto at = m_index.constFind(id); at != m_index.constEnd())
                repeated.emplace_back(i, *at);
            else
                m_index.insert(id, uint32_t(i));
        }
        return repeated;
    }
    // The position of the id, or -1, after build().
    int find(std::string_view id) const
    {
        const auto at = m_index.constFind(QByteArrayView(id.data(), qsizetype(id.size())));
        return at == m_index.constEnd() ? -1 : int(*at);
    }

private:
    QByteArrayView idAt(size_t position) const
    {
        const size_t end = position + 1 < m_starts.size() ? m_starts[position + 1] : m_bytes.size();
        return QByteArrayView(m_bytes.data() + m_starts[position], qsizetype(end - m_starts[position]));
    }

    std::string m_bytes;
    std::vector<size_t> m_starts; // by position: where its id starts in m_bytes
    QHash<QByteArrayView, uint32_t> m_index;
};

// Drops the items at the positions marked, keeping the others' order.
template <typename T> void eraseMarked(std::vector<T> &items, const std::vector<bool> &marked)
{
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (!marked[i])
            items[kept++] = std::move(items[i]);
    items.resize(kept);
}

// Puts items[order[i]] at i for every i, in place: an item moves once, the first of each cycle
// twice; no second list of items is made.
template <typename T> void permute(std::vector<T> &items, const std::vector<uint32_t> &order)
{
    std::vector<bool> placed(items.size());
    for (size_t start = 0; start < items.size(); ++start) {
        if (placed[start] || order[start] == start)
            continue;
        T carried = std::move(items[start]);
        size_t at = start;
        for (;;) {
            placed[at] = true;
            const size_t from = order[at];
            if (from == start) {
                items[at] = std::move(carried);
                break;
            }
            items[at] = std::move(items[from]);
            at = from;
        }
    }
}

// The year and month of a month number (year * 12 + month - 1; years before 1 are negative).
int yearOfMonth(int month)
{
    return month >= 0 ? month / 12 : (month - 11) / 12;
}

QString monthKey(int year, int month)
{
    return QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

// One statement for the summaries (no positions: the explorer never shows them) and one for
// every session tag with its kind, matched up in memory. At 100,000 sessions the lists take
// tens of megabytes of the reading thread's heap, much of it fresh pages (the allocator gives
// that much freed memory back to the system, and each page costs a fault to take again): so the
// texts that repeat are shared, tags share their kind's texts, and months are numbers. The
// sessions are read as stored and put in display order here: SQLite would sort the whole rows,
// at 100,000 sessions ten times the cost of reading them, where this sorts their starts.
LoadedSessions readSessions(Connection &c)
{
    LoadedSessions out;
    SharedTexts shared;
    // Sized once: years of sessions pass here.
    const size_t stored = size_t(
        std::max<int64_t>(0, c.queryValue(QStringLiteral("SELECT count(*) FROM training_sessions")).toInt()));
    out.sessions.reserve(stored);
    out.startMsecs.reserve(stored);
    out.months.reserve(stored);
    SessionIdIndex ids;
    ids.reserve(stored);
    Statement sessions = c.prepare(QStringLiteral(
        "SELECT id, type, total_distance, duration_seconds, hr_average, integration, start_time "
        "FROM training_sessions ORDER BY rowid"));
    while (sessions.step()) {
        TrainingSessionSearchResult result;
        const std::string_view id = sessions.columnText(0);
        if (!sessions.isNull(0))
            result.id = textOf(id);
        ids.append(id);
        result.type = shared(sessions, 1);
        result.distance = sessions.columnValue(2).number();
        result.duration = qint64(sessions.columnValue(3).toDouble(0));
        const Value heartRate = sessions.columnValue(4);
        if (heartRate.isNumber())
            result.avgHeartRate = qint64(heartRate.toDouble());
        result.integration = shared(sessions, 5);
        const Value start = sessions.columnValue(6);
        qint64 msecs = 0;
        int month = noMonth;
        if (start.isNumber()) {
            result.startTime = QDateTime::fromSecsSinceEpoch(start.toInt());
            msecs = start.toInt() * 1000;
            const QDate day = result.startTime->date();
            month = day.year() * 12 + day.month() - 1;
        }
        out.sessions.push_back(std::move(result));
        out.startMsecs.push_back(msecs);
        out.months.push_back(month);
    }
    // A later row of an id replaces the first one's, in the first one's place.
    std::vector<bool> replaced;
    for (const auto &[later, first] : ids.build()) {
        replaced.resize(out.sessions.size());
        replaced[later] = true;
        out.sessions[first] = std::move(out.sessions[later]);
        out.startMsecs[first] = out.startMsecs[later];
        out.months[first] = out.months[later];
    }

    Statement tagRows = c.prepare(
        QStringLiteral("SELECT tags.session_id, tags.id, abstract_tags.id, abstract_tags.custom_name, "
                       "abstract_tags.tag_type_code, abstract_tags.color "
                       "FROM tags JOIN abstract_tags ON abstract_tags.id = tags.abstract_tag_id "
                       "WHERE tags.session_id IS NOT NULL"));
    TagKinds kinds;
    while (tagRows.step()) {
        const int at = ids.find(tagRows.columnText(0));
        if (at < 0)
            continue;
        out.sessions[size_t(at)].tags.push_back(TrainingSessionSearchTag(
            tagRows.isNull(1) ? QString() : textOf(tagRows.columnText(1)), kinds(tagRows, 2, 3, 4, 5)));
    }
    if (!replaced.empty()) {
        eraseMarked(out.sessions, replaced);
        eraseMarked(out.startMsecs, replaced);
        eraseMarked(out.months, replaced);
    }
    // Newest first, those without a start last; equal starts keep the order they were stored in.
    // The keys are sorted side by side (a session is a few hundred bytes away from the next), and
    // sessions stored in that order already are left as they are.
    struct Place {
        qint64 startMsecs;
        uint32_t position;
        bool starts;
        bool operator<(const Place &other) const
        {
            if (starts != other.starts)
                return starts;
            if (starts && startMsecs != other.startMsecs)
                return startMsecs > other.startMsecs;
            return position < other.position;
        }
    };
    std::vector<Place> places(out.sessions.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = {out.startMsecs[i], uint32_t(i), out.months[i] != noMonth};
    if (std::is_sorted(places.begin(), places.end()))
        return out;
    std::sort(places.begin(), places.end());
    std::vector<uint32_t> order(places.size());
    for (size_t i = 0; i < places.size(); ++i)
        order[i] = places[i].position;
    places = {};
    permute(out.sessions, order);
    permute(out.startMsecs, order);
    permute(out.months, order);
    return out;
}

// Adds the tag unless one with its id is there; true when added.
bool appendTag(TrainingSessionSearchResult &session, const TrainingSessionSearchTag &tag)
{
    for (const TrainingSessionSearchTag &held : session.tags)
        if (held.id() == tag.id())
            return false;
    std::vector<TrainingSessionSearchTag> tags = session.tags;
    tags.push_back(tag);
    session = session.copyWith(std::move(tags));
    return true;
}

bool hasTagOfKind(const TrainingSessionSearchResult &session, const QString &tagTypeCode)
{
    for (const TrainingSessionSearchTag &tag : session.tags)
        if (tag.tagTypeCode() == tagTypeCode)
            return true;
    return false;
}

QFuture<void> finishedFuture()
{
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

} // namespace

const QStringList &SessionExplorerState::workbenchVariables()
{
    static const QStringList variables{QStringLiteral("hr"),       QStringLiteral("speed"),
                                       QStringLiteral("power"),    QStringLiteral("cadence"),
                                       QStringLiteral("altitude"), QStringLiteral("distance")};
    return variables;
}

SessionExplorerState::SessionExplorerState(ZavorizDatabase &database, QObject *parent)
    : QObject(parent), m_database(database)
{
    // What the list shows: the sessions, their tags and the tags' kinds (names, colours).
    m_storeWatch = new TableChangeWatch(
        database, {QStringLiteral("training_sessions"), QStringLiteral("tags"), QStringLiteral("abstract_tags")}, this);
    connect(m_storeWatch, &TableChangeWatch::changed, this, [this](quint64 sequence) {
        // Nothing shows the sessions yet, or a load started after that commit has it already.
        if (!m_loadAsked || sequence <= m_loadedChanges)
            return;
        if (m_loading)
            m_reloadAfterLoad = true;
        else
            loadTrainingSessions();
    });
}

SessionExplorerState::~SessionExplorerState() = default;

QStringList SessionExplorerState::sortedMonthKeys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_months.size()));
    for (const SessionMonth &month : m_months)
        keys << month.key;
    return keys;
}

int SessionExplorerState::sessionsWithoutStart() const
{
    return int(std::count_if(m_sessions.begin(), m_sessions.end(),
                             [](const TrainingSessionSearchResult &s) { return !s.startTime; }));
}

bool SessionExplorerState::isInWorkbench(const QString &sessionId) const
{
    return std::any_of(m_workbench.begin(), m_workbench.end(),
                       [&](const TrainingSessionWorkbenchData &entry) { return entry.id == sessionId; });
}

QColor SessionExplorerState::workbenchColor(const QString &sessionId) const
{
    return isInWorkbench(sessionId) ? m_colors.value(sessionId) : QColor();
}

std::vector<TrainingSessionSearchResult> SessionExplorerState::getSessionsWithTag(const QString &tagTypeCode) const
{
    std::vector<TrainingSessionSearchResult> out;
    for (const TrainingSessionSearchResult &session : m_sessions)
        if (hasTagOfKind(session, tagTypeCode))
            out.push_back(session);
    return out;
}

std::vector<TrainingSessionSearchResult> SessionExplorerState::getSessionsWithTagForMonth(const QString &tagTypeCode,
                                                                                         const QString &monthKey) const
{
    std::vector<TrainingSessionSearchResult> out;
    for (const SessionMonth &month : m_months) {
        if (month.key != monthKey)
            continue;
        for (int index : month.sessions)
            if (hasTagOfKind(m_sessions[size_t(index)], tagTypeCode))
                out.push_back(m_sessions[size_t(index)]);
    }
    return out;
}

QString SessionExplorerState::getSessionTabTitle(const TrainingSessionWorkbenchData &entry)
{
    return entry.startTime.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ") + entry.type;
}

void SessionExplorerState::ensureLoaded()
{
    if (!m_loadAsked)
        loadTrainingSessions();
}

QFuture<void> SessionExplorerState::loadTrainingSessions()
{
    m_loadAsked = true;
    if (m_loading)
        return finishedFuture();
    m_loading = true;
    m_loadedChanges = m_storeWatch->changesSoFar();
    // The entries already read when this load starts: one the load no longer finds was deleted
    // since. Entries added while it runs may be newer than its read, so they are kept.
    QSet<QString> workbenchBefore;
    for (const TrainingSessionWorkbenchData &entry : m_workbench)
        workbenchBefore.insert(entry.id);
    notify();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The read's future is this call's alone, so its result is taken, never copied.
    whenSettled(m_database.read<LoadedSessions>(readSessions), this,
                [this, done, workbenchBefore = std::move(workbenchBefore)](std::exception_ptr error,
                                                                           QFuture<LoadedSessions> finished) {
                    Outcome<LoadedSessions> outcome;
                    if (error)
                        outcome = Outcome<LoadedSessions>::failure(describeException(error));
                    else if (finished.isCanceled() || finished.resultCount() == 0)
                        outcome = Outcome<LoadedSessions>::failure(QStringLiteral("The work was cancelled"));
                    else
                        outcome = Outcome<LoadedSessions>::success(finished.takeResult());
                    if (outcome.ok()) {
                        LoadedSessions &loaded = *outcome.value;
                        // Group in display order, then sort; the old lists go only now.
                        SessionMonths months;
                        std::unordered_map<int, size_t> monthIndex;
                        for (size_t i = 0; i < loaded.sessions.size(); ++i) {
                            const int month = loaded.months[i];
                            if (month == noMonth)
                                continue;
                            const auto [it, added] = monthIndex.try_emplace(month, months.size());
                            if (added)
                                months.push_back(SessionMonth{
                                    monthKey(yearOfMonth(month), month - yearOfMonth(month) * 12 + 1), {}});
                            months[it->second].sessions.push_back(int(i));
                        }
                        m_sessions = std::move(loaded.sessions);
                        m_startMsecs = std::move(loaded.startMsecs);
                        m_months = std::move(months);
                        m_loadError.clear();
                        sortMonths();
                        dropDeletedFromWorkbench(workbenchBefore);
                    } else {
                        m_loadError = outcome.error;
                        training_log::error(QStringLiteral("Error loading training sessions: ") +
                                            outcome.error);
                    }
                    m_loading = false;
                    notify();
                    done->finish();
                    // Changes that came during the load may not be in it.
                    if (m_reloadAfterLoad) {
                        m_reloadAfterLoad = false;
                        loadTrainingSessions();
                    }
                });
    return done->future();
}

void SessionExplorerState::toggleMonth(const QString &monthKey)
{
    if (m_expandedSet.remove(monthKey))
        m_expanded.removeAll(monthKey);
    else {
        m_expandedSet.insert(monthKey);
        m_expanded << monthKey;
    }
    notify();
}

void SessionExplorerState::setExpandedMonths(const QStringList &monthKeys)
{
    m_expanded = monthKeys;
    m_expandedSet = QSet<QString>(monthKeys.begin(), monthKeys.end());
    emit expandedMonthsChanged();
}

void SessionExplorerState::toggleSortOrder()
{
    m_sortAscending = !m_sortAscending;
    sortMonths();
    notify();
}

void SessionExplorerState::sortMonths()
{
    const bool ascending = m_sortAscending;
    const auto before = [&](int a, int b) {
        const qint64 x = m_startMsecs[size_t(a)], y = m_startMsecs[size_t(b)];
        return ascending ? x < y : x > y;
    };
    for (SessionMonth &month : m_months)
        std::stable_sort(month.sessions.begin(), month.sessions.end(), before);
    // "yyyy-MM" keys order as their dates do.
    std::stable_sort(m_months.begin(), m_months.end(), [ascending](const SessionMonth &a, const SessionMonth &b) {
        return ascending ? a.key < b.key : a.key > b.key;
    });
}

QStringList SessionExplorerState::pendingFree(const QStringList &ids) const
{
    QStringList out;
    for (const QString &id : ids)
        if (!m_pending.contains(id) && !isInWorkbench(id) && !out.contains(id))
            out << id;
    return out;
}

QFuture<void> SessionExplorerState::addToWorkbenchById(const QString &sessionId)
{
    return addMultipleToWorkbench({sessionId});
}

QFuture<void> SessionExplorerState::addMultipleToWorkbench(const QStringList &sessionIds)
{
    const QStringList ids = pendingFree(sessionIds);
    if (ids.isEmpty())
        return finishedFuture();
    for (const QString &id : ids)
        m_pending.insert(id);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QString failure = sessionIds.size() > 1 ? QStringLiteral("Error adding multiple sessions to workbench: ")
                                                  : QStringLiteral("Error adding session to workbench: ");
    const auto fail = [this, done, ids, failure](const QString &error) {
        for (const QString &id : ids)
            m_pending.remove(id);
        training_log::error(failure + error);
        done->finish();
    };
    // Both reads end before anything joins the workbench, so a failure adds nothing.
    whenDone(settle(getTrainingSessionsForWorkbench(m_database, ids)), this,
             [this, done, ids, fail](Outcome<std::vector<TrainingSessionWorkbenchData>> entries) {
                 if (!entries.ok())
                     return fail(entries.error);
                 QStringList found;
                 for (const TrainingSessionWorkbenchData &entry : *entries.value)
                     found << entry.id;
                 if (found.isEmpty()) {   // unknown ids are ignored without a message
                     for (const QString &id : ids)
                         m_pending.remove(id);
                     done->finish();
                     return;
                 }
                 whenDone(settle(getMultipleSessionsSamplesByVariable(m_database, found, workbenchVariables())), this,
                          [this, done, ids, fail, list = std::move(*entries.value)](
                              Outcome<std::vector<std::pair<QString, SessionSamples>>> samples) mutable {
                              if (!samples.ok())
                                  return fail(samples.error);
                              for (const QString &id : ids)
                                  m_pending.remove(id);
                              appendToWorkbench(std::move(list), std::move(*samples.value));
                              done->finish();
                          });
             });
    return done->future();
}

void SessionExplorerState::appendToWorkbench(std::vector<TrainingSessionWorkbenchData> entries,
                                             std::vector<std::pair<QString, SessionSamples>> samples)
{
    for (TrainingSessionWorkbenchData &entry : entries) {
        if (isInWorkbench(entry.id))
            continue;
        for (auto &[id, series] : samples) {
            if (id != entry.id)
                continue;
            SessionSamples kept;
            for (auto &[variable, values] : series)
                if (!values.isEmpty())
                    kept.emplace_back(variable, std::move(values));
            if (!kept.empty())
                entry.cachedSamples = std::move(kept);
            break;
        }
        if (!m_colors.contains(entry.id))
            m_colors.insert(entry.id, generateSeededColor(Value(entry.id)));
        m_workbench.push_back(std::move(entry));
    }
    notify();
}

void SessionExplorerState::dropDeletedFromWorkbench(const QSet<QString> &candidates)
{
    if (candidates.isEmpty())
        return;
    QSet<QString> stored;
    for (const TrainingSessionSearchResult &session : m_sessions)
        if (candidates.contains(session.id))
            stored.insert(session.id);
    std::erase_if(m_workbench, [&](const TrainingSessionWorkbenchData &entry) {
        if (!candidates.contains(entry.id) || stored.contains(entry.id))
            return false;
        m_colors.remove(entry.id);
        return true;
    });
}

void SessionExplorerState::removeFromWorkbench(const QString &sessionId)
{
    std::erase_if(m_workbench, [&](const TrainingSessionWorkbenchData &entry) { return entry.id == sessionId; });
    m_colors.remove(sessionId);
    notify();
}

void SessionExplorerState::clearWorkbench()
{
    m_workbench.clear();
    m_colors.clear();
    notify();
}

void SessionExplorerState::addTagToSession(const QString &sessionId, const TrainingSessionSearchTag &tag)
{
    for (TrainingSessionSearchResult &session : m_sessions) {
        if (session.id == sessionId) {
            appendTag(session, tag);
            break;
        }
    }
    training_log::debug(QStringLiteral("Added tag ") + tag.customName() + QStringLiteral(" to session ") +
                        sessionId);
    notify();
}

void SessionExplorerState::removeTagFromSession(const QString &sessionId, const QString &tagId)
{
    for (TrainingSessionSearchResult &session : m_sessions) {
        if (session.id != sessionId)
            continue;
        std::vector<TrainingSessionSearchTag> kept;
        for (const TrainingSessionSearchTag &tag : session.tags)
            if (tag.id() != tagId)
                kept.push_back(tag);
        session = session.copyWith(std::move(kept));
        break;
    }
    training_log::debug(QStringLiteral("Removed tag ") + tagId + QStringLiteral(" from session ") + sessionId);
    notify();
}

QString monthKeyOf(const QDateTime &startTime)
{
    const QDate day = startTime.date();
    return monthKey(day.year(), day.month());
}

QString monthTitle(const QString &monthKey)
{
    static const std::array<const char *, 12> names{"January", "February", "March",     "April",   "May",      "June",
                                                    "July",    "August",   "September", "October", "November", "December"};
    const QDate day = QDate::fromString(monthKey + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return monthKey;
    return QString::number(day.year()) + QLatin1Char(' ') + QLatin1String(names[size_t(day.month() - 1)]);
}

SessionMonths filterSessionMonths(const std::vector<TrainingSessionSearchResult> &sessions,
                                  const SessionMonths &months, const QString &text)
{
    if (text.isEmpty())
        return months;
    const auto matches = [&](const TrainingSessionSearchResult &s) {
        if (s.type.contains(text, Qt::CaseInsensitive) || s.integration.contains(text, Qt::CaseInsensitive))
            return true;
        for (const TrainingSessionSearchTag &tag : s.tags)
            if (tag.name().contains(text, Qt::CaseInsensitive))
                return true;
        return false;
    };
    SessionMonths out;
    for (const SessionMonth &month : months) {
        SessionMonth kept{month.key, {}};
        for (int index : month.sessions)
            if (matches(sessions[size_t(index)]))
                kept.sessions.push_back(index);
        if (!kept.sessions.empty())
            out.push_back(std::move(kept));
    }
    return out;
}

QString formatExplorerDuration(qint64 seconds)
{
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
    if (seconds < 60)
        return two(s) + QStringLiteral(" s");
    return two(m) + QLatin1Char(':') + two(s);
}

QString formatExplorerDistance(double metres)
{
    if (metres >= 1000)
        return QString::number(metres / 1000.0, 'f', 1) + QStringLiteral(" km");
    return QString::number(qRound64(metres)) + QStringLiteral(" m");
}

QString sessionMetricsLine(const TrainingSessionSearchResult &session)
{
    if (session.duration <= 0)
        return {};
    QStringList parts{formatExplorerDuration(session.duration)};
    if (session.distance && *session.distance > 0)
        parts << formatExplorerDistance(*session.distance);
    if (session.avgHeartRate && *session.avgHeartRate > 0)
        parts << QString::number(*session.avgHeartRate) + QStringLiteral(" bpm");
    return parts.join(QStringLiteral(" • "));
}

} // namespace zavoriz

#include "moc_session_explorer_state.cpp"

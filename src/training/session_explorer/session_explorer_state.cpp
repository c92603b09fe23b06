#include "training/session_explorer/session_explorer_state.h"

#include "common_components/color_utils.h"
#include "data/connection.h"
#include "data/database.h"
#include "tags/tag_watch.h"
#include "training/data/queries/get_session_samples_by_variable.h"
#include "training/data/queries/get_training_sessions_for_workbench.h"
#include "training/training_log.h"
#include "utils/future_outcome.h"

#include <QPromise>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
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

// The texts that repeat from row to row (a sport, a provider, a tag kind's name, code and
// colour), kept once a load: every row that holds one shares its text instead of a copy of its
// own. Years of sessions hold a few dozen; past kMaxShared further texts are not shared.
class SharedTexts {
public:
    QString operator()(const Value &column)
    {
        if (!column.isString())
            return {};
        const QStringView text = column.toQStringView();
        for (const QString &kept : m_texts)
            if (kept == text)
                return kept;
        QString made = column.toQString();
        if (m_texts.size() < kMaxShared)
            m_texts.push_back(made);
        return made;
    }

private:
    static constexpr size_t kMaxShared = 64;
    std::vector<QString> m_texts;
};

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
// tens of megabytes of the reading thread's heap, most of it fresh pages at each load (the
// allocator gives that much freed memory back to the system): so the texts that repeat are
// shared and months are numbers.
LoadedSessions readSessions(Connection &c)
{
    LoadedSessions out;
    SharedTexts shared;
    QHash<QString, int> byId;
    // Sized once: years of sessions pass here.
    const qsizetype stored = qsizetype(c.queryValue(QStringLiteral("SELECT count(*) FROM training_sessions")).toInt());
    out.sessions.reserve(size_t(stored));
    out.startMsecs.reserve(size_t(stored));
    out.months.reserve(size_t(stored));
    byId.reserve(stored);
    Statement sessions = c.prepare(QStringLiteral(
        "SELECT id, type, total_distance, duration_seconds, hr_average, integration, start_time "
        "FROM training_sessions ORDER BY start_time IS NULL, start_time DESC"));
    while (sessions.step()) {
        TrainingSessionSearchResult result;
        result.id = sessions.columnValue(0).toQString();
        result.type = shared(sessions.columnValue(1));
        result.distance = sessions.columnValue(2).toDouble(0);
        result.duration = qint64(sessions.columnValue(3).toDouble(0));
        const Value heartRate = sessions.columnValue(4);
        if (heartRate.isNumber())
            result.avgHeartRate = qint64(heartRate.toDouble());
        result.integration = shared(sessions.columnValue(5));
        const Value start = sessions.columnValue(6);
        qint64 msecs = 0;
        int month = noMonth;
        if (start.isNumber()) {
            result.startTime = QDateTime::fromSecsSinceEpoch(start.toInt());
            msecs = start.toInt() * 1000;
            const QDate day = result.startTime->date();
            month = day.year() * 12 + day.month() - 1;
        }
        if (const auto it = byId.constFind(result.id); it != byId.constEnd()) {
            out.sessions[size_t(*it)] = std::move(result);   // a later hit replaces, in the first one's place
            out.startMsecs[size_t(*it)] = msecs;
            out.months[size_t(*it)] = month;
            continue;
        }
        byId.insert(result.id, int(out.sessions.size()));
        out.sessions.push_back(std::move(result));
        out.startMsecs.push_back(msecs);
        out.months.push_back(month);
    }
    Statement tagRows = c.prepare(QStringLiteral(
        "SELECT tags.id, tags.session_id, abstract_tags.custom_name, abstract_tags.tag_type_code, abstract_tags.color "
        "FROM tags JOIN abstract_tags ON abstract_tags.id = tags.abstract_tag_id WHERE tags.session_id IS NOT NULL"));
    while (tagRows.step()) {
        const auto it = byId.constFind(tagRows.columnValue(1).toQString());
        if (it == byId.constEnd())
            continue;
        const QString code = shared(tagRows.columnValue(3));
        const Value customName = tagRows.columnValue(2);
        out.sessions[size_t(*it)].tags.push_back(ValueMap{
            {QStringLiteral("id"), tagRows.columnValue(0).toQString()},
            {QStringLiteral("customName"), customName.isString() ? shared(customName) : code},
            {QStringLiteral("tagTypeCode"), code},
            {QStringLiteral("color"), shared(tagRows.columnValue(4))},
        });
    }
    return out;
}

// Adds the tag entry unless one with its id is there; true when added.
bool appendTag(TrainingSessionSearchResult &session, const ValueMap &entry)
{
    const Value id = entry.value(QStringLiteral("id"));
    for (const Value &tag : session.tags)
        if (tag[QStringLiteral("id")] == id)
            return false;
    ValueList tags = session.tags;
    tags.push_back(entry);
    session = session.copyWith(std::move(tags));
    return true;
}

bool hasTagOfKind(const TrainingSessionSearchResult &session, const QString &tagTypeCode)
{
    for (const Value &tag : session.tags)
        if (tag[QStringLiteral("tagTypeCode")].toQString() == tagTypeCode)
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
    notify();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The read's future is this call's alone, so its result is taken, never copied.
    whenSettled(m_database.read<LoadedSessions>(readSessions), this,
             [this, done](std::exception_ptr error, QFuture<LoadedSessions> finished) {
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
                             months.push_back(SessionMonth{monthKey(yearOfMonth(month), month - yearOfMonth(month) * 12 + 1), {}});
                         months[it->second].sessions.push_back(int(i));
                     }
                     m_sessions = std::move(loaded.sessions);
                     m_startMsecs = std::move(loaded.startMsecs);
                     m_months = std::move(months);
                     m_loadError.clear();
                     sortMonths();
                 } else {
                     m_loadError = outcome.error;
                     training_log::error(QStringLiteral("Error loading training sessions: ") + outcome.error);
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

void SessionExplorerState::addTagToSession(const QString &sessionId, const ValueMap &tagEntry)
{
    for (TrainingSessionSearchResult &session : m_sessions) {
        if (session.id == sessionId) {
            appendTag(session, tagEntry);
            break;
        }
    }
    training_log::debug(QStringLiteral("Added tag ") + tagEntry.value(QStringLiteral("customName")).toQString() +
                        QStringLiteral(" to session ") + sessionId);
    notify();
}

void SessionExplorerState::removeTagFromSession(const QString &sessionId, const QString &tagId)
{
    for (TrainingSessionSearchResult &session : m_sessions) {
        if (session.id != sessionId)
            continue;
        ValueList kept;
        for (const Value &tag : session.tags)
            if (tag[QStringLiteral("id")].toQString() != tagId)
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

QString tagEntryName(const Value &tagEntry)
{
    const Value &custom = tagEntry[QStringLiteral("customName")];
    if (custom.isString())
        return custom.toQString();
    const Value &code = tagEntry[QStringLiteral("tagTypeCode")];
    return code.isString() ? code.toQString() : QString();
}

SessionMonths filterSessionMonths(const std::vector<TrainingSessionSearchResult> &sessions,
                                  const SessionMonths &months, const QString &text)
{
    if (text.isEmpty())
        return months;
    const auto matches = [&](const TrainingSessionSearchResult &s) {
        if (s.type.contains(text, Qt::CaseInsensitive) || s.integration.contains(text, Qt::CaseInsensitive))
            return true;
        for (const Value &tag : s.tags)
            if (tagEntryName(tag).contains(text, Qt::CaseInsensitive))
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
    if (session.distance > 0)
        parts << formatExplorerDistance(session.distance);
    if (session.avgHeartRate && *session.avgHeartRate > 0)
        parts << QString::number(*session.avgHeartRate) + QStringLiteral(" bpm");
    return parts.join(QStringLiteral(" • "));
}

} // namespace zavoriz

#include "moc_session_explorer_state.cpp"

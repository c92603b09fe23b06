/*
 * Reads sleeps from the database asynchronously and keeps what the explorer page shows of them.
 * loadSleepSessions() fills m_sessions after filtering and sorting, and the month groups and month
 * keys are worked out from that list at each call instead of being stored. Adding to the workbench
 * marks the ids in m_adding until the read has answered, so that overlapping requests do not add a
 * sleep twice. The callbacks hold a QPointer to the state and share a promise, which they finish
 * on success, on failure and for an outdated answer.
 */
#include "sleep/sleep_explorer/sleep_explorer_state.h"

#include "common_components/color_utils.h"
#include "data/database.h"
#include "sleep/data/sleep_lookups.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <QPointer>
#include <QPromise>

#include <algorithm>

namespace zavoriz {

namespace {

Logger sleepExplorerLog()
{
    return getLogger(QStringLiteral("sleep_explorer"));
}

// A future that is already finished, so callers can chain on an add that had nothing to read.
QFuture<void> sleepExplorerDone()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

}  // namespace

// The month is padded to two digits, so 5 March 2024 gives "2024-03" and sorting the keys as text
// also sorts them by time.
QString sleepMonthKey(const QDateTime &date)
{
    return QStringLiteral("%1-%2").arg(date.date().year()).arg(date.date().month(), 2, 10, QLatin1Char('0'));
}

SleepExplorerState::SleepExplorerState(ZavorizDatabase &database, QObject *parent)
    : QObject(parent), m_database(database)
{
}

// The generation is 0 only before the first load. A load that failed counts as well, so trying
// again takes a call to loadSleepSessions().
void SleepExplorerState::ensureLoaded()
{
    if (m_loadGeneration == 0)
        loadSleepSessions();
}

// A result from an integration other than these three is refused.
bool SleepExplorerState::isAdmitted(const SleepSessionSearchResult &result)
{
    if (result.integration == QLatin1String("oura"))
        return result.type == QLatin1String("long_sleep");
    return result.integration == QLatin1String("polar") || result.integration == QLatin1String("garmin");
}

QFuture<void> SleepExplorerState::loadSleepSessions()
{
    // Each load takes the next number and its callbacks compare it with the current one. If load 2
    // starts while load 1 still reads, the answer of load 1 finds 2 here and changes nothing, and
    // m_loading stays true until load 2 settles.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    emit changed();
    QPointer<SleepExplorerState> self(this);
    auto settle = std::make_shared<QPromise<void>>();
    settle->start();
    QFuture<void> done = settle->future();
    onFailedIn(thenIn(getSleepSearchResults(m_database), this,
                      [self, generation, settle](const std::vector<SleepSessionSearchResult> &results) {
                          if (self && generation == self->m_loadGeneration) {
                              std::vector<SleepSessionSearchResult> admitted;
                              for (const SleepSessionSearchResult &r : results)
                                  if (isAdmitted(r))
                                      admitted.push_back(r);
                              // The stable sort leaves sleeps with the same date in the order the
                              // database gave them.
                              std::stable_sort(admitted.begin(), admitted.end(),
                                               [](const auto &a, const auto &b) { return a.date > b.date; });
                              self->m_sessions = std::move(admitted);
                              self->m_loading = false;
                              emit self->changed();
                          }
                          // Outside the check above, so whoever waits on an outdated load is
                          // released too.
                          settle->finish();
                      }),
               this, [self, generation, settle](const std::exception &e) {
                   sleepExplorerLog().error(QStringLiteral("Loading the sleeps failed"),
                                            QString::fromUtf8(e.what()));
                   // A failed load keeps the sessions listed before and only ends the loading
                   // state.
                   if (self && generation == self->m_loadGeneration) {
                       self->m_loading = false;
                       emit self->changed();
                   }
                   settle->finish();
               });
    return done;
}

// Groups by a linear search over the months found so far. Since m_sessions is sorted newest first,
// the months and the nights inside them come out newest first without another sort.
std::vector<std::pair<QString, std::vector<SleepSessionSearchResult>>> SleepExplorerState::sessionsByMonth() const
{
    std::vector<std::pair<QString, std::vector<SleepSessionSearchResult>>> months;
    for (const SleepSessionSearchResult &s : m_sessions) {
        const QString key = sleepMonthKey(s.date);
        auto it = std::find_if(months.begin(), months.end(), [&](const auto &m) { return m.first == key; });
        if (it == months.end()) {
            months.emplace_back(key, std::vector<SleepSessionSearchResult>());
            // emplace_back may move the storage, so the iterator is taken anew.
            it = months.end() - 1;
        }
        it->second.push_back(s);
    }
    return months;
}

QStringList SleepExplorerState::sortedMonthKeys() const
{
    QStringList keys;
    for (const auto &m : sessionsByMonth())
        keys << m.first;
    std::sort(keys.begin(), keys.end());
    if (!m_sortAscending)
        std::reverse(keys.begin(), keys.end());
    return keys;
}

void SleepExplorerState::toggleMonth(const QString &monthKey)
{
    // remove() tells whether the month was open, so one lookup decides between closing and opening
    // it.
    if (!m_expandedMonths.remove(monthKey))
        m_expandedMonths.insert(monthKey);
    emit changed();
}

void SleepExplorerState::expandAllMonths()
{
    // Cleared first so that months which are no longer listed do not stay in the set.
    m_expandedMonths.clear();
    for (const auto &m : sessionsByMonth())
        m_expandedMonths.insert(m.first);
    emit changed();
}

void SleepExplorerState::collapseAllMonths()
{
    m_expandedMonths.clear();
    emit changed();
}

void SleepExplorerState::toggleSortOrder()
{
    m_sortAscending = !m_sortAscending;
    emit changed();
}

std::optional<QColor> SleepExplorerState::getColorForSleep(const QString &sleepId) const
{
    const auto it = m_sleepColors.constFind(sleepId);
    if (it == m_sleepColors.constEnd())
        return std::nullopt;
    return *it;
}

bool SleepExplorerState::isInWorkbench(const QString &sleepId) const
{
    return std::any_of(m_workbench.begin(), m_workbench.end(), [&](const SleepWorkbenchData &d) { return d.id == sleepId; });
}

QFuture<void> SleepExplorerState::addToWorkbench(const QString &sleepId)
{
    // A second tap while the first add still reads adds nothing more.
    if (isInWorkbench(sleepId) || m_adding.contains(sleepId))
        return sleepExplorerDone();
    // Marked before the read starts and unmarked in both callbacks; an id left in the set would be
    // refused by every later add.
    m_adding.insert(sleepId);
    QPointer<SleepExplorerState> self(this);
    auto settle = std::make_shared<QPromise<void>>();
    settle->start();
    QFuture<void> done = settle->future();
    onFailedIn(
        thenIn(getSleepForWorkbench(m_database, {sleepId}), this,
               [self, sleepId, settle](const std::vector<SleepWorkbenchData> &found) {
                   if (self) {
                       self->m_adding.remove(sleepId);
                       // An id without a stored sleep ends quietly: no colour is assigned and no
                       // change is announced.
                       if (!found.empty()) {
                           for (const SleepWorkbenchData &d : found)
                               if (!self->isInWorkbench(d.id))
                                   self->m_workbench.push_back(d);
                           self->assignColor(sleepId);
                           emit self->changed();
                       }
                   }
                   settle->finish();
               }),
        this, [self, sleepId, settle](const std::exception &e) {
            sleepExplorerLog().error(QStringLiteral("Adding sleep %1 to the workbench failed").arg(sleepId),
                                     QString::fromUtf8(e.what()));
            if (self)
                self->m_adding.remove(sleepId);
            settle->finish();
        });
    return done;
}

QFuture<void> SleepExplorerState::addAllToWorkbench(const QStringList &sleepIds)
{
    // One read for every sleep not there yet, then one change: each add of its own would have
    // the views redraw every night once per night.
    QStringList wanted;
    // Repeated ids in the request count once: for a, b, a with b already in the workbench, only a
    // is read.
    for (const QString &id : sleepIds)
        if (!isInWorkbench(id) && !m_adding.contains(id) && !wanted.contains(id))
            wanted << id;
    if (wanted.isEmpty())
        return sleepExplorerDone();
    for (const QString &id : wanted)
        m_adding.insert(id);
    QPointer<SleepExplorerState> self(this);
    auto settle = std::make_shared<QPromise<void>>();
    settle->start();
    QFuture<void> done = settle->future();
    onFailedIn(
        thenIn(getSleepForWorkbench(m_database, wanted), this,
               [self, wanted, settle](const std::vector<SleepWorkbenchData> &found) {
                   if (self) {
                       bool added = false;
                       // Walking the wanted ids on the outside puts the sleeps into the workbench
                       // in the order asked for, whatever order the read returned them in. Ids
                       // that were not found are unmarked here too.
                       for (const QString &id : wanted) {
                           self->m_adding.remove(id);
                           for (const SleepWorkbenchData &d : found) {
                               if (d.id != id || self->isInWorkbench(d.id))
                                   continue;
                               self->m_workbench.push_back(d);
                               self->assignColor(id);
                               added = true;
                           }
                       }
                       // Nothing found means nothing to redraw, so no change is announced.
                       if (added)
                           emit self->changed();
                   }
                   settle->finish();
               }),
        this, [self, wanted, settle](const std::exception &e) {
            sleepExplorerLog().error(QStringLiteral("Adding %1 sleeps to the workbench failed").arg(wanted.size()),
                                     QString::fromUtf8(e.what()));
            if (self)
                for (const QString &id : wanted)
                    self->m_adding.remove(id);
            settle->finish();
        });
    return done;
}

// The colour goes with the sleep. An id that is not in the workbench is harmless, though the
// change is still announced.
void SleepExplorerState::removeFromWorkbench(const QString &sleepId)
{
    std::erase_if(m_workbench, [&](const SleepWorkbenchData &d) { return d.id == sleepId; });
    m_sleepColors.remove(sleepId);
    emit changed();
}

void SleepExplorerState::clearWorkbench()
{
    m_workbench.clear();
    m_sleepColors.clear();
    emit changed();
}

// A colour already assigned is kept; a new one has the sleep's id as its only input.
void SleepExplorerState::assignColor(const QString &sleepId)
{
    if (!m_sleepColors.contains(sleepId))
        m_sleepColors.insert(sleepId, generateSeededColor(Value(sleepId)));
}

}  // namespace zavoriz

#include "moc_sleep_explorer_state.cpp"

/*
 * Drives a delayed text search and holds the state its view reads. Text enters through
 * performSearch, which restarts a single-shot timer; the timeout starts the query, and a
 * successful answer replaces the hits and the remembered query. Each started query takes a new
 * number from m_request, and an answer whose number is no longer current is ignored, so searches
 * may overlap. State is set before changed() is emitted, so a slot reads finished values. The
 * remaining functions fetch a stored row as a session and build display strings.
 */
#include "training/components/training_session_search_controller.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/training_session_entity.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QTimer>

#include <cmath>
#include <exception>

namespace zavoriz {
namespace {

// A session without a distance (a strength session) names none.
QString displayText(const QString &type, const std::optional<QDateTime> &start,
                    const std::optional<double> &metres)
{
    const QString when = start ? start->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("Unknown time");
    const QString text = type.toUpper() + QStringLiteral(" - ") + when;
    if (!metres)
        return text;
    // arg() works on this literal alone, so a percent sign in the type is not taken as a
    // placeholder. 10240 m gives "(10.2km)".
    return text + QStringLiteral(" (%1km)").arg(QString::number(*metres / 1000.0, 'f', 1));
}

}  // namespace

TrainingSessionSearchController::TrainingSessionSearchController(ZavorizDatabase &database, QObject *parent)
    : QObject(parent), m_database(database), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(debounceMs);
    connect(m_timer, &QTimer::timeout, this, &TrainingSessionSearchController::startSearch);
}

bool TrainingSessionSearchController::hasPendingSearch() const
{
    return m_timer->isActive();
}

void TrainingSessionSearchController::performSearch(const QString &text)
{
    // Stopping first matters for the two early returns: going from an answered "run" to "runn" and
    // back within 300 ms drops the waiting search and leaves the hits of "run" in place.
    m_timer->stop();
    if (text.trimmed().isEmpty()) {
        ++m_request;   // a search still running no longer counts
        m_results.clear();
        m_searching = false;
        m_panelShown = false;
        m_lastQuery.clear();
        emit changed();
        return;
    }
    if (text == m_lastQuery)
        return;
    m_pendingText = text;
    m_timer->start();
}

void TrainingSessionSearchController::startSearch()
{
    const QString text = m_pendingText;
    const quint64 request = ++m_request;
    m_searching = true;
    m_panelShown = true;
    emit changed();
    emit searchStarted(text);
    QFuture<ValueList> found = performGenericSearch(m_database, text);
    // Reduces the outcome to one string, empty for success and otherwise the error text. The
    // callback tests it before it touches found.result(), which would throw for a failed query.
    QFuture<QString> failure =
        ifFailed(recoverFailure(andThen(found, [](const ValueList &) { return QString(); }),
                                [](const std::exception &e) { return QString::fromUtf8(e.what()); }),
                 [] { return QStringLiteral("unknown error"); });
    whenDone(failure, this, [this, found, request, text](const QString &error) {
        // A newer search or a clearing has raised m_request and set the state itself, so an
        // outdated answer must leave m_searching and the hits alone.
        if (request != m_request)
            return;
        m_searching = false;
        if (!error.isEmpty()) {
            m_results.clear();
            m_panelShown = false;
            emit changed();
            emit searchFailed(QStringLiteral("Error searching training sessions: ") + error);
            return;
        }
        std::vector<TrainingSessionSearchResult> hits;
        for (const Value &item : found.result()) {
            if (item["resultType"].toQString() == QLatin1String("training"))
                hits.push_back(TrainingSessionSearchResult::fromMap(item.asMap()));
        }
        m_results = std::move(hits);
        // Recorded after a successful answer; a text whose search failed is not recorded here and
        // can be searched again.
        m_lastQuery = text;
        emit changed();
    });
}

void TrainingSessionSearchController::focusLost()
{
    if (!m_results.empty() || !m_panelShown)
        return;
    m_panelShown = false;
    emit changed();
}

void TrainingSessionSearchController::closeAfterPick()
{
    // m_lastQuery is kept, so passing the text of the last answered search to performSearch again
    // starts no new one.
    m_timer->stop();
    m_results.clear();
    m_panelShown = false;
    m_searching = false;
    emit changed();
}

void TrainingSessionSearchController::clear()
{
    m_timer->stop();
    // Outdates a search still running, whose answer would otherwise fill the hits again.
    ++m_request;
    m_results.clear();
    m_panelShown = false;
    m_searching = false;
    m_lastQuery.clear();
    emit changed();
}

QFuture<std::optional<TrainingSession>> TrainingSessionSearchController::sessionOf(const TrainingSessionSearchResult &hit)
{
    return ifFailed(
        recoverFailure(
            andThen(selectRows(m_database, trainingSessionsTable(), QStringLiteral("WHERE id = ?"),
                               ValueList{Value(hit.id)}),
                    [](const std::vector<TrainingSessionEntity> &rows) -> std::optional<TrainingSession> {
                        if (rows.empty())
                            return std::nullopt;
                        return sessionFromRow(rows.front());
                    }),
            [id = hit.id](const std::exception &e) -> std::optional<TrainingSession> {
                // The id was captured by value because hit is a reference that may be gone by the
                // time the failure arrives.
                getLogger(QStringLiteral("TrainingSessionSearch"))
                    .error(QStringLiteral("Could not read training session %1: %2")
                               .arg(id, QString::fromUtf8(e.what())));
                return std::nullopt;
            }),
        []() -> std::optional<TrainingSession> { return std::nullopt; });
}

QString TrainingSessionSearchController::sessionDisplayText(const TrainingSession &session)
{
    return displayText(session.type, session.startTime, session.totalDistance);
}

QString TrainingSessionSearchController::resultDisplayText(const TrainingSessionSearchResult &hit)
{
    return displayText(hit.type, hit.startTime, hit.distance);
}

QString TrainingSessionSearchController::resultSubtitle(const TrainingSessionSearchResult &hit)
{
    if (!hit.startTime)
        return {};
    // Seconds are rounded to the nearest minute, halves upwards: 2790 s is 46.5 and reads "47min".
    return QStringLiteral("Duration: %1min | %2").arg(qint64(std::llround(double(hit.duration) / 60.0))).arg(hit.integration);
}

TrainingSession TrainingSessionSearchController::sessionFromRow(const TrainingSessionEntity &row)
{
    TrainingSession s;
    s.id = row.id;
    s.type = row.type;
    s.integration = row.integration;
    // A row without a start takes the current time, so reading it twice can give two different
    // starts.
    s.startTime = row.startTime.value_or(QDateTime::currentDateTime());
    s.date = s.startTime;
    const qint64 seconds = row.durationSeconds.value_or(0);
    // A missing end is worked out from start and duration: 07:30:00 and 2760 s give 08:16:00. With
    // no duration either, the end equals the start.
    s.endTime = row.endTime.value_or(s.startTime.addSecs(seconds));
    s.duration = std::chrono::seconds(seconds);
    s.totalDistance = row.totalDistance;
    s.caloriesTotal = row.caloriesTotal;
    s.cadenceAverage = row.cadenceAverage;
    s.speedMax = row.speedMax;
    s.speedAvg = row.speedAvg;
    s.powerAverage = row.powerAverage;
    s.powerMax = row.powerMax;
    s.hrAverage = row.hrAverage;
    s.hrMax = row.hrMax;
    return s;
}

}  // namespace zavoriz

#include "moc_training_session_search_controller.cpp"

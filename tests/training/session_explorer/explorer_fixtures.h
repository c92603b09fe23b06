/*
 * Builds made-up training data for tests and writes it to a ZavorizDatabase. explorerSession()
 * makes one session in memory from a few figures; fillYears() calls it in a loop, stores the batch
 * through saveAll() and then tags every tenth session with rows that refer to the ids it has just
 * used. The helpers that write block until their future finishes, so a test can read straight
 * after the call. No clock or random source is read, so a test can work out the expected values
 * from the arguments.
 */
#pragma once

#include "data/connection.h"
#include "data/database.h"
#include "data/tables/abstract_tag.h"
#include "data/tables/tag.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "training/data/save_training_session.h"
#include "training/model/training_session_model.h"

#include <QDateTime>
#include <QString>

#include <cmath>

namespace zavoriz::testing_explorer {

// A one-lap session of `seconds` one-second samples (hr, speed, power, cadence, altitude,
// distance, a small loop of positions around `lat`) starting at `start`.
inline TrainingSession explorerSession(const QString &id, const QString &type, const QString &integration,
                                       const QDateTime &start, int seconds, double metres, qint64 hr,
                                       double lat = 52.52, int samples = -1)
{
    // By default there is at most one sample a second and no more than 600 in all, so longer
    // sessions are thinned out. A `samples` of 0 leaves a lap with totals but empty series, which
    // keeps large batches small.
    const int count = samples < 0 ? std::min(seconds, 600) : samples;
    Lap lap{.id = id + QStringLiteral("-l1"),
            .subSessionId = id + QStringLiteral("-sub"),
            .sessionId = id,
            .startTime = start,
            .endTime = start.addSecs(seconds),
            .duration = std::chrono::seconds(seconds)};
    // Milliseconds between samples, rounded down: 3600 s over 600 samples gives 6000, 3725 s gives
    // 6208.
    const qint64 step = count > 0 ? qint64(seconds) * 1000 / count : 1000;
    for (int i = 0; i < count; ++i) {
        const qint64 t = start.toMSecsSinceEpoch() + i * step;
        const double angle = 2 * M_PI * i / std::max(count, 1);
        // The samples stay within 10 of hr, so hrMax below (hr + 20) is a set figure and not the
        // peak of this series.
        lap.hrSamples.set(t, hr + qint64(10 * std::sin(angle * 3)));
        lap.speedSamples.set(t, 10.0 + 2 * std::sin(angle * 5));
        lap.powerSamples.set(t, 200.0 + 30 * std::cos(angle * 2));
        lap.cadenceSamples.set(t, 85.0 + (i % 7));
        lap.altitudeSamples.set(t, 100.0 + 15 * std::sin(angle));
        // The series stops one step short of the total: with 30000 m and 600 samples the last
        // value is 29950.
        lap.distanceSamples.set(t, metres * i / std::max(count, 1));
        lap.positionSamples.set(t, GeoPosition{lat + 0.01 * std::sin(angle), 13.40 + 0.015 * std::cos(angle)});
    }
    lap.type = QStringLiteral("active");
    lap.totalDistance = metres;
    lap.hrAverage = hr;
    lap.hrMax = hr + 20;
    lap.caloriesTotal = seconds / 10;
    TrainingSubSession sub{.id = id + QStringLiteral("-sub"),
                           .sessionId = id,
                           .type = type,
                           .startTime = start,
                           .endTime = start.addSecs(seconds),
                           .duration = std::chrono::seconds(seconds)};
    // From here the lap belongs to the sub-session, and soon that to the session, so the session's
    // own totals are set from the arguments again.
    sub.laps.push_back(std::move(lap));
    TrainingSession s{.id = id, .type = type, .integration = integration};
    s.sessions.push_back(std::move(sub));
    s.date = QDateTime(start.date(), QTime(0, 0), Qt::LocalTime);
    s.startTime = start;
    s.endTime = start.addSecs(seconds);
    s.totalDistance = metres;
    s.duration = std::chrono::seconds(seconds);
    s.hrAverage = hr;
    s.hrMax = hr + 20;
    return s;
}

inline QDateTime at(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

inline void addAbstractTag(ZavorizDatabase &db, const QString &id, const QString &code,
                           const std::optional<QString> &name, const QString &color)
{
    insertAbstractTag(db, AbstractTag{id, code, name, QStringLiteral("zavoriz"), color}).waitForFinished();
}

inline void tagSession(ZavorizDatabase &db, const QString &tagId, const QString &abstractId,
                       const QString &sessionId, const QDateTime &when)
{
    Tag tag;
    tag.id = tagId;
    tag.abstractTagId = abstractId;
    tag.startTime = tag.endTime = tag.startDay = tag.endDay = when;
    tag.sessionId = sessionId;
    tag.integration = QStringLiteral("zavoriz");
    insertTag(db, tag).waitForFinished();
}

} // namespace zavoriz::testing_explorer

namespace zavoriz::testing_explorer {

// Stores the sessions in one transaction (tests that need thousands).
inline void saveAll(ZavorizDatabase &db, std::vector<TrainingSession> sessions)
{
    // The vector moves into the lambda, so the work owns its sessions whatever the caller does.
    // The returned 0 only gives transaction<int> a value.
    db.transaction<int>([sessions = std::move(sessions)](Connection &c) {
          for (const TrainingSession &s : sessions)
              saveTrainingSessionRows(c, s, false);
          return 0;
      }).waitForFinished();
}

// `count` sessions spread over the last years, four a week, of four sports and two providers;
// every tenth carries the "Run Club" or "Intervals" tag. Samples per session: `samples`.
inline void fillYears(ZavorizDatabase &db, int count, int samples = 0)
{
    static const char *types[] = {"running", "cycling", "swimming", "strength training"};
    addAbstractTag(db, "club", "run_club", QStringLiteral("Run Club"), "0xFF22AA44");
    addAbstractTag(db, "intervals", "intervals", QStringLiteral("Intervals"), "0xFFE53935");
    std::vector<TrainingSession> sessions;
    const QDateTime last = at(2025, 6, 28, 7, 15);
    for (int i = 0; i < count; ++i) {
        // Steps of 42 hours make four sessions a week (168 / 42). The extra 0 to 2 hours vary the
        // time of day but never change the order: a higher i is always older.
        const QDateTime start = last.addSecs(-qint64(i) * 42 * 3600 - (i % 5) * 1800);
        const int seconds = 1200 + (i * 397) % 6000;
        const QString type = QString::fromLatin1(types[i % 4]);
        // Ids are padded to five digits, so s00009 sorts before s00010. Strength training gets a
        // distance of 0, the other sports 2000 to 31999 m.
        sessions.push_back(explorerSession(QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0')), type,
                                           i % 3 ? QStringLiteral("garmin") : QStringLiteral("polar"), start, seconds,
                                           type == QLatin1String("strength training") ? 0 : 2000.0 + (i * 731) % 30000,
                                           120 + i % 40, 52.5 + (i % 3) * 0.004, samples));
    }
    saveAll(db, std::move(sessions));
    db.transaction<int>([count](Connection &c) {
          // Club tags fall on i = 0, 20, 40, which are running sessions, and interval tags on i =
          // 10, 30, 50, which are swimming ones. Changing the order of `types` or either step
          // changes which sports are tagged.
          for (int i = 0; i < count; i += 10) {
              // Equals the session's start without the half-hour shift, because i % 5 is 0 for
              // every multiple of ten.
              const qint64 when = at(2025, 6, 28, 7, 15).addSecs(-qint64(i) * 42 * 3600).toSecsSinceEpoch();
              c.execute(QStringLiteral("INSERT INTO tags (id, abstract_tag_id, start_time, end_time, start_day, end_day, "
                                       "session_id, comment, integration) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, 'zavoriz')"),
                        {QStringLiteral("tag%1").arg(i), (i / 10) % 2 ? QStringLiteral("intervals") : QStringLiteral("club"),
                         when, when, when, when, QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0'))});
          }
          return 0;
      }).waitForFinished();
}

} // namespace zavoriz::testing_explorer

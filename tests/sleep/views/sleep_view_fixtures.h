#pragma once

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "sleep/sleep_model.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <cmath>

namespace zavoriz::testing {

// "sleep_<view>_light" or "sleep_<view>_dark".
inline QString sleepShotName(const QString &view, bool dark)
{
    return QStringLiteral("sleep_") + view + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
}

// Every character of every label below root is in its font (icon glyphs aside).
inline void expectSleepFontsHold(QWidget &root)
{
    for (QLabel *label : root.findChildren<QLabel *>()) {
        const QFontMetrics metrics(label->font());
        for (const QChar c : label->text())
            if (!c.isSpace() && c.unicode() < 0xE000)
                EXPECT_TRUE(metrics.inFont(c)) << label->text().toStdString();
    }
}

// An Oura night of `hours` hours from 23:00 the evening before `day`: five-minute stages
// running through light, deep, light, REM cycles with a few awake spells, heart rate falling
// from 58 to 48 and rising towards the morning, HRV around 45, as the provider stores them.
inline OuraSleep ouraDemoNight(const QString &id, const QDate &day, int hours = 8)
{
    OuraSleep row;
    row.id = id;
    row.day = day.toString(Qt::ISODate);
    row.type = QStringLiteral("long_sleep");
    row.bedtimeStart = QDateTime(day.addDays(-1), QTime(23, 0));
    row.bedtimeEnd = row.bedtimeStart.addSecs(hours * 3600);
    const int slotCount = hours * 12;
    QString phases;
    // One 90-minute cycle is 18 slotCount: light, deep, light, REM (awake now and then).
    const char cycle[] = "422211112222333332";
    for (int i = 0; i < slotCount; ++i)
        phases += QLatin1Char(i == 0 || i % 37 == 36 ? '4' : cycle[i % 18]);
    row.sleepPhase5Min = phases;
    QStringList hr, hrv;
    for (int i = 0; i < slotCount; ++i) {
        const double t = double(i) / slotCount;
        hr << QString::number(qRound(48 + 10 * std::pow(2 * t - 0.9, 2) + 2 * std::sin(i * 0.7)));
        hrv << QString::number(qRound(45 + 9 * std::sin(i * 0.31) - 6 * t));
    }
    row.heartRate = hr.join(QLatin1Char(','));
    row.heartRateStart = row.bedtimeStart;
    row.heartRateInterval = 300;
    row.hrv = hrv.join(QLatin1Char(','));
    row.hrvStart = row.bedtimeStart;
    row.hrvInterval = 300;
    row.totalSleepDuration = 25500;
    row.deepSleepDuration = 5400;
    row.remSleepDuration = 6300;
    row.lightSleepDuration = 13800;
    row.awakeTime = 1200;
    row.averageHeartRate = 51.5;
    row.averageHrv = 45;
    row.averageBreath = 14.5;
    row.sleepScore = 82;
    row.readinessScore = 77;
    return row;
}

}  // namespace zavoriz::testing

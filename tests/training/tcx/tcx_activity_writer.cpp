/*
 * Builds the TCX text of a run from a start time and two lengths alone, with one loop over the
 * laps and an inner one over each lap's seconds, so equal arguments give equal bytes.
 */
#include "training/tcx/tcx_activity_writer.h"

#include <QDateTime>
#include <QString>

#include <algorithm>

namespace tcxwrite {

QByteArray heartRateRun(int64_t startMs, int seconds, int lapSeconds)
{
    const auto at = [startMs](int second) {
        // The product is taken in qint64 because 2147484 seconds times 1000 no longer fits an int.
        // Qt::ISODate writes whole seconds, so milliseconds in startMs do not show.
        return QDateTime::fromMSecsSinceEpoch(startMs + qint64(second) * 1000, Qt::UTC).toString(Qt::ISODate);
    };
    QString laps;
    // lapSeconds must be positive, or lapStart would not advance. With 130 seconds and laps of 60,
    // the laps last 60, 60 and 10 seconds.
    for (int lapStart = 0; lapStart < seconds; lapStart += lapSeconds) {
        const int lapEnd = std::min(seconds, lapStart + lapSeconds);
        QString points;
        for (int second = lapStart; second < lapEnd; ++second)
            points +=
                QStringLiteral("<Trackpoint><Time>%1</Time><HeartRateBpm><Value>%2</Value></HeartRateBpm>"
                               "</Trackpoint>\n")
                    .arg(at(second))
                    .arg(130 + second % 20);
        laps += QStringLiteral(
                    "<Lap StartTime=\"%1\"><TotalTimeSeconds>%2</TotalTimeSeconds><Calories>20</Calories>"
                    "<TriggerMethod>Manual</TriggerMethod><Track>\n%3</Track></Lap>\n")
                    .arg(at(lapStart))
                    .arg(lapEnd - lapStart)
                    .arg(points);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<TrainingCenterDatabase "
                          "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n"
                          "<Activities><Activity Sport=\"Running\"><Id>%1</Id>\n%2</Activity></Activities>"
                          "</TrainingCenterDatabase>\n")
        .arg(at(0), laps)
        .toUtf8();
}

} // namespace tcxwrite

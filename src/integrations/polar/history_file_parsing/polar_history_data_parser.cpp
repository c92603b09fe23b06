/*
 * Turns loose pieces of the export into plain values: duration texts into microseconds, paths into
 * session ids, mixed values into numbers, and file names into file kinds. The functions keep no
 * state between calls and do not depend on an order. Input that is missing or of another type
 * mostly becomes zero, while a duration too large for its limits throws, so that the caller can
 * fail the file it came from.
 */
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace zavoriz {

namespace {

// The patterns below pass on digits only, so the conversion can fail just by overflow.
qint64 polarDigits(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        throw std::out_of_range("a duration part too long for a 64-bit number");
    return value;
}

} // namespace

// A missing or non-text value counts as no time at all, not as an error.
std::chrono::microseconds PolarHistoryDataParser::parseDuration(const Value &text)
{
    if (!text.isString())
        return std::chrono::microseconds(0);
    return parseDuration(text.toQString());
}

// Each part is searched for on its own, and one that is not there counts as zero. "PT1H30M15.5S"
// gives 3,600,000,000 + 1,800,000,000 + 15,500,000 = 5,415,500,000 microseconds.
std::chrono::microseconds PolarHistoryDataParser::parseDuration(const QString &input)
{
    if (input.isEmpty())
        return std::chrono::microseconds(0);
    QString text = input;
    // The sign is taken off here and put back on the total, so it covers all parts: "-PT1M30S" is
    // minus 90 seconds.
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype designator = text.indexOf(QLatin1String("PT"));
    if (designator >= 0)
        text.remove(designator, 2);
    static const QRegularExpression hoursPattern(QStringLiteral("([0-9]+)H"));
    static const QRegularExpression minutesPattern(QStringLiteral("([0-9]+)M"));
    static const QRegularExpression secondsPattern(QStringLiteral("([0-9]+\\.?[0-9]*)S"));
    qint64 hours = 0;
    qint64 minutes = 0;
    double seconds = 0;
    if (const QRegularExpressionMatch m = hoursPattern.match(text); m.hasMatch())
        hours = polarDigits(m.captured(1));
    if (const QRegularExpressionMatch m = minutesPattern.match(text); m.hasMatch())
        minutes = polarDigits(m.captured(1));
    if (const QRegularExpressionMatch m = secondsPattern.match(text); m.hasMatch()) {
        bool ok = false;
        seconds = m.captured(1).toDouble(&ok);
        // The bound keeps the seconds within 64 bits once scaled: 9.0e12 seconds are 9.0e18
        // microseconds, just under the limit of about 9.22e18.
        if (!ok || !std::isfinite(seconds) || seconds > 9.0e12)
            throw std::out_of_range("a duration part too long for a 64-bit number");
    }
    if (hours > qint64(2'000'000'000) || minutes > qint64(100'000'000'000))
        throw std::out_of_range("a duration too long");
    // Seconds are rounded to whole milliseconds before they are scaled up: 1.2346 seconds become
    // 1235 ms, and so 1,235,000 microseconds.
    const qint64 micros = qint64(std::llround(seconds * 1000.0)) * 1000 + minutes * 60'000'000 + hours * 3'600'000'000;
    return std::chrono::microseconds(negative ? -micros : micros);
}

// Prefers a UUID at the end of the file name and otherwise takes the name up to its first dot:
// "a/session-1.x.json" gives "session-1".
QString PolarHistoryDataParser::extractIdFromFilePath(const QString &path)
{
    QString trimmed = path;
    // Without this a path ending in a separator would have an empty last part. The size check
    // keeps a lone "/" from being emptied.
    while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('\\'))))
        trimmed.chop(1);
    const qsizetype separator = std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
    const QString base = trimmed.mid(separator + 1);
    // The UUID has to be in lower case and stand right before ".json", so digits earlier in the
    // name do not become part of the id.
    static const QRegularExpression uuidPattern(
        QStringLiteral("([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\\.json$"));
    if (const QRegularExpressionMatch m = uuidPattern.match(base); m.hasMatch())
        return m.captured(1);
    const qsizetype dot = base.indexOf(QLatin1Char('.'));
    return dot < 0 ? base : base.left(dot);
}

// Accepts numbers written as text too: " 72.5 " gives 72.5. Anything else gives 0.0, so a caller
// cannot tell a missing value from a real zero.
double PolarHistoryDataParser::parseNumeric(const Value &value)
{
    if (value.isNumber())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        // Decimal and exponent forms only: "nan", "inf" and overflowing texts spell no number.
        const double parsed = value.toQString().trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    return 0.0;
}

// The import reports these names for its files, and polarHistoryFileTypeFromName() reads them
// back. Without a default label a compiler can warn when a new kind has no name here.
QString memberName(PolarHistoryFileType type)
{
    switch (type) {
    case PolarHistoryFileType::Activity:
        return QStringLiteral("activity");
    case PolarHistoryFileType::TrainingSession:
        return QStringLiteral("trainingSession");
    case PolarHistoryFileType::Hr247:
        return QStringLiteral("hr247");
    case PolarHistoryFileType::SleepResult:
        return QStringLiteral("sleepResult");
    case PolarHistoryFileType::SleepScore:
        return QStringLiteral("sleepScore");
    case PolarHistoryFileType::PpiSamples:
        return QStringLiteral("ppiSamples");
    case PolarHistoryFileType::NightlyRecovery:
        return QStringLiteral("nightlyRecovery");
    case PolarHistoryFileType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Compares with memberName(), so each name is spelled in one place, but a new kind has to be added
// to this list. "unknown" gives the Unknown kind, while a name that fits nothing gives none.
std::optional<PolarHistoryFileType> polarHistoryFileTypeFromName(const QString &name)
{
    for (PolarHistoryFileType type :
         {PolarHistoryFileType::Activity, PolarHistoryFileType::TrainingSession, PolarHistoryFileType::Hr247,
          PolarHistoryFileType::SleepResult, PolarHistoryFileType::SleepScore, PolarHistoryFileType::PpiSamples,
          PolarHistoryFileType::NightlyRecovery, PolarHistoryFileType::Unknown}) {
        if (memberName(type) == name)
            return type;
    }
    return std::nullopt;
}

// The texts may stand anywhere in the name, in exactly this case, and the first check that fits
// wins: "activity-2024-03-05.json" is an activity file.
PolarHistoryFileType getPolarFileType(const QString &name)
{
    if (name.contains(QLatin1String("activity-")))
        return PolarHistoryFileType::Activity;
    if (name.contains(QLatin1String("training-session-")))
        return PolarHistoryFileType::TrainingSession;
    if (name.contains(QLatin1String("247ohr_")))
        return PolarHistoryFileType::Hr247;
    if (name.contains(QLatin1String("sleep_result")))
        return PolarHistoryFileType::SleepResult;
    if (name.contains(QLatin1String("sleep_scores")))
        return PolarHistoryFileType::SleepScore;
    if (name.contains(QLatin1String("ppi_samples")) || name.contains(QLatin1String("ppi-samples")))
        return PolarHistoryFileType::PpiSamples;
    if (name.contains(QLatin1String("nightly_recovery")) || name.contains(QLatin1String("nightly-recovery")))
        return PolarHistoryFileType::NightlyRecovery;
    return PolarHistoryFileType::Unknown;
}

} // namespace zavoriz

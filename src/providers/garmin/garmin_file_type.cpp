/*
 * Sorts Garmin data files into kinds by their names and builds the backend address of one file.
 * The pattern table drives the sorting: a listed name becomes an entry whose kind is fixed at that
 * moment, and filtering later compares only the stored kind. Building an address is a separate
 * path that ignores the kind and starts with the name check, so a refused name gives an empty
 * string instead of an address.
 */
#include "providers/garmin/garmin_file_type.h"

#include <QUrl>

namespace zavoriz {

namespace {

struct NamePattern {
    const char *text;
    GarminFileType type;
};

// The order decides when a name holds several patterns: "activity-summary-file.fit" gives
// ActivityFit, because "-file.fit" stands before "activity-summary".
constexpr NamePattern namePatterns[] = {
    {"activity-details", GarminFileType::ActivityDetails},
    {"-file.fit", GarminFileType::ActivityFit},
    {"activity-summary", GarminFileType::ActivitySummary},
    {"sleep", GarminFileType::Sleep},
    {"stress", GarminFileType::Stress},
    {"epochs", GarminFileType::Epochs},
    {"dailies", GarminFileType::Dailies},
    {"hrv", GarminFileType::Hrv},
};

}  // namespace

QString memberName(GarminFileType type)
{
    switch (type) {
    case GarminFileType::ActivityDetails:
        return QStringLiteral("activityDetails");
    case GarminFileType::ActivityFit:
        return QStringLiteral("activityFit");
    case GarminFileType::ActivitySummary:
        return QStringLiteral("activitySummary");
    case GarminFileType::Sleep:
        return QStringLiteral("sleep");
    case GarminFileType::Stress:
        return QStringLiteral("stress");
    case GarminFileType::Epochs:
        return QStringLiteral("epochs");
    case GarminFileType::Dailies:
        return QStringLiteral("dailies");
    case GarminFileType::Hrv:
        return QStringLiteral("hrv");
    case GarminFileType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString toString(GarminFileType type)
{
    return QStringLiteral("GarminFileType.") + memberName(type);
}

GarminFileType garminFileTypeFromName(const QString &filename)
{
    for (const NamePattern &pattern : namePatterns) {
        // The match is case-sensitive and may lie anywhere in the name, so "Sleep.json" stays
        // Unknown.
        if (filename.contains(QLatin1String(pattern.text)))
            return pattern.type;
    }
    return GarminFileType::Unknown;
}

GarminZavorizFileInfo GarminZavorizFileInfo::fromName(const QString &filename)
{
    // The name tells nothing of the modification time, so lastModified starts empty.
    return {filename, garminFileTypeFromName(filename), std::nullopt};
}

QList<GarminZavorizFileInfo> filesOfType(const QList<GarminZavorizFileInfo> &files, GarminFileType type)
{
    QList<GarminZavorizFileInfo> matching;
    for (const GarminZavorizFileInfo &file : files) {
        if (file.type == type)
            matching.append(file);
    }
    return matching;
}

bool isSafeGarminFileName(const QString &filename)
{
    // ".." is refused anywhere, not only as a whole name, so "a..b.fit" fails too.
    return !filename.isEmpty() && !filename.contains(QLatin1Char('/')) && !filename.contains(QLatin1Char('\\')) &&
           !filename.contains(QLatin1String("..")) && !filename.contains(QChar(0));
}

QString garminDataFileUrl(const QString &apiBaseUrl, const QString &filename)
{
    if (!isSafeGarminFileName(filename))
        return {};
    // The encoded name is pure ASCII, so fromLatin1 loses nothing. A "%" is encoded as well, so
    // the name must arrive unencoded: "a%20b" would become "a%2520b".
    return apiBaseUrl + QStringLiteral("/api/garmin/data/") + QString::fromLatin1(QUrl::toPercentEncoding(filename));
}

}  // namespace zavoriz

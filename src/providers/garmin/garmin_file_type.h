#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavoriz {

// The kind of a Garmin data file the makers' backend holds for the account, told by its name.
enum class GarminFileType { ActivityDetails, ActivityFit, ActivitySummary, Sleep, Stress, Epochs, Dailies, Hrv, Unknown };

QString memberName(GarminFileType type);   // "activityFit"
QString toString(GarminFileType type);     // "GarminFileType.activityFit"

// The first match of "activity-details", "-file.fit", "activity-summary", "sleep", "stress",
// "epochs", "dailies", "hrv" in the name; Unknown otherwise.
GarminFileType garminFileTypeFromName(const QString &filename);

// One Garmin data file on the backend. A value.
struct GarminZavorizFileInfo {
    QString filename;
    GarminFileType type = GarminFileType::Unknown;
    std::optional<QDateTime> lastModified;

    // The entry of a listed name, its kind from the name.
    static GarminZavorizFileInfo fromName(const QString &filename);

    bool operator==(const GarminZavorizFileInfo &) const = default;
};

// The files of one kind, in list order.
QList<GarminZavorizFileInfo> filesOfType(const QList<GarminZavorizFileInfo> &files, GarminFileType type);

// Whether a backend file name may travel as one path segment: not empty, no "/", "\", ".." or
// NUL. Other names are never sent.
bool isSafeGarminFileName(const QString &filename);

// The backend address of one Garmin data file: <apiBaseUrl>/api/garmin/data/<name>, the name
// percent-encoded as one path segment. Empty for a name isSafeGarminFileName refuses.
QString garminDataFileUrl(const QString &apiBaseUrl, const QString &filename);

}  // namespace zavoriz

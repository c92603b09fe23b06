#pragma once

#include <QLoggingCategory>

// Log categories of the settings and account code; the app's logger receives Qt's messages.
Q_DECLARE_LOGGING_CATEGORY(zavorizSettingsLog)
Q_DECLARE_LOGGING_CATEGORY(zavorizAthleteLog)

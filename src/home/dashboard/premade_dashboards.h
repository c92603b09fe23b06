#pragma once

#include "home/dashboard/dashboard_repository.h"

#include <QString>

namespace zavoriz {

// The three ready-made dashboards, "Running Dashboard" (7 widgets), "Cycling Dashboard" (9) and
// "Sleep Dashboard" (4), built anew at every call with new ids. Training variables read
// "<training>.training.<metric>", sleep variables "<recovery>.sleep.<metric>"; the training
// integration also decides R1's load variable ("polar": cardio_load, else exercise_load) and
// whether the cycling distance graph has its "Load" variable ("garmin" only). Pure; any thread.
DashboardList getPremadeDashboards(const QString &trainingIntegration, const QString &recoveryIntegration);

// The integrations the dialogs offer for both choices, in order; the first choices are "polar"
// and "oura".
const QStringList &premadeDashboardIntegrations();

} // namespace zavoriz

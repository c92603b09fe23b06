#pragma once

// A view's picture in both themes: <name>_light.png and <name>_dark.png, the theme switched as
// the app switches it (its controls restyled), then put back. For view tests that link the kit.

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

namespace zavoriz::testing {

inline void saveScreenshotInBothThemes(QWidget &view, const QString &name)
{
    const bool before = currentTheme().dark;
    for (bool dark : {before, !before}) {
        applyApplicationTheme(dark);
        refreshKitControls(view.window());
        QCoreApplication::processEvents();
        saveScreenshot(view, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
    }
    applyApplicationTheme(before);
    refreshKitControls(view.window());
    QCoreApplication::processEvents();
}

}  // namespace zavoriz::testing

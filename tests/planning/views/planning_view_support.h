#pragma once

#include "common_components/theme/views/application_theme.h"
#include "support/test_support.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>

namespace zavoriz::testing {

// Builds the view in the light and the dark theme, shows it offscreen at the given size and
// saves planning_<name>_<light|dark>.png. The theme returns to dark afterwards.
inline void savePlanningScreenshots(const QString &name, const std::function<QWidget *()> &build, QSize size)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        QWidget *view = build();
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->setAutoFillBackground(true);
        view->resize(size);
        view->show();
        // Layouts settle in rounds (a deferred rebuild, then the scroll areas' own requests).
        for (int round = 0; round < 4; ++round)
            QApplication::processEvents();
        saveScreenshot(*view, QStringLiteral("planning_%1_%2").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        delete view;
    }
    applyApplicationTheme(true);
}

}  // namespace zavoriz::testing

#pragma once

#include "common_components/theme/views/application_theme.h"
#include "support/test_support.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

namespace zavoriz::testing {

// A window for a view under test, sized like a desktop window.
struct ViewHost {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *layout = nullptr;

    explicit ViewHost(int width = 900, int height = 600)
    {
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->setAutoFillBackground(true);
        window->resize(width, height);
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        window->show();
    }
};

// Both themes, one picture each: <name>_light.png and <name>_dark.png. Running animations are
// set to their end first.
inline void screenshotBothThemes(QWidget &window, const QString &name)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        refreshKitControls(&window);
        for (QWidget *child : window.findChildren<QWidget *>())
            refreshKitControls(child);
        for (QVariantAnimation *a : window.findChildren<QVariantAnimation *>())
            if (a->loopCount() == 1 && a->state() == QAbstractAnimation::Running)
                a->setCurrentTime(a->duration());
        QApplication::processEvents();
        window.update();
        saveScreenshot(window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
    }
}

} // namespace zavoriz::testing

#pragma once

#include "common_components/theme/views/application_theme.h"
#include "support/test_support.h"

#include <QApplication>
#include <QWidget>

namespace zavoriz::testing {

// Lays the view out at a width, in the given theme, and writes its screenshot
// build/screenshots/chat_<name>_<light|dark>.png.
inline void chatScreenshot(QWidget &view, const QString &name, bool dark, int width = 760)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(width, 100);
    view.show();
    QApplication::processEvents();
    view.resize(width, std::max(view.sizeHint().height(), view.minimumSizeHint().height()));
    QApplication::processEvents();
    saveScreenshot(view, QStringLiteral("chat_%1_%2").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

}  // namespace zavoriz::testing

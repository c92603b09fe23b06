#pragma once

#include <QString>

class QWidget;

namespace zavoriz::testing {

// Writes the widget's picture to <build>/screenshots/<name>.png and returns the path
// (empty when it could not be written).
QString saveScreenshot(QWidget &widget, const QString &name);

// The folder with the files in tests/fixtures.
QString fixturePath(const QString &relative);

}  // namespace zavoriz::testing

#pragma once

#include <QWidget>

namespace zavoriz {

// The kit's "still loading" view: an indeterminate bar at most `width` wide, centred in the
// returned widget. UI thread.
QWidget *centredProgressIndicator(QWidget *parent = nullptr, int width = 160);

}  // namespace zavoriz

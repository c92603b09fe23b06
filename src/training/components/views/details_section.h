#pragma once

#include <QString>

class QWidget;

namespace zavoriz {

// The pieces every block of a session's page is made of. UI thread.

// An upper-case section heading ("LAPS", "TAGS") in the theme's small label style.
QWidget *detailsSectionHeading(const QString &text, QWidget *parent = nullptr);
// A thin separator line in the theme's outline colour.
QWidget *detailsSeparator(QWidget *parent = nullptr);

} // namespace zavoriz

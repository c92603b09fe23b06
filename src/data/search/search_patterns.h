#pragma once

#include <QStringList>

namespace zavoriz {

// The LIKE patterns of one search text, used as typed: "%<text>%", followed by the eight forms
// in which a typed day.month.year is stored as text (5.1.2024 and 5-1-2024 alike). A day.month
// without year gives only the date forms of the eleven years around `currentYear`.
//
//     generateSearchPatterns("5.1.2024") == {"%5.1.2024%", "%2024-1-5%", ..., "%05/01/2024%"}
//
// The patterns are bound as parameters of LIKE conditions, never written into SQL.
QStringList generateSearchPatterns(const QString &query, int currentYear);
QStringList generateSearchPatterns(const QString &query);   // this year, local time

} // namespace zavoriz

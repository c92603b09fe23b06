#pragma once

#include "home/dashboard/dashboard_repository.h"

#include <QByteArray>
#include <QString>

namespace zavoriz {

// Imports come from outside: at most this many bytes and this deep a nesting are read.
inline constexpr qsizetype maxImportBytes = 10 * 1024 * 1024;
inline constexpr int maxImportDepth = 64;

// What a JSON import read: the result, or the reason it was refused (then nothing is read).
template <typename T>
struct ImportResult {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads dashboard exchange JSON: an object of name -> array of widget objects, in document order.
// A byte-order mark and white space around the text are dropped, and every string value at any
// depth is trimmed the same way (member names are not). Members whose value is not an array are
// passed over; an element that is not an object refuses the whole text. Errors: "Please enter
// JSON data" (nothing but blanks), the JSON reader's error, "Invalid dashboard format" (not an
// object), and a text over 10 MB or nested deeper than 64. Widgets are read with
// ZavorizWidget::fromMap, which never fails. Any thread.
ImportResult<DashboardList> parseDashboardJson(const QByteArray &text);

// Reads widget JSON, one widget object, with the same trimming and limits; "Invalid widget
// format" when the text is not an object.
ImportResult<ZavorizWidget> parseWidgetJson(const QByteArray &text);

}  // namespace zavoriz

#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace zavoriz {

// Small rules of the UI kit's controls that do not need a window, so tests check them directly.

// The icon button's icon side and box side for a requested icon size.
struct IconButtonMetrics {
    int iconSize = 16;
    int boxSize = 26;
    int padding = 4;
};
IconButtonMetrics iconButtonMetrics(int requestedSize, bool mobile, bool borderless);

// Initials of the account avatar: the first letters of the first two words of the display
// name (its first letter for one word), else the first letter of the e-mail; upper case.
QString accountInitials(const QString &displayName, const QString &email);

// The number entry dialog's "Done": the whole number typed (white space ignored) when it lies
// in [minimum, maximum], else nullopt (the dialog stays open).
std::optional<int> parseNumberEntry(const QString &text, int minimum, int maximum);

// The number field's input filter: the leading non-negative decimal number of the text
// (digits, at most one ".", digits): "12a" -> "12", "1.2.3" -> "1.2", "a12" -> "".
QString leadingDecimalNumber(QStringView text);

// The date field's input filter: digits, "/", "-", "." and white space, at most 20 characters.
// Returns nullopt when the text breaks it (the edit is refused).
bool isAcceptedDateInput(QStringView text);

// Digits only (the "Max items" field).
bool isDigitsOnly(QStringView text);

}  // namespace zavoriz

namespace zavoriz {

// The entrance of the i-th top-level row of the mobile context menu at time t in [0, 1] of its
// 400 ms: 0 before 0.05 i, then an ease-out-back rise (overshooting 1) until 0.05 i + 0.3.
double menuEntranceValue(int index, double t);

}  // namespace zavoriz

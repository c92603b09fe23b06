#pragma once

#include <QDate>
#include <QFuture>
#include <QString>
#include <QTime>

#include <optional>
#include <utility>

class QWidget;

namespace zavoriz {

// Date, time and date-range pickers as kit dialogs (bottom-sheet sized on a mobile-size
// window). Each completes with the choice, or nothing when cancelled or dismissed. UI thread.
class ZavorizDatePickers final {
public:
    static QFuture<std::optional<QDate>> showDatePicker(QWidget *context, const QDate &initial, const QDate &first,
                                                        const QDate &last, const QString &title = QStringLiteral("Select date"));
    static QFuture<std::optional<QTime>> showTimePicker(QWidget *context, const QTime &initial,
                                                        const QString &title = QStringLiteral("Select time"));
    // The first click picks the start, the second the end (swapped when earlier).
    static QFuture<std::optional<std::pair<QDate, QDate>>> showDateRangePicker(
        QWidget *context, const QDate &start, const QDate &end, const QDate &first, const QDate &last,
        const QString &title = QStringLiteral("Select range"));
};

}  // namespace zavoriz

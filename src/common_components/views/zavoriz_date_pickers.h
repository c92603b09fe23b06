#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QDate>
#include <QFuture>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QCalendarWidget;
class QTimeEdit;

namespace zavoriz {

// Date, time and date-range pickers as kit dialogs (bottom-sheet sized on a mobile-size
// window). Each completes with the choice, or nothing when cancelled or dismissed. UI thread.
class ZavorizDatePickers final {
public:
    // Which days between first and last can be chosen; none: all of them.
    using SelectableDay = std::function<bool(const QDate &)>;

    // The other days are dimmed; a click on one leaves the selection where it was.
    static QFuture<std::optional<QDate>> showDatePicker(QWidget *context, const QDate &initial,
                                                        const QDate &first, const QDate &last,
                                                        const QString &title = QStringLiteral("Select date"),
                                                        SelectableDay selectable = {});
    static QFuture<std::optional<QTime>> showTimePicker(QWidget *context, const QTime &initial,
                                                        const QString &title = QStringLiteral("Select time"));
    // The kit's time field, as the time picker shows it: outlined, in the theme's text colour,
    // restyled on every theme switch. `displayFormat` as QTimeEdit takes it ("HH:mm", "hh:mm:ss").
    static QTimeEdit *timeField(const QTime &initial, const QString &displayFormat,
                                QWidget *parent = nullptr);
    // The first click picks the start, the second the end (swapped when earlier).
    static QFuture<std::optional<std::pair<QDate, QDate>>> showDateRangePicker(
        QWidget *context, const QDate &start, const QDate &end, const QDate &first, const QDate &last,
        const QString &title = QStringLiteral("Select range"));
};

// A month calendar for choosing a range: the first click picks the start, the second the end
// (swapped when earlier), and then rangeSelected reports both; the chosen days are tinted. The
// caption has the month and year selectors. The days before `first` and after `last` are dimmed
// and take no click. UI thread.
class ZavorizRangeCalendar final : public QWidget, public KitControl {
    Q_OBJECT
public:
    ZavorizRangeCalendar(const QDate &start, const QDate &end, const QDate &first = {}, const QDate &last = {},
                         QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return m_calendar; }
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    bool isPickingEnd() const { return m_pickingEnd; }

    // A click on a day.
    void pick(const QDate &date);
    // Shows the range (no report) at the month of its end.
    void setRange(const QDate &start, const QDate &end);
    void refreshKitStyle() override;

signals:
    void rangeSelected(const QDate &start, const QDate &end);

private:
    void paintRange();

    QCalendarWidget *m_calendar = nullptr;
    QDate m_start;
    QDate m_end;
    QDate m_first; // the allowed dates; an invalid bound: none on that side
    QDate m_last;
    bool m_pickingEnd = false;
};

}  // namespace zavoriz

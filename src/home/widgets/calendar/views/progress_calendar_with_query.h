#pragma once

#include "core/calendar_configuration.h"
#include "utils/time_utils.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;

namespace zavoriz {

class ProgressCalendar;
class ProgressCalendarWithQueryController;
class ZavorizSegmentedToggle;

// The progress-calendar widget of the dashboard: the controller's loading state, its error, or
// the calendar of its day entries. Full screen it offers the year toggle: "Month" and "Year"
// switch the layout and the period shown here without changing the widget's record; closing
// it hands the controller back the period it showed before. UI thread; the controller
// outlives it.
class ProgressCalendarWithQuery final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCalendarWithQuery(ProgressCalendarWithQueryController &controller,
                                       bool isFullScreen = false, QWidget *parent = nullptr);
    ~ProgressCalendarWithQuery() override;

    // 0 loading, 1 error, 2 calendar.
    int shownPage() const;
    ProgressCalendar *calendar() const { return m_calendar; }
    QString shownError() const;
    // The year toggle; nullptr outside full screen.
    ZavorizSegmentedToggle *yearToggle() const { return m_toggle; }
    // The layout shown: the toggle's choice, else the configuration's.
    CalendarType shownCalendarType() const;

    void showCalendarType(CalendarType type);

private:
    void render();

    QPointer<ProgressCalendarWithQueryController> m_controller;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_error = nullptr;
    ProgressCalendar *m_calendar = nullptr;
    ZavorizSegmentedToggle *m_toggle = nullptr;
    std::optional<CalendarType> m_shownType;
    // The controller's period before the toggle first changed it, handed back at the end.
    std::optional<DateTimeRange> m_periodBefore;
    // The month left for the year layout, shown again when the toggle comes back to "Month".
    std::optional<QDate> m_monthLeft;
};

} // namespace zavoriz

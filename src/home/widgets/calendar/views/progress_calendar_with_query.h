#pragma once

#include <QWidget>

class QLabel;
class QStackedLayout;

namespace zavoriz {

class ProgressCalendar;
class ProgressCalendarWithQueryController;

// The progress-calendar widget of the dashboard: the controller's loading state, its error, or
// the calendar of its day entries. UI thread; the controller outlives it.
class ProgressCalendarWithQuery final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCalendarWithQuery(ProgressCalendarWithQueryController &controller,
                                       QWidget *parent = nullptr);

    // 0 loading, 1 error, 2 calendar.
    int shownPage() const;
    ProgressCalendar *calendar() const { return m_calendar; }
    QString shownError() const;

private:
    void render();

    ProgressCalendarWithQueryController &m_controller;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_error = nullptr;
    ProgressCalendar *m_calendar = nullptr;
};

} // namespace zavoriz

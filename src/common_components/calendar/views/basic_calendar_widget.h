#pragma once

#include <QDate>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QProgressBar;
class QStackedLayout;

namespace zavoriz {

class BasicCalendarDay;
class BasicCalendarQueryController;

// The basic calendar of the dashboard: a title row with the month and two arrows above a grid
// of six weeks, each day of the month a day cell. It draws the controller's state and hands
// month changes to it. UI thread; the controller outlives it.
class BasicCalendarWidget final : public QWidget {
    Q_OBJECT
public:
    explicit BasicCalendarWidget(BasicCalendarQueryController &controller, QWidget *parent = nullptr);

    QString title() const;
    QStringList weekLabels() const;
    QStringList weekdayHeaders() const;
    const std::vector<BasicCalendarDay *> &dayCells() const { return m_days; }
    bool showsLoading() const;
    void navigateMonth(bool forward);

private:
    void render();

    BasicCalendarQueryController &m_controller;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    std::vector<BasicCalendarDay *> m_days;
    std::vector<QLabel *> m_weekLabels;
    std::vector<QLabel *> m_headers;
};

}  // namespace zavoriz

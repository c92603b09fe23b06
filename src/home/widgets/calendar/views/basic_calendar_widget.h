#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QDate>
#include <QPixmap>
#include <QWidget>

#include <vector>

class QAbstractAnimation;
class QGridLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedLayout;
class QVariantAnimation;

namespace zavoriz {

class BasicCalendarDay;
class BasicCalendarQueryController;

// The basic calendar of the dashboard: a title row with the month and two arrows above a grid
// of six weeks, each day of the month a day cell. It draws the controller's state and hands
// month changes to it. UI thread; the controller outlives it.
class BasicCalendarWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit BasicCalendarWidget(BasicCalendarQueryController &controller, QWidget *parent = nullptr);

    QString title() const;
    QStringList weekLabels() const;
    QStringList weekdayHeaders() const;
    const std::vector<BasicCalendarDay *> &dayCells() const { return m_days; }
    // The weeks' scroll area: it scrolls only where six readable weeks do not fit.
    QScrollArea *weeksArea() const { return m_scroll; }
    bool showsLoading() const;
    // The 300 ms slide of a new month's grid; stopped when no month is coming in.
    QAbstractAnimation *monthSlide() const;
    // A month change while the last one still slides finishes that slide at once.
    void navigateMonth(bool forward);
    // A theme switch draws the month anew in its colours.
    void refreshKitStyle() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeaderRow();
    void render();
    void startSlide(const QPixmap &previous, bool forward);
    void applySlide(double progress);
    void finishSlide();

    BasicCalendarQueryController &m_controller;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_title = nullptr;
    QScrollArea *m_scroll = nullptr; // holds the grid; scrolls where six weeks do not fit
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    std::vector<BasicCalendarDay *> m_days;
    std::vector<QLabel *> m_weekLabels;
    std::vector<QLabel *> m_headers;
    QString m_shownMonth;         // "<year>-<month>" of the grid on screen; only a new one slides
    QWidget *m_leaving = nullptr; // draws the month that slides out, over the grid
    QVariantAnimation *m_slide = nullptr;
    bool m_slideForward = true;
    bool m_builtDark = false; // the theme the month was drawn in
};

} // namespace zavoriz

#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace zavoriz {

class CalendarState;
class KitButton;
class MonthCalendarView;
class PlanningPageHoverState;
class PlanningState;
class WeekCalendarView;

// The calendar half of the planning page: the Month/Week switch, the previous and next arrows
// and the period's title (a click goes to today), over the view of the current mode. A mode
// switch fades the old view out and the new one in over 140 ms each. All navigation state is
// the calendar state's. UI thread.
class MultiLevelCalendarWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    MultiLevelCalendarWidget(PlanningState &planning, CalendarState &calendar,
                             PlanningPageHoverState *hover = nullptr, QWidget *parent = nullptr);

    MonthCalendarView *monthView() const { return m_month; }
    WeekCalendarView *weekView() const { return m_week; }
    QString titleText() const;
    // The title that is fading out after a change of the title, or empty once the new one stands.
    QString fadingTitleText() const;
    // The current view stands fully faded in, no switch under way.
    bool isViewShown() const;
    KitButton *monthButton() const { return m_monthButton; }
    KitButton *weekButton() const { return m_weekButton; }
    // Runs the fade and the switch (nothing when the mode is already shown).
    void switchView(int mode);
    // The view switch and the title in the theme's colours (after a theme switch).
    void refreshKitStyle() override { render(); }

signals:
    // A view of the current mode was made (the page connects its requests).
    void viewCreated(QWidget *view);
    // The current view has faded in completely.
    void viewShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitTitle();
    void crossFadeTitle(const QString &oldText);
    void render();
    void showCurrentView();

    PlanningState &m_planning;
    CalendarState &m_calendar;
    PlanningPageHoverState *m_hover;
    KitButton *m_monthButton = nullptr;
    KitButton *m_weekButton = nullptr;
    QLabel *m_title = nullptr;
    QGraphicsOpacityEffect *m_titleFade = nullptr;
    QPropertyAnimation *m_titleFadeIn = nullptr;
    QLabel *m_oldTitle = nullptr; // the previous title while it fades out over the new one
    QWidget *m_body = nullptr;
    MonthCalendarView *m_month = nullptr;
    WeekCalendarView *m_week = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPropertyAnimation *m_fadeAnimation = nullptr;
    bool m_switching = false;
};

} // namespace zavoriz

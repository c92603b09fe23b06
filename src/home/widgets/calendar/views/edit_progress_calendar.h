#pragma once

#include "core/zavoriz_widget.h"

#include <QWidget>

#include <functional>

namespace zavoriz {

class ProgressCalendarWithQueryController;
class QuerableMetricsDropdown2;
class ZavorizDropdownButton;
class ZavorizTextFieldWithSave;

// The editor of one progress-calendar widget: metric, target, limit direction and calendar
// type. Each change goes to the controller first (which fetches again), then the controller's
// record is saved with `save` (the dashboard's modifyWidget). UI thread; the controller
// outlives it.
class EditProgressCalendar final : public QWidget {
    Q_OBJECT
public:
    using SaveWidget = std::function<void(const ZavorizWidget &widget)>;

    EditProgressCalendar(const ZavorizWidget &widget, ProgressCalendarWithQueryController &controller,
                         SaveWidget save, QWidget *parent = nullptr);

    QuerableMetricsDropdown2 *metricPicker() const { return m_metric; }
    ZavorizTextFieldWithSave *targetField() const { return m_target; }
    ZavorizDropdownButton *limitTypePicker() const { return m_limitType; }
    ZavorizDropdownButton *calendarTypePicker() const { return m_calendarType; }

    void saveQueryVariable(const TextQueryVariable &variable);
    void saveTarget(const QString &text);
    void saveLimitType(LimitType limitType);
    void saveCalendarType(CalendarType type);
    void saveFilters(const ZavorizFilters &filters);

private:
    void saveControllerRecord();
    void render();

    ZavorizWidget m_widget;
    ProgressCalendarWithQueryController &m_controller;
    SaveWidget m_save;
    QuerableMetricsDropdown2 *m_metric = nullptr;
    ZavorizTextFieldWithSave *m_target = nullptr;
    ZavorizDropdownButton *m_limitType = nullptr;
    ZavorizDropdownButton *m_calendarType = nullptr;
};

} // namespace zavoriz

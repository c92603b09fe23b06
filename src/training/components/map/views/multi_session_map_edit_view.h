#pragma once

#include "core/zavoriz_filter.h"
#include "core/zavoriz_widget.h"

#include <QPointer>
#include <QWidget>

namespace zavoriz {

class FilterInput;
class MultiSessionMapWithQueryController;
class ServiceRegistry;
class WidgetHeaderEditor;
class ZavorizCheckbox;
class ZavorizWidgetTimeRangePicker;

// The editor of a dashboard "sessionMap" widget: its header, filters, time range and the two
// exclusive colouring options. Every change is stored at once (starting from the dashboard's
// last saved record of the widget) and handed to the widget's controller: new filters or a new
// range load the sessions again, a colouring option only redraws. The clustering settings have
// no control here and keep the record's values. UI thread.
class MultiSessionMapEditView final : public QWidget {
    Q_OBJECT
public:
    MultiSessionMapEditView(ZavorizWidget widget, ServiceRegistry &registry, QWidget *parent = nullptr);

    const ZavorizFilters &filters() const { return m_filters; }
    const ZavorizWidgetTimeRange &timeRange() const { return m_timeRange; }
    const SessionMapOptions &mapOptions() const { return m_mapOptions; }
    WidgetHeaderEditor *headerEditor() const { return m_header; }
    FilterInput *filterInput() const { return m_filterInput; }
    ZavorizWidgetTimeRangePicker *timeRangePicker() const { return m_timeRangePicker; }
    ZavorizCheckbox *tagColoursBox() const { return m_tagColours; }
    ZavorizCheckbox *typeColoursBox() const { return m_typeColours; }

    // The editor's actions (also what its controls call).
    void setFilters(const ZavorizFilters &filters);
    void setTimeRange(const ZavorizWidgetTimeRange &range);
    // Checking one colouring clears the other; unchecking leaves the other as it was.
    void setUseTagsColors(bool on);
    void setUseSessionTypeColors(bool on);

private:
    void saveFilters();
    void saveTimeRange();
    void saveMapOptions();

    ZavorizWidget m_widget;
    ServiceRegistry &m_registry;
    QPointer<MultiSessionMapWithQueryController> m_controller;
    ZavorizFilters m_filters;
    ZavorizWidgetTimeRange m_timeRange;
    SessionMapOptions m_mapOptions;
    WidgetHeaderEditor *m_header = nullptr;
    FilterInput *m_filterInput = nullptr;
    ZavorizWidgetTimeRangePicker *m_timeRangePicker = nullptr;
    ZavorizCheckbox *m_tagColours = nullptr;
    ZavorizCheckbox *m_typeColours = nullptr;
};

}  // namespace zavoriz

#pragma once

#include "core/custom_metric.h"
#include "custom_metrics/custom_metric_add_manual_input_controller.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace zavoriz {

class ZavorizIconButton;

// The stored values of one manual-input metric, newest read order kept, each with its date and
// time, its session and a delete button that removes it at once. Loads once when made; a
// failed read leaves the progress indicator. UI thread.
class ManualInputValuesList final : public QWidget {
    Q_OBJECT
public:
    ManualInputValuesList(CustomMetric metric, ManualInputValueStore store, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<CustomMetricManualInputValueModel> &values() const { return m_values; }
    QLabel *emptyText() const { return m_empty; }
    QList<ZavorizIconButton *> deleteButtons() const { return m_deleteButtons; }

private:
    void render();
    void remove(const QString &id);

    CustomMetric m_metric;
    ManualInputValueStore m_store;
    bool m_loading = true;
    QList<CustomMetricManualInputValueModel> m_values;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<ZavorizIconButton *> m_deleteButtons;
};

} // namespace zavoriz

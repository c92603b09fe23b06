#pragma once

#include "core/abstract_custom_metric_repository.h"
#include "core/custom_metric.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zavoriz {

class CustomMetricsNotifier;

// The state of the custom-metrics settings page: the stored metrics as the repository publishes
// them, whether the first reading is under way, and whether the form is closed, adds a metric or
// edits one. Lives in the service registry once made; UI thread.
class SettingsMetricsPageController final : public QObject {
    Q_OBJECT
public:
    SettingsMetricsPageController(AbstractCustomMetricRepository *repository, CustomMetricsNotifier *notifier,
                                  QObject *parent = nullptr);

    AbstractCustomMetricRepository *repository() const { return m_repository; }
    CustomMetricsNotifier *notifier() const { return m_notifier; }
    const QList<CustomMetric> &metrics() const { return m_metrics; }
    bool isLoading() const { return m_loading; }
    const std::optional<CustomMetric> &editingMetric() const { return m_editing; }
    bool isAddingNew() const { return m_addingNew; }
    bool isFormOpen() const { return m_editing.has_value() || m_addingNew; }
    // What the form shows: the edited metric's name, "new" when adding, empty when closed. A new
    // key means a fresh form without the previous one's unsaved input.
    QString formKey() const;

    // Reads the metrics, then follows the repository's published lists.
    void onInit();
    void startEditing(const CustomMetric &metric);
    void startAdding();
    void cancelEditing();
    // Removes the metric through the notifier, which also reloads the app-wide list (through the
    // repository without one). The repository's published list then updates the page.
    QFuture<CustomMetricStoreResult> deleteMetric(const CustomMetric &metric);

signals:
    void metricsChanged();
    void isLoadingChanged();
    void formChanged();

private:
    void setLoading(bool loading);
    void setMetrics(const QList<CustomMetric> &metrics);

    AbstractCustomMetricRepository *m_repository;
    CustomMetricsNotifier *m_notifier;
    QList<CustomMetric> m_metrics;
    bool m_loading = false;
    std::optional<CustomMetric> m_editing;
    bool m_addingNew = false;
    bool m_started = false;
};

} // namespace zavoriz

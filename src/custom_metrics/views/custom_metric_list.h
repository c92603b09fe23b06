#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/custom_metric.h"
#include "custom_metrics/custom_metric_add_manual_input_controller.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace zavoriz {

class AbstractCustomMetricRepository;
class CustomMetricsNotifier;
class ZavorizIconButton;

// The subtitle of a metric's row: "From script", the formula between double quotes, or
// "Manual input (<value type>)" ("null" without one).
QString customMetricSubtitle(const CustomMetric &metric);

// One row of the custom-metric list: name, subtitle, the manual-input buttons of a manual-input
// metric and a delete button; a click elsewhere on the row opens the metric. UI thread.
class CustomMetricListRow final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const CustomMetric &)> onTap;
        std::function<void(const CustomMetric &)> onDelete;
        std::function<void(const CustomMetric &)> onAddManualInput;
        std::function<void(const CustomMetric &)> onShowManualInputs;
    };

    CustomMetricListRow(CustomMetric metric, const Handlers &handlers, QWidget *parent = nullptr);

    const CustomMetric &metric() const { return m_metric; }
    QString subtitle() const;
    ZavorizIconButton *deleteButton() const { return m_delete; }
    ZavorizIconButton *addManualInputButton() const { return m_addValue; }
    ZavorizIconButton *showManualInputsButton() const { return m_showValues; }
    void refreshKitStyle() override { update(); }

protected:
    // The paint device's metric(), which metric() above would hide.
    using QWidget::metric;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    CustomMetric m_metric;
    Handlers m_handlers;
    QLabel *m_subtitle = nullptr;
    ZavorizIconButton *m_delete = nullptr;
    ZavorizIconButton *m_addValue = nullptr;
    ZavorizIconButton *m_showValues = nullptr;
    bool m_hovered = false;
};

// The list of custom metrics, rows 6 apart, with the owner's handlers. Owners decide what a
// delete does (the dialog and the settings page ask first). UI thread.
class CustomMetricList final : public QWidget {
    Q_OBJECT
public:
    CustomMetricList(const QList<CustomMetric> &metrics, CustomMetricListRow::Handlers handlers, QWidget *parent = nullptr);

    QList<CustomMetricListRow *> rows() const { return m_rows; }
    void setMetrics(const QList<CustomMetric> &metrics);

private:
    CustomMetricListRow::Handlers m_handlers;
    QVBoxLayout *m_column = nullptr;
    QList<CustomMetricListRow *> m_rows;
};

// The pages of the custom-metric dialog, in their order.
enum class CustomMetricView { List, Add, ManualInput, ManualInputsList };

// The custom-metric dialog's content: the list, the editor to add or change a metric, the entry
// form of one manual-input metric and its stored values. Follows the custom-metrics notifier.
// Deleting a metric asks first. UI thread.
class CustommetricListDialog final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        CustomMetricsNotifier *notifier = nullptr;
        AbstractCustomMetricRepository *repository = nullptr;
        ZavorizDatabase *database = nullptr;
        // The entry form's sessions; read from the database when absent.
        CustomMetricAddManualInputController::SessionLoader sessions;

        static Services fromRegistry();
    };

    explicit CustommetricListDialog(Services services, QWidget *parent = nullptr);
    CustommetricListDialog() : CustommetricListDialog(Services::fromRegistry()) {}

    CustomMetricView page() const { return m_page; }
    const std::optional<CustomMetric> &selectedMetric() const { return m_selected; }
    QLabel *titleLabel() const { return m_title; }
    // The header's icon button (none on the manual-input page).
    ZavorizIconButton *headerButton() const { return m_headerButton; }
    QWidget *content() const { return m_content; }

    void showPage(CustomMetricView page, std::optional<CustomMetric> metric = std::nullopt);
    QSize sizeHint() const override;
    // Asks "Delete Metric" and deletes through the notifier only after "Delete".
    void confirmDelete(const CustomMetric &metric);

private:
    void render();
    QWidget *buildContent();

    Services m_services;
    CustomMetricView m_page = CustomMetricView::List;
    std::optional<CustomMetric> m_selected;
    QVBoxLayout *m_header = nullptr;
    QLabel *m_title = nullptr;
    ZavorizIconButton *m_headerButton = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace zavoriz

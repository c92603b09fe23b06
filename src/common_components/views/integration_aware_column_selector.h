#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_querable_metric.h"
#include "core/shared_enums.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace zavoriz {

class QuerableMetricsDropdown2;

// Chooses the columns of a data table for one data domain: a metric picker ("Add column")
// offering the domain's Polar, Garmin and Oura metrics, and the chosen columns as chips that can
// be deleted. It keeps no state: the owner keeps the columns and rebuilds it (or calls
// setColumns) with each new list. UI thread.
class IntegrationAwareColumnSelector final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        DomainType domain = DomainType::Training;
        QStringList columns;
        std::function<void(const QStringList &)> onChanged;
    };

    explicit IntegrationAwareColumnSelector(Options options, QWidget *parent = nullptr);

    // The domain's catalogue entries whose variable names polar, garmin or oura, for training
    // with "tags" added, sorted by variable.
    static std::vector<ZavorizQuerableMetric> getAvailableColumns(DomainType domain);

    const QStringList &columns() const { return m_options.columns; }
    QuerableMetricsDropdown2 *picker() const { return m_picker; }
    QWidget *chipsBox() const { return m_chips; }

    void setColumns(const QStringList &columns);
    // A pick in the picker: appended unless already chosen.
    void addColumn(const QString &variable);
    // A chip's delete: the first occurrence goes.
    void removeColumn(const QString &variable);

    void refreshKitStyle() override;

private:
    void renderChips();

    Options m_options;
    QuerableMetricsDropdown2 *m_picker = nullptr;
    QWidget *m_chips = nullptr;
};

}  // namespace zavoriz

#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/zavoriz_querable_metric.h"
#include "core/shared_enums.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace zavoriz {

class QuerableMetricsDropdown2;
class ZavorizDenseTextField;
class ZavorizDropdownButton;

// Edits how a list of query rows is cut and ordered: maximum items (reported 500 ms after the
// last keystroke), the metric to order by (picked from the whole catalogue) and the direction.
// UI thread.
class OrderingSelector final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<int> maxItems;
        std::optional<QString> orderBy;   // "none" counts as no choice
        // Candidates for showing the current choice; the catalogue on offer is searched after them.
        std::vector<ZavorizQuerableMetric> metrics;
        std::optional<OrderType> orderType;
        std::function<void(std::optional<int>)> onMaxItemsChanged;
        std::function<void(const QString &)> onOrderByChanged;
        std::function<void(OrderType)> onOrderTypeChanged;
    };

    explicit OrderingSelector(Options options, QWidget *parent = nullptr);
    ~OrderingSelector() override;

    ZavorizDenseTextField *maxItemsField() const { return m_maxField; }
    QuerableMetricsDropdown2 *orderByPicker() const { return m_orderBy; }
    ZavorizDropdownButton *orderTypeDropdown() const { return m_orderType; }
    bool isReportPending() const;
    // Reports a pending maximum at once (the timer's work), for callers closing the editor.
    void flushPendingReport();

private:
    void onMaxItemsChanged(const QString &text);

    Options m_options;
    ZavorizDenseTextField *m_maxField = nullptr;
    QuerableMetricsDropdown2 *m_orderBy = nullptr;
    ZavorizDropdownButton *m_orderType = nullptr;
    QTimer *m_debounce = nullptr;
    QString m_pendingText;
};

// A toggle chip with a short monospace label that pops to 1.1 when selected. It shows the
// state it is given; a click reports the flipped state to the caller.
class ZavorizTextFilterChip final : public QAbstractButton, public KitControl {
    Q_OBJECT
public:
    ZavorizTextFilterChip(const QString &label, bool selected, std::function<void(bool)> onSelected, QWidget *parent = nullptr);

    bool isSelectedChip() const { return m_selected; }
    double scale() const { return m_scale; }
    bool isAnimating() const;

    void setSelectedChip(bool selected);
    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    double m_scale;
    std::function<void(bool)> m_onSelected;
    QVariantAnimation *m_animation;
};

}  // namespace zavoriz

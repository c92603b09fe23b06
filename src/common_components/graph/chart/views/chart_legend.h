#pragma once

#include "common_components/graph/chart/chart_spec.h"

#include <QColor>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <vector>

namespace zavoriz {

namespace chart_view_internal {

// The entries of a chart's legend: a colour square and the series' name, painted in rows that
// wrap (below the plot) or one per line (to its right). UI thread; owned by its scroll area.
class ChartLegendEntries final : public QWidget {
public:
    struct Entry {
        QString name;
        QColor color;
        bool operator==(const Entry &) const = default;
    };

    explicit ChartLegendEntries(QWidget *parent = nullptr);

    const std::vector<Entry> &entries() const { return m_entries; }
    // Returns whether anything changed.
    bool setEntries(std::vector<Entry> entries, ChartLegendPosition position);
    // The height the entries take at `width` (wrapping rows), and the width of the widest one.
    int heightAt(int width) const;
    int widestEntry() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(width); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static constexpr int kSquare = 10, kGap = 6, kEntryGap = 16, kRowGap = 4;
    int entryWidth(const Entry &entry) const;
    int rowHeight() const;

    std::vector<Entry> m_entries;
    ChartLegendPosition m_position = ChartLegendPosition::None;
};

// The legend of a chart: its entries in a frameless scroll area that scrolls when they do not
// fit (at most two rows below the plot; to its right as wide as the widest name, up to 180).
class ChartLegend final : public QScrollArea {
public:
    explicit ChartLegend(QWidget *parent = nullptr);

    ChartLegendEntries *entries() const { return m_entries; }
    void setContent(const ChartSpec &spec);
    void refreshStyle();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitSize();

    ChartLegendEntries *m_entries = nullptr;
    ChartLegendPosition m_position = ChartLegendPosition::None;
};

} // namespace chart_view_internal

} // namespace zavoriz

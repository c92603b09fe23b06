#pragma once

#include "common_components/graph/tags/tag_positioning.h"

#include <QWidget>

#include <vector>

namespace zavoriz {

// The tag markers of a graph, drawn over its chart: one chip (or dot) per position, and a
// "+N more" box where a day holds more tags than a point shows. Passes pointer events on to the
// chart below. UI thread; a child of the graph's overlay.
class TagDisplayOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit TagDisplayOverlay(QWidget *parent = nullptr);

    void setContent(std::vector<TagDisplayData> tags, std::vector<TagPosition> positions,
                    const TagDisplayConfiguration &config);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<TagDisplayData> m_tags;
    std::vector<TagPosition> m_positions;
    TagDisplayConfiguration m_config;
};

// The side panel of a graph's tags (mode sidebarOverlay): the title "Tags" and one entry per
// tag, as many as fit its height. The graph places it, 150 wide, at the right of its chart.
class TagSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 150;

    explicit TagSidebar(QWidget *parent = nullptr);

    void setContent(std::vector<TagDisplayData> tags, const TagDisplayConfiguration &config);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<TagDisplayData> m_tags;
    TagDisplayConfiguration m_config;
};

} // namespace zavoriz

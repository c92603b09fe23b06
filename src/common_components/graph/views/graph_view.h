#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/graph_model.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace zavoriz {

class ChartView;
class GraphTrackballSync;
class GraphWithDataQueryController;

// Draws one graph of a configuration (MultiTypeGraph): the graph class the base graph type
// picks, built anew from its inputs at every size change and theme switch, with the legend
// labels and correlation display under the chart, the tag overlay and hints over it, and the
// context menu of the day nearest to a tap. When a GraphTrackballSync is registered in the
// service registry, the graph registers its trackball there under its graph key (the
// configuration's id) and leads the synchronisation while the pointer is over it. A scatter
// graph has no trackball: its key is its own (its x axis is a variable, not time, so it never
// joins the synchronisation, even beside a graph of the same configuration). UI thread.
class GraphView final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit GraphView(QWidget *parent = nullptr);
    ~GraphView() override;

    const GraphBuild &build() const;
    // A text of the legend under the chart and its box in the legend's coordinates.
    struct LegendText {
        QString text;
        QRectF box;
    };
    // The legend's texts as they are drawn; empty while the legend is hidden.
    std::vector<LegendText> legendTexts() const;
    // The lines the hint laid over the chart is drawn in (a range metric without its two
    // metrics: "Select range metrics"); empty without a hint.
    QStringList rangeHintLines() const;
    // Where the tag markers of the last build stand, in the view's coordinates.
    const std::vector<TagPosition> &tagPositions() const;
    ChartView *chart() const;
    QString graphKey() const;
    // The date of the plotted point nearest to a tap at `pixel` (chart coordinates), with the
    // trackball shown there; none on a category axis or when the chart has no point.
    std::optional<QDateTime> findNearestDateFromTap(QPointF pixel) const;

    void setInputs(GraphInputs inputs);
    // The dashboard widget's controller that keeps the point last under this graph's trackball
    // (while the graph leads the trackball synchronisation); a tap that finds no nearest point
    // opens the menu of that point's day. None (the default) keeps no point.
    void setTrackballPointStore(GraphWithDataQueryController *controller);
    void refreshKitStyle() override;

signals:
    // The date of a tapped point, or of the point nearest to a tap (before the context menu
    // opens).
    void dateTapped(const QDateTime &date);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool tapsOpenDayMenus() const;
    bool joinsTrackballSync() const;
    void unregisterTrackball(GraphTrackballSync &sync);
    void openDayMenu(const QDateTime &date, QPoint windowPosition);

    struct Impl;
    std::unique_ptr<Impl> m;
};

// The notice of a graph without data: the bike illustration over the text.
class GraphNoDataView final : public QWidget {
    Q_OBJECT
public:
    explicit GraphNoDataView(QWidget *parent = nullptr);

    // The text as shown: broken into the lines that fit the notice.
    const QLabel *textLabel() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kNoDataGap = 8; // between the illustration and the text
    QWidget *m_icon = nullptr;
    QLabel *m_text = nullptr;
};

}  // namespace zavoriz

#pragma once

#include "training/components/zone_graph/time_in_zone.h"

#include <QWidget>

namespace zavoriz {

// A time-in-zone graph of a session, 160 pixels tall: one horizontal bar per zone whose length
// is its share of the session (the axis ends at 100 %), the last zone at the top, each labelled
// with the zone's name and bounds, and the time of every zone beside the bars (heart rate and
// pace: a 100-pixel column, each line beside its bar; power: the last quarter, a swatch, the name
// and the time per zone, the first at the top). Bars are white in a dark theme and 87 % black in a light one. UI thread.
class TimeInZoneGraph final : public QWidget {
    Q_OBJECT
public:
    TimeInZoneGraph(ZoneGraphKind kind, std::vector<ZoneBar> bars, QWidget *parent = nullptr);

    const std::vector<ZoneBar> &bars() const { return m_bars; }
    QSize sizeHint() const override { return {600, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoneGraphKind m_kind;
    std::vector<ZoneBar> m_bars;
};

} // namespace zavoriz

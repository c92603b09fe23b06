#pragma once

#include "training/components/graph/session_chart_specs.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace zavoriz {

// The state of the samples chart of a detail window: the variables the points carry, those the
// user switched off and the axis side of each. Nothing is saved; every window has its own.
// UI thread.
class TrainingSessionSamplesGraphController final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QStringList &availableVariables() const { return m_available; }
    const QStringList &hiddenVariables() const { return m_hidden; }
    const SessionAxisSides &axisSides() const { return m_sides; }
    QStringList visibleVariables() const;

    // Replaces the variables and shows them all; keys without a side go to the left.
    void initializeVariables(const QStringList &variables);
    // Hides a shown variable or shows a hidden one; every variable may be hidden.
    void toggleVariable(const QString &variable);
    void setVariableAxisSide(const QString &variable, YAxisSide side);

signals:
    void changed();

private:
    QStringList m_available;
    QStringList m_hidden;
    SessionAxisSides m_sides;
};

// The variables with a value in at least one of the points, in the fixed order.
QStringList samplesAvailableVariables(std::span<const SessionChartPoint> samples);

// A value as the samples chart's tooltip shows it: "151 bpm", "12.3 km/h", "5:30/km", "230 W",
// "88 rpm", "2.50 km" (distance in metres), "412 m"; other keys one decimal.
QString samplesTooltipValue(const QString &variable, double value);

// The axis title of a variable ("Heart Rate (bpm)", ...; the key itself for others).
QString samplesAxisTitle(const QString &variable);

// The chart of the samples: elapsed-time labels from the first point, the left axis titled by
// its first visible variable ("Left Axis" without one), "secondaryYAxis" on the right while any
// side is right (titled likewise, "Right Axis"), one line per visible variable.
ChartSpec samplesGraphSpec(std::span<const SessionChartPoint> samples, const TrainingSessionSamplesGraphController &state);

} // namespace zavoriz

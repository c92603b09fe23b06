#pragma once

#include "core/value.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

namespace zavoriz {

enum class SleepXAxisDisplayMode { timeFromStart, timeOfDay };
QString sleepXAxisDisplayModeText(SleepXAxisDisplayMode mode);   // "SleepXAxisDisplayMode.timeOfDay"

enum class SleepGraphAxisSide { left, right };

// One point of a comparison series: x is whole seconds from the sleep's first sample
// (timeFromStart) or the milliseconds of a local date-time on the reference day (timeOfDay).
struct SleepGraphPoint {
    double x = 0;
    double value = 0;
    QDateTime originalTimestamp;
};

enum class SleepGraphSeriesKind { spline, stepLine, line };

struct SleepGraphSeries {
    SleepGraphSeriesKind kind = SleepGraphSeriesKind::spline;
    std::vector<SleepGraphPoint> points;
    QString name;
    QString legendText;
    QColor color;
    double width = 2.0;
    double opacity = 1.0;
    QVector<qreal> dashes;
    QString yAxis = QStringLiteral("primaryYAxis");
};

// The state behind the workbench's comparison graph: the workbench sleeps (domain-prefixed
// maps with their colours), which of "hr", "hrv", "breathing" and "hypnogram" are drawn and on
// which side, the x-axis mode, the average overlays and the hovered sleep; and the series the
// graph draws (one per sleep and variable, the combined average per variable, a flat average
// per sleep and variable). Every change ends in changed(). UI thread.
class SleepMultiSessionGraphProvider final : public QObject {
    Q_OBJECT
public:
    explicit SleepMultiSessionGraphProvider(QObject *parent = nullptr);

    static const QStringList &standardVariables();
    static const std::vector<QColor> &defaultSessionColors();

    // Takes new content; processes it on the first call and when the ids or colours changed.
    void initialize(const std::vector<ValueMap> &sessions, const std::optional<QHash<QString, QColor>> &colorsById);
    void toggleVariable(const QString &variable);
    void setVariableAxisSide(const QString &variable, SleepGraphAxisSide side);
    void toggleShowAverages();
    void toggleShowIndividualAverages();
    void toggleHideIndividualSessions();
    void setXAxisMode(SleepXAxisDisplayMode mode);
    void setHoveredSessionId(const std::optional<QString> &sessionId);
    void clearHoverState();

    const std::vector<ValueMap> &sessions() const { return m_sessions; }
    const std::vector<QColor> &sessionColors() const { return m_sessionColors; }
    const QStringList &selectedVariables() const { return m_selected; }
    const QStringList &availableChipVariables() const { return m_availableChips; }
    SleepGraphAxisSide axisSide(const QString &variable) const;
    SleepXAxisDisplayMode xAxisMode() const { return m_mode; }
    std::optional<QString> hoveredSessionId() const { return m_hovered; }
    bool showAverages() const { return m_showAverages; }
    bool showIndividualAverages() const { return m_showIndividualAverages; }
    bool hideIndividualSessions() const { return m_hideIndividual; }
    const std::vector<SleepGraphSeries> &chartSeries() const { return m_series; }
    bool isLoading() const { return m_loading; }
    std::optional<QDateTime> earliestTimestamp(const QString &sessionId) const;

    // The points of one session's variable in the current mode (for tests and the tooltip).
    std::vector<SleepGraphPoint> pointsFor(size_t sessionIndex, const QString &variable) const;

signals:
    void changed();

private:
    void process();
    void updateAvailableVariables();
    void calculateEarliestTimestamps();
    void initializeSelectedVariablesIfNeeded();
    void resolveSessionColors();
    void generateChartSeries();
    QString sessionIdOr(size_t index) const;

    std::vector<ValueMap> m_sessions;
    std::optional<QHash<QString, QColor>> m_colorsById;
    std::vector<QColor> m_sessionColors;
    QStringList m_selected;
    QStringList m_available;
    QStringList m_availableChips;
    QHash<QString, SleepGraphAxisSide> m_sides;
    SleepXAxisDisplayMode m_mode = SleepXAxisDisplayMode::timeFromStart;
    std::optional<QString> m_hovered;
    bool m_showAverages = false;
    bool m_showIndividualAverages = false;
    bool m_hideIndividual = false;
    QHash<QString, QDateTime> m_earliest;
    std::vector<SleepGraphSeries> m_series;
    bool m_loading = true;
    bool m_initialized = false;
    QStringList m_lastIds;
    std::optional<QHash<QString, QColor>> m_lastColors;
};

// Session map readers of the comparison graph.
std::optional<QString> sleepSessionIntegration(const ValueMap &session);
std::optional<QString> sleepSessionId(const ValueMap &session);
// "01:02:05" for 3725 seconds.
QString sleepGraphSecondsText(double seconds);

}  // namespace zavoriz

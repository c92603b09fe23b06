#pragma once

#include "common_components/graph/chart/chart_spec.h"
#include "core/graph_axis_side.h"
#include "core/value.h"
#include "core/custom_zavoriz_script.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace zavoriz {

class AbstractCustomScriptRepository;

// The x axis of the session comparison: seconds since each session's first sample, or the
// samples' local clock time laid on one day (1 January 2024), so that sessions of different days
// share one axis.
enum class XAxisDisplayMode { TimeFromStart, TimeOfDay };
template <> struct EnumNames<XAxisDisplayMode> {
    static constexpr const char *typeName = "XAxisDisplayMode";
    static constexpr std::array<const char *, 2> names{"timeFromStart", "timeOfDay"};
};

// The state behind the chart that compares the workbench sessions: which sample variables the
// sessions carry, which are selected and on which axis, and the chart series (one per session
// and selected variable, from its samples or from a session script's output, plus optional
// average series). Fed with the sessions' domain-prefixed maps at every build of the workbench
// (initialize ignores calls that change neither the sessions nor the colours). Changes are
// announced once after the current event has been handled. Owned by the workbench view; UI
// thread only.
class TrainingMultiSessionGraphProvider final : public QObject {
    Q_OBJECT
public:
    // "hr", "speed", "pace", "power", "cadence", "distance", "altitude".
    static const QStringList &standardVariables();

    // `scripts` may be null (no script series); it must outlive the provider.
    explicit TrainingMultiSessionGraphProvider(AbstractCustomScriptRepository *scripts, QObject *parent = nullptr);

    const std::vector<Value> &sessions() const { return m_sessions; }
    bool isLoading() const { return m_loading; }
    XAxisDisplayMode xAxisMode() const { return m_xAxisMode; }
    bool showAverages() const { return m_showAverages; }
    const QStringList &availableStandardVariables() const { return m_availableStandard; }
    const QStringList &availableChipVariables() const { return m_availableChips; }
    const QList<CustomZavorizScript> &localSessionScripts() const { return m_scripts; }
    const QStringList &selectedVariables() const { return m_selected; }
    const std::map<QString, YAxisSide> &variableAxisSides() const { return m_axisSides; }
    YAxisSide axisSide(const QString &variable) const;
    bool hasRightAxis() const;
    const std::optional<QString> &hoveredSessionId() const { return m_hovered; }
    const std::vector<QColor> &resolvedSessionColors() const { return m_resolvedColors; }
    // The series to draw: session series (in session, then selection order), then averages.
    const std::vector<ChartSeries> &chartSeries() const { return m_series; }
    // Per series and point: the sample's real instant in epoch milliseconds (none for averages).
    const std::vector<std::vector<qint64>> &originalTimestamps() const { return m_originalTimes; }
    // Counts the changes to what the chart shows other than the hovered session's highlight: a
    // hover only restyles the session series (their widths and opacities) and leaves it as it is.
    quint64 contentRevision() const { return m_contentRevision; }

    void initialize(const std::vector<Value> &sessionMaps, const QHash<QString, QColor> &sessionColors);
    void setHoveredSessionId(const std::optional<QString> &sessionId);
    void toggleVariable(const QString &variable);
    void toggleShowAverages();
    void setXAxisMode(XAxisDisplayMode mode);
    void setVariableAxisSide(const QString &variable, YAxisSide side);

    // The integration prefix of a session map ("garmin", "polar", ...); empty when none.
    static QString integrationOf(const Value &sessionMap);
    // "Running 2 - Hr", "Session 1 - Speed", "Running 1 - Climb (Custom)".
    static QString seriesName(const Value &sessionMap, int index, const QString &variable, bool isScript);

signals:
    void changed();

private:
    struct Point {
        double x;
        double y;
        qint64 original;
    };
    // One sample list read once: its records that carry a time, in list order.
    struct SampleColumn {
        struct Entry {
            qint64 time;     // epoch ms, when parsed
            double value;    // kNoValue when not a number
            bool parsed;     // false: the time is text that is no integer (see badTimes)
            bool hasValue;   // the record is a map with a "value"
        };
        std::vector<Entry> entries;
        QStringList badTimes;   // the texts of the unparsed times, in order
        bool found = false;     // the session has the list
    };

    void loadScripts();
    void setScripts(const QList<CustomZavorizScript> &scripts);
    void process();
    void updateChips();
    void calculateEarliest();
    void selectDefaultVariable();
    void resolveColors();
    void buildSeries();
    void restyle();
    // `highlightOnly`: only the hovered session changed.
    void notifyLater(bool highlightOnly = false);
    QString sessionId(int index) const;
    const CustomZavorizScript *scriptNamed(const QString &name) const;
    // The session's samples of a standard variable, read at most once per initialize; null when
    // the session has no such list.
    const SampleColumn *sampleColumn(int session, qsizetype variable, const QString &integration);
    std::vector<Point> samplePoints(int session, const QString &variable, const QString &integration, const QString &id);
    static SampleColumn readSampleColumn(const ValueList &records);
    // The items of a session script's output that carry a time and a value; each other item is
    // logged and skipped.
    static SampleColumn readScriptOutput(const ValueList &items, const QString &name, const QString &id);
    std::vector<Point> pointsOfColumn(const SampleColumn &column, const QString &id) const;
    // The local clock of one session: its offset from UTC, and the offset after a change of the
    // clock (summer time) that falls within the session, from that instant on.
    struct SessionClock {
        qint64 offsetMs = 0;
        qint64 changeAt = std::numeric_limits<qint64>::max();
        qint64 offsetAfterMs = 0;
        qint64 offsetAt(qint64 instant) const { return instant < changeAt ? offsetMs : offsetAfterMs; }
    };
    double xOf(qint64 instant, qint64 earliest, const SessionClock &clock) const;
    ChartSeries sessionSeries(int index, const QString &variable, bool isScript, const std::vector<Point> &points) const;

    AbstractCustomScriptRepository *m_scriptRepository = nullptr;
    std::vector<Value> m_sessions;
    std::optional<QHash<QString, QColor>> m_sessionColors;
    std::vector<QColor> m_resolvedColors;
    QStringList m_selected;
    QStringList m_availableStandard;
    QStringList m_availableChips;
    std::map<QString, YAxisSide> m_axisSides;
    QHash<QString, QColor> m_variableColors;
    XAxisDisplayMode m_xAxisMode = XAxisDisplayMode::TimeFromStart;
    bool m_showAverages = false;
    std::optional<QString> m_hovered;
    QHash<QString, qint64> m_earliest;        // session id to its first sample, epoch ms
    QHash<QString, SessionClock> m_clocks;    // session id to its local clock
    // Per session and standard variable: its samples once read (empty optional: not yet read).
    std::vector<std::vector<std::optional<SampleColumn>>> m_columns;
    QList<CustomZavorizScript> m_scripts;
    std::vector<ChartSeries> m_series;
    std::vector<int> m_seriesSession;         // per series: session index, -1 for an average
    std::vector<std::vector<qint64>> m_originalTimes;
    bool m_loading = true;
    bool m_initialised = false;
    bool m_notifyPending = false;
    QStringList m_previousIds;
    std::optional<QHash<QString, QColor>> m_previousColors;
    quint64 m_build = 0;
    quint64 m_contentRevision = 0;
};

} // namespace zavoriz

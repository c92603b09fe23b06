/*
 * Links several charts through three lists kept by chart key: trackballs, series controllers and
 * active flags. A chart registers first, touch down makes it the active one, its trackball moves
 * then pass the active check and queue mirror(), and touch up clears the flag again. mirror()
 * turns the moment into an x value and asks the other charts' series controllers for the pixel to
 * show their trackballs at. The stored chart pointers are raw, so an entry may be used only while
 * its lifetime pointer is non-null.
 */
#include "sleep/sleep_charts_controller.h"

#include <QDateTime>

#include <algorithm>

namespace zavoriz {

namespace {

template <typename Entry>
auto findChartKey(std::vector<std::pair<QString, Entry>> &list, const QString &key)
{
    return std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.first == key; });
}

template <typename Entry>
auto findChartKey(const std::vector<std::pair<QString, Entry>> &list, const QString &key)
{
    return std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.first == key; });
}

// Erasing before appending keeps at most one entry per key, which matters because findChartKey()
// returns the first match.
template <typename Entry>
void replaceChartKey(std::vector<std::pair<QString, Entry>> &list, const QString &key, Entry entry)
{
    if (auto it = findChartKey(list, key); it != list.end())
        list.erase(it);
    list.emplace_back(key, std::move(entry));
}

}  // namespace

SleepChartsController::SleepChartsController(QObject *parent) : QObject(parent) {}

SleepChartsController::~SleepChartsController() = default;

// Runs before the raw pointers are used, so that entries of destroyed widgets are gone first.
// m_activeCharts is left alone, as its flags hold no pointers.
void SleepChartsController::dropDead()
{
    std::erase_if(m_trackballs, [](const auto &e) { return e.second.lifetime.isNull(); });
    std::erase_if(m_controllers, [](const auto &e) { return e.second.lifetime.isNull(); });
}

void SleepChartsController::addTrackball(const QString &chartKey, ChartTrackball *trackball, QObject *lifetime)
{
    dropDead();
    // A null argument leaves an earlier registration of the key in place.
    if (!trackball || !lifetime)
        return;
    replaceChartKey(m_trackballs, chartKey, TrackballEntry{trackball, lifetime});
    if (findChartKey(m_activeCharts, chartKey) == m_activeCharts.end())
        m_activeCharts.emplace_back(chartKey, false);
}

void SleepChartsController::addChartController(const QString &chartKey, ChartSeriesController *controller,
                                               QObject *lifetime)
{
    dropDead();
    if (!controller || !lifetime)
        return;
    replaceChartKey(m_controllers, chartKey, ControllerEntry{controller, lifetime});
}

void SleepChartsController::handleChartTouchDown(const QString &chartKey)
{
    dropDead();
    for (const auto &[key, entry] : m_trackballs) {
        auto flag = findChartKey(m_activeCharts, key);
        if (flag == m_activeCharts.end())
            m_activeCharts.emplace_back(key, key == chartKey);
        else
            flag->second = key == chartKey;
    }
    // Flags can outlive their trackball, so keys the loop above did not reach are cleared here as
    // well.
    for (auto &[key, active] : m_activeCharts)
        if (key != chartKey)
            active = false;
    // The touched chart becomes active even without a registered trackball, so its moves still
    // pass isActive().
    if (auto flag = findChartKey(m_activeCharts, chartKey); flag != m_activeCharts.end())
        flag->second = true;
    else
        m_activeCharts.emplace_back(chartKey, true);
    for (const auto &[key, entry] : m_trackballs)
        if (key != chartKey)
            entry.trackball->hideTrackball();
}

void SleepChartsController::handleChartTouchUp(const QString &chartKey)
{
    dropDead();
    if (auto flag = findChartKey(m_activeCharts, chartKey); flag != m_activeCharts.end())
        flag->second = false;
    for (const auto &[key, entry] : m_trackballs)
        entry.trackball->hideTrackball();
}

void SleepChartsController::handleTrackballPositionChanging(const QString &chartKey, const QVariant &pointX)
{
    if (!isActive(chartKey))
        return;
    // The type must be exactly QDateTime; a number or text that could be converted is refused.
    if (!pointX.isValid() || pointX.typeId() != QMetaType::QDateTime)
        return;
    const QDateTime moment = pointX.toDateTime();
    if (!moment.isValid())
        return;
    // The lambda captures copies because the caller's references may be gone once the event loop
    // runs it. With this as the context, Qt drops the call if the controller is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, chartKey, moment] { mirror(chartKey, moment); }, Qt::QueuedConnection);
}

void SleepChartsController::mirror(const QString &chartKey, const QDateTime &moment)
{
    dropDead();
    // The charts must plot time as milliseconds since the epoch for this x to fit: midnight UTC on
    // 1 January 2024 is 1704067200000.
    const double x = double(moment.toMSecsSinceEpoch());
    // Copy the entries: showing a trackball may run code that registers charts.
    const auto trackballs = m_trackballs;
    for (const auto &[key, entry] : trackballs) {
        // Checked again per entry, as showing an earlier trackball in this loop may have destroyed
        // this chart.
        if (key == chartKey || entry.lifetime.isNull())
            continue;
        auto controller = findChartKey(m_controllers, key);
        if (controller == m_controllers.end() || controller->second.lifetime.isNull())
            continue;
        // A chart that throws has its trackball hidden, and the loop goes on with the others.
        try {
            // Not laid out yet (or no such axis): the chart has no drawing area to show it in.
            const std::optional<QPointF> pixel = controller->second.controller->pointToPixel(x, 0.0);
            if (!pixel)
                continue;
            entry.trackball->showTrackballAt(*pixel);
        } catch (...) {
            entry.trackball->hideTrackball();
        }
    }
    emit trackballsMirrored(chartKey);
}

bool SleepChartsController::isActive(const QString &chartKey) const
{
    const auto flag = findChartKey(m_activeCharts, chartKey);
    return flag != m_activeCharts.end() && flag->second;
}

bool SleepChartsController::hasTrackball(const QString &chartKey) const
{
    const auto it = findChartKey(m_trackballs, chartKey);
    return it != m_trackballs.end() && !it->second.lifetime.isNull();
}

bool SleepChartsController::hasChartController(const QString &chartKey) const
{
    const auto it = findChartKey(m_controllers, chartKey);
    return it != m_controllers.end() && !it->second.lifetime.isNull();
}

QStringList SleepChartsController::trackballKeys() const
{
    QStringList keys;
    for (const auto &[key, entry] : m_trackballs)
        if (!entry.lifetime.isNull())
            keys << key;
    return keys;
}

void SleepChartsController::clear()
{
    m_trackballs.clear();
    m_controllers.clear();
    m_activeCharts.clear();
}

}  // namespace zavoriz

#include "moc_sleep_charts_controller.cpp"

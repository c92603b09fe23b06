#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace zavoriz {

// The pages of the main window, created once with the main navigation and kept alive.
enum PageIndex : int {
    HomePageIndex = 0,
    SessionExplorerPageIndex = 1,
    SleepExplorerPageIndex = 2,
    MetricsExplorerPageIndex = 3,
    PlanningPageIndex = 4,
    IntegrationsPageIndex = 5,
    SettingsPageIndex = 6,
    SettingsMetricsPageIndex = 7,
    SettingsTagsPageIndex = 8,
    SettingsCustomScriptsPageIndex = 9,
    HttpLogsPageIndex = 10,
    ApplicationLogsPageIndex = 11,
    AgentChatPageIndex = 12,
};
inline constexpr int kPageCount = 13;

// One entry of a navigation menu: label, icon (a Material glyph, drawn at 16; the selected tab
// draws it at 20) and, for a group, its sub-destinations.
struct ZavorizDestination {
    QString label;
    QChar icon;
    QList<ZavorizDestination> subDestinations;

    bool hasSubDestinations() const { return !subDestinations.isEmpty(); }
    bool operator==(const ZavorizDestination &) const = default;
};

// The name under which the AI assistant is shown (compact tab, palette, window title).
QString assistantDisplayName();

// The five sidebar destinations: Home, Explore (Sessions, Sleep, Metrics), Planning,
// Integrations, Settings (General, Custom Metrics, Tags, Custom Scripts).
const QList<ZavorizDestination> &destinations();
// The four tabs of the compact layout: Home, the assistant, Integrations, Settings.
const QList<ZavorizDestination> &compactTabs();

// The page of sidebar destination d, or of its sub-destination s.
int pageOfDestination(int destination, std::optional<int> subDestination = std::nullopt);
// The compact tab showing a page: 12 -> 1, 5 -> 2, 6 -> 3, any other -> 0.
int tabOfPage(int page);
// The page a compact tab shows: 0 -> 0, 1 -> 12, 2 -> 5, 3 -> 6; nullopt outside 0..3.
std::optional<int> pageOfTab(int tab);
// Whether destination d holds the page: Explore 1-3, Settings 6-11, a leaf its own page.
bool destinationHoldsPage(int destination, int page);

} // namespace zavoriz

/*
 * Holds the navigation menus as constant tables and translates between menu positions and page
 * indexes. The sidebar goes from destination to page through pageOfDestination() and back through
 * destinationHoldsPage(), the compact tabs through pageOfTab() and tabOfPage(). Nothing here has
 * state beyond the two lists, which are built on first use.
 */
#include "navigation/zavoriz_destination.h"

#include "common_components/material_icons.h"

namespace zavoriz {

namespace {

ZavorizDestination leaf(const QString &label, QChar icon)
{
    return ZavorizDestination{label, icon, {}};
}

} // namespace

QString assistantDisplayName()
{
    return QStringLiteral("Zavoriz AI");
}

const QList<ZavorizDestination> &destinations()
{
    // The order is part of the contract: pageOfDestination() switches on an entry's position, and
    // sub-entries must follow the order of their pages in PageIndex. Moving an entry means
    // changing those functions too.
    static const QList<ZavorizDestination> list = {
        leaf(QStringLiteral("Home"), outlineIcon(0xE0F9)),
        ZavorizDestination{QStringLiteral("Explore"),
                           outlineIcon(0xE2A2),
                           {leaf(QStringLiteral("Sessions"), materialIcon("directions_bike")),
                            leaf(QStringLiteral("Sleep"), outlineIcon(0xE122)),
                            leaf(QStringLiteral("Metrics"), outlineIcon(0xE2A2))}},
        leaf(QStringLiteral("Planning"), outlineIcon(0xE067)),
        leaf(QStringLiteral("Integrations"), outlineIcon(0xE4FF)),
        ZavorizDestination{QStringLiteral("Settings"),
                           outlineIcon(0xE158),
                           {leaf(QStringLiteral("General"), outlineIcon(0xE158)),
                            leaf(QStringLiteral("Custom Metrics"), outlineIcon(0xE2A2)),
                            leaf(QStringLiteral("Tags"), outlineIcon(0xE183)),
                            leaf(QStringLiteral("Custom Scripts"), outlineIcon(0xE097))}},
    };
    return list;
}

const QList<ZavorizDestination> &compactTabs()
{
    static const QList<ZavorizDestination> list = {
        leaf(QStringLiteral("Home"), outlineIcon(0xE0F9)),
        leaf(assistantDisplayName(), outlineIcon(0xE417)),
        leaf(QStringLiteral("Integrations"), outlineIcon(0xE4FF)),
        leaf(QStringLiteral("Settings"), outlineIcon(0xE158)),
    };
    return list;
}

int pageOfDestination(int destination, std::optional<int> subDestination)
{
    switch (destination) {
    case 0:
        return HomePageIndex;
    case 1:
        // Sub-entries start at page 1, so Metrics, sub-destination 2, gives page 3. The group
        // itself opens its first page.
        return subDestination ? *subDestination + 1 : SessionExplorerPageIndex;
    case 2:
        return PlanningPageIndex;
    case 3:
        return IntegrationsPageIndex;
    case 4:
        // Settings pages start at 6, so Custom Scripts, sub-destination 3, gives page 9. The value
        // is added unchecked and must be an index into the group's list.
        return subDestination ? *subDestination + 6 : SettingsPageIndex;
    default:
        return HomePageIndex;
    }
}

// Undoes pageOfTab() for the four tab pages. Every other page falls back to the Home tab, for
// example page 7.
int tabOfPage(int page)
{
    switch (page) {
    case AgentChatPageIndex:
        return 1;
    case IntegrationsPageIndex:
        return 2;
    case SettingsPageIndex:
        return 3;
    default:
        return 0;
    }
}

std::optional<int> pageOfTab(int tab)
{
    switch (tab) {
    case 0:
        return HomePageIndex;
    case 1:
        return AgentChatPageIndex;
    case 2:
        return IntegrationsPageIndex;
    case 3:
        return SettingsPageIndex;
    default:
        return std::nullopt;
    }
}

// Groups are tested by range because Settings also holds the two log pages, 10 and 11, which have
// no menu entry. Page 12, the assistant, belongs to no sidebar destination.
bool destinationHoldsPage(int destination, int page)
{
    if (destination == 1)
        return page >= 1 && page <= 3;
    if (destination == 4)
        return page >= 6 && page <= 11;
    return pageOfDestination(destination) == page;
}

} // namespace zavoriz

// The page of each integration passes the layout check at each window size in both themes:
// Oura, Polar, Garmin Connect and Apple Health beside the narrowed list (also with the main navigation's
// sidebar open, where the panel is narrowest), and as a pushed page on a phone-sized window
// (screenshots integration_<name>_<size>_<theme>.png).

#include "journeys/layout_journey.h"

#include "app/views/zavoriz_app.h"
#include "common_components/popover_controller.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "common_components/views/labeled_data.h"
#include "providers/integrations.h"
#include "integrations/views/integration_page_parts.h"
#include "integrations/views/integration_view.h"
#include "integrations/views/integrations_page.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "navigation/zavoriz_destination.h"

#include <QPointer>
#include <QTest>

namespace zavoriz::testing {
namespace {

class IntegrationsLayout : public LayoutJourney {
protected:
    IntegrationsPage *openIntegrations()
    {
        if (isNarrow())
            [&] { ASSERT_NO_FATAL_FAILURE(showCompactTab(2)); }();
        else
            [&] { ASSERT_NO_FATAL_FAILURE(showPage(IntegrationsPageIndex)); }();
        IntegrationsPage *page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = firstShown<IntegrationsPage>(&window())) != nullptr; }));
        return page;
    }

    // The entry's page, beside the list once it has narrowed, or pushed on a phone.
    QWidget *openEntry(IntegrationsPage *page, const AvailableIntegration &entry)
    {
        page->tap(entry);
        QWidget *shown = nullptr;
        const bool opened = waitUntil([&] {
            if (isNarrow()) {
                ZavorizPageStack &pages = *app().root().pageStack();
                shown = pages.canPop() ? pages.topPage() : nullptr;
            } else {
                shown = page->panel();
                if (page->listWidth() != page->listTargetWidth())
                    return false;
            }
            return shown && shown->isVisible();
        });
        EXPECT_TRUE(opened) << entry.displayName.toStdString();
        settle();
        return opened ? shown : nullptr;
    }
};

TEST_P(IntegrationsLayout, ThePageOfEachIntegration)
{
    IntegrationsPage *page = openIntegrations();
    ASSERT_NE(page, nullptr);
    struct Entry {
        AvailableIntegration integration;
        const char *name;
    };
    const Entry entries[] = {{AvailableIntegration::oura(), "oura"},
                             {AvailableIntegration::polar(), "polar"},
                             {AvailableIntegration::garmin(), "garmin"},
                             {AvailableIntegration::appleHealth(), "apple_health"}};
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        QWidget *shown = openEntry(page, entry.integration);
        ASSERT_NE(shown, nullptr);
        checkView(QStringLiteral("integration_") + QString::fromLatin1(entry.name));
        popPushedPages();
    }
    // Garmin's metric types read as names; the variable is in the chip's tooltip.
    QWidget *garmin = openEntry(page, AvailableIntegration::garmin());
    ASSERT_NE(garmin, nullptr);
    auto *chips = garmin->findChild<MetricChips *>(QStringLiteral("metricChips"));
    ASSERT_NE(chips, nullptr);
    bool foundPaceMax = false;
    for (OutlinedText *chip : chips->findChildren<OutlinedText *>()) {
        EXPECT_FALSE(chip->shownText().startsWith(QLatin1String("garmin.")))
            << chip->shownText().toStdString();
        if (chip->toolTip().contains(QLatin1String("garmin.training.pace_max"))) {
            foundPaceMax = true;
            EXPECT_EQ(chip->shownText(), QStringLiteral("Maximum pace"));
        }
    }
    EXPECT_TRUE(foundPaceMax);
    if (isNarrow()) {
        popPushedPages();
        return;
    }
    // With the main navigation's sidebar open, the panel is at its narrowest.
    struct RestoreSidebar {
        LayoutJourney *journey;
        ~RestoreSidebar() { journey->setSidebarOpen(false); }
    } restore{this};
    ASSERT_NO_FATAL_FAILURE(setSidebarOpen(true));
    checkView(QStringLiteral("integration_garmin_sidebar_open"));
}

// The palette's "Refresh Polar for time range" asks for the range first, and the time-range
// picker in that dialog opens its calendar pop-up over it. Both are left with Escape: no sync
// starts.
TEST_P(IntegrationsLayout, TheManualSyncRangeAndItsCalendar)
{
    ASSERT_NO_FATAL_FAILURE(runFromPalette(QStringLiteral("polar for time range"),
                                           QStringLiteral("Refresh Polar for time range")));
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    checkView(QStringLiteral("integration_manual_sync_range"), dialog);
    QPointer<ZavorizWidgetTimeRangePicker> picker = dialog->findChild<ZavorizWidgetTimeRangePicker *>();
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(picker->dateRangeButton()));
    ASSERT_TRUE(waitUntil([&] { return picker && picker->calendarPopover().isOpen(); }));
    checkView(QStringLiteral("sync_range_calendar"), [picker]() -> QWidget * {
        for (QWidget *w = picker ? picker->rangeCalendar() : nullptr; w; w = w->parentWidget())
            if (qobject_cast<AnchoredPopover *>(w))
                return w;
        return nullptr;
    });
    closeDialogs();
}

LAYOUT_JOURNEY_AT_ALL_SIZES(IntegrationsLayout);

} // namespace
} // namespace zavoriz::testing

// The widget editors through the real window: a dashboard holding the widget, its "Edit widget"
// button, the edit panel beside the grid, and the athlete's mouse and keys in the editor; what
// the panel then shows and what the dashboard file holds.

#include "journeys/journey.h"

#include "chat/views/agent_chat_page.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_tabs.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/progress/views/progress_bar_editor.h"
#include "core/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_activity.h"
#include "support/test_support.h"
#include "home/dashboard_grid_v2/views/dashboard_grid.h"
#include "home/dashboard_grid_v2/views/dashboard_grid_layout_view.h"
#include "home/dashboard_grid_v2/views/dashboard_widget_with_action_buttons.h"
#include "home/home_page_controller.h"
#include "home/views/home_page.h"
#include "home/views/home_page_top_actions.h"
#include "home/widget_edit/views/edit_widget_panel.h"
#include "home/widget_add/question_response.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/zavoriz_destination.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

namespace zavoriz::testing {
namespace {

class WidgetEditorJourney : public Journey {
protected:
    HomePageController &home() const { return app().registry().get<HomePageController>(); }

    // Opens a dashboard of its own holding only this widget, and waits for its grid item.
    void openDashboardWith(const ZavorizWidget &widget)
    {
        ASSERT_NO_FATAL_FAILURE(openDashboardOfItsOwn(
            QStringLiteral("Editor ") + widget.name + QLatin1Char(' ') + sizeName(), {widget}));
        ASSERT_TRUE(waitUntil([&] { return gridItem(widget.id) != nullptr; }));
    }
    DashboardWidgetWithActionButtons *gridItem(const QString &id) const
    {
        for (auto *item : homePage()->findChildren<DashboardWidgetWithActionButtons *>())
            if (item->widget().id == id && item->isVisible())
                return item;
        return nullptr;
    }
    // Hovers the grid item and clicks its "Edit widget" button; waits for the panel.
    void openEditor(const QString &id)
    {
        DashboardWidgetWithActionButtons *item = gridItem(id);
        ASSERT_NE(item, nullptr);
        ASSERT_NO_FATAL_FAILURE(pointAt(item));
        ASSERT_TRUE(waitUntil([&] { return item->isActionBarShown(); }));
        auto *edit = item->findChild<KitButton *>(QStringLiteral("Edit widget"));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(waitUntil([&] { return edit->isVisible(); }));
        click(edit);
        ASSERT_TRUE(
            waitUntil([&] { return homePage()->sidePanel() && homePage()->sidePanel()->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(waitForPanelInPlace());
    }
    // The panel has slid in: a person clicks into it once it stands beside the grid.
    void waitForPanelInPlace()
    {
        ASSERT_TRUE(waitUntil([&] {
            QFrame *frame = homePage()->sidePanelFrame();
            return frame && frame->isVisible() &&
                   frame->mapTo(&window(), QPoint(frame->width(), 0)).x() <= window().width();
        })) << (homePage()->sidePanelFrame()
                    ? homePage()
                          ->sidePanelFrame()
                          ->mapTo(&window(), QPoint(homePage()->sidePanelFrame()->width(), 0))
                          .x()
                    : -1)
            << " visible " << (homePage()->sidePanelFrame() && homePage()->sidePanelFrame()->isVisible())
            << " window " << window().width();
    }
    QWidget *panel() const { return homePage()->sidePanel(); }
    // The stored record of the widget, as the dashboard file holds it now.
    std::optional<ZavorizWidget> stored(const QString &id) const
    {
        QFuture<std::vector<ZavorizWidget>> read =
            home().repository().getDashboardWidgets(home().currentDashboard());
        waitUntil([&] { return read.isFinished(); });
        for (const ZavorizWidget &w : read.result())
            if (w.id == id)
                return w;
        return std::nullopt;
    }
    // The variables the clock editor's rows show, in order.
    QStringList shownClockRows() const
    {
        QStringList rows;
        if (!panel())
            return rows;
        for (QWidget *row : panel()->findChildren<QWidget *>())
            if (row->property("variable").isValid() && row->isVisible())
                rows << row->property("variable").toString();
        return rows;
    }
    static void spin()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
};

const QString bedtime = QStringLiteral("oura.sleep.bedtime_start");
const QString wakeUp = QStringLiteral("oura.sleep.bedtime_end");
const QString trainingStart = QStringLiteral("garmin.training.start_time");

// The "AI Chat" tab of a panel opened before any other chat of the application holds the
// widget's own chat: its name, the question and the hint of the field.
TEST_P(WidgetEditorJourney, TheAssistantTabHoldsTheWidgetsChat)
{
    ZavorizWidget value =
        newClassicWidget(QStringLiteral("Ask ") + sizeName(), ZavorizWidgetType::QueryValue);
    ASSERT_NO_FATAL_FAILURE(openDashboardWith(value));
    ASSERT_NO_FATAL_FAILURE(openEditor(value.id));
    auto *shownPanel = qobject_cast<EditWidgetPanel *>(panel());
    ASSERT_NE(shownPanel, nullptr);
    ZavorizTabs *tabs = shownPanel->tabs();
    ASSERT_EQ(tabs->tabBar()->tabText(1), "AI Chat");
    keepWindowActive();
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_TRUE(waitUntil([&] { return tabs->currentIndex() == 1; }));
    QWidget *page = tabs->page(1);
    ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    auto *chat = page->findChild<AgentChatApp *>();
    ASSERT_NE(chat, nullptr) << "the tab shows no chat";
    QStringList texts;
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisibleTo(page))
            texts << label->text();
    EXPECT_TRUE(texts.contains(value.name)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("What you want to change about this widget?"))
        << texts.join(" | ").toStdString();
    auto *field = chat->findChild<QPlainTextEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Describe the changes...");
    screenshot(QStringLiteral("edit_panel_assistant_tab"));
    home().setAddWidgetPanelShown(false);
    home().clearSelectedWidget();
}

// A wheel over the closed boxes scrolls the panel and picks nothing; each row's X removes its
// own variable, and the panel shows and stores the rest.
TEST_P(WidgetEditorJourney, TheClockEditorChangesOnlyWhatThePointerChose)
{
    ZavorizWidget clock =
        newClassicWidget(QStringLiteral("Clock ") + sizeName(), ZavorizWidgetType::ClockGraph);
    ClockGraphConfiguration config;
    config.id = clock.id;
    config.variables = {bedtime, wakeUp, trainingStart};
    clock.clockGraphConfiguration = config;
    ASSERT_NO_FATAL_FAILURE(openDashboardWith(clock));
    ASSERT_NO_FATAL_FAILURE(openEditor(clock.id));
    ASSERT_TRUE(waitUntil([&] {
        return shownClockRows() == QStringList({bedtime, wakeUp, trainingStart});
    })) << shownClockRows().join(", ").toStdString();

    auto *picker = firstShown<QuerableMetricsDropdown2>(panel(), QStringLiteral("widgetMetricPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->triggerText(), "Metric");
    // Down the panel over the metric box and the clock format's box.
    QComboBox *format = nullptr;
    for (ZavorizDropdownButton *dropdown : shown<ZavorizDropdownButton>(panel()))
        if (dropdown->comboBox())
            format = dropdown->comboBox();
    ASSERT_NE(format, nullptr);
    const QString formatBefore = format->currentText();
    EXPECT_FALSE(wheelTaken(format, -3));
    EXPECT_FALSE(wheelTaken(picker->findChild<QAbstractButton *>(), -3));
    EXPECT_FALSE(wheelTaken(picker->findChild<QAbstractButton *>(), 3));
    spin();
    EXPECT_EQ(format->currentText(), formatBefore);
    EXPECT_EQ(shownClockRows(), QStringList({bedtime, wakeUp, trainingStart}));
    ASSERT_TRUE(stored(clock.id) && stored(clock.id)->clockGraphConfiguration);
    EXPECT_EQ(stored(clock.id)->clockGraphConfiguration->variables,
              QStringList({bedtime, wakeUp, trainingStart}));
    EXPECT_EQ(stored(clock.id)->clockGraphConfiguration->clockFormat, ClockFormat::Hour12);

    // The middle row's X, then the first row's X.
    for (const QString &removed : {wakeUp, bedtime}) {
        SCOPED_TRACE(removed.toStdString());
        QWidget *row = nullptr;
        for (QWidget *candidate : panel()->findChildren<QWidget *>())
            if (candidate->property("variable").toString() == removed && candidate->isVisible())
                row = candidate;
        ASSERT_NE(row, nullptr);
        auto *close = row->findChild<ZavorizIconButton *>();
        ASSERT_NE(close, nullptr);
        for (QScrollArea *scroll : panel()->findChildren<QScrollArea *>())
            if (scroll->widget() && scroll->widget()->isAncestorOf(close))
                scroll->ensureWidgetVisible(close);
        spin();
        const QStringList before = shownClockRows();
        auto *shownPanel = qobject_cast<EditWidgetPanel *>(panel());
        ASSERT_NE(shownPanel, nullptr);
        const QList<int> scrolled = shownPanel->viewState().scrolls;
        click(close);
        QStringList expected = before;
        expected.removeOne(removed);
        ASSERT_TRUE(waitUntil([&] { return shownClockRows() == expected; }))
            << shownClockRows().join(", ").toStdString();
        // The panel built again over the new record stays where the athlete was.
        ASSERT_TRUE(waitUntil([&] {
            auto *rebuilt = qobject_cast<EditWidgetPanel *>(panel());
            if (!rebuilt || rebuilt == shownPanel)
                return false;
            const QList<QScrollArea *> scrolls = rebuilt->findChildren<QScrollArea *>();
            if (scrolls.size() != scrolled.size())
                return false;
            for (int i = 0; i < scrolls.size(); ++i) {
                const QScrollBar *bar = scrolls[i]->verticalScrollBar();
                if (bar->value() != std::min(scrolled[i], bar->maximum()) ||
                    (scrolled[i] > 0 && bar->maximum() == 0))
                    return false;
            }
            return true;
        })) << "scrolled to "
            << (scrolled.isEmpty() ? -1 : scrolled.last());
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<ZavorizWidget> record = stored(clock.id);
            return record && record->clockGraphConfiguration &&
                   record->clockGraphConfiguration->variables == expected;
        }));
    }
    EXPECT_EQ(shownClockRows(), QStringList({trainingStart}));
    screenshot(QStringLiteral("clock_editor_after_removals"));
    home().setAddWidgetPanelShown(false);
    home().clearSelectedWidget();
}

// A target typed into the field and left without Enter is stored: by another setting taking the
// keyboard, or by closing the panel.
TEST_P(WidgetEditorJourney, TheProgressTargetTypedIsKeptWithoutEnter)
{
    ZavorizWidget bar =
        newClassicWidget(QStringLiteral("Distance ") + sizeName(), ZavorizWidgetType::ProgressBar);
    bar.progressTarget = ProgressTarget{CalculationType::Sum, ProgressTargetGranularity::Monthly, 30,
                                        QStringLiteral("garmin.training.distance"), LimitType::LessThan};
    ASSERT_NO_FATAL_FAILURE(openDashboardWith(bar));
    ASSERT_NO_FATAL_FAILURE(openEditor(bar.id));

    struct Leaving {
        const char *name;
        const char *typed;
        double stored;
    };
    const Leaving cases[] = {{"the panel's close button", "45", 45}, {"another setting", "120.5", 120.5}};
    for (const Leaving &leaving : cases) {
        SCOPED_TRACE(leaving.name);
        if (!panel() || !panel()->isVisible())
            ASSERT_NO_FATAL_FAILURE(openEditor(bar.id));
        auto *picker = firstShown<QuerableMetricsDropdown2>(panel(), QStringLiteral("widgetMetricPicker"));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->triggerText(), "garmin.training.distance");
        auto *editor = firstShown<ProgressBarEditor>(panel());
        ASSERT_NE(editor, nullptr);
        ZavorizTextFieldWithSave *target = editor->targetField();
        QLineEdit *line = target->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        click(line);
        ASSERT_TRUE(waitUntil([&] { return line->hasFocus(); }));
        line->selectAll();
        typeIntoFocus(QString::fromLatin1(leaving.typed));
        EXPECT_EQ(line->text(), QString::fromLatin1(leaving.typed));
        if (QString::fromLatin1(leaving.name) == "another setting") {
            QComboBox *type = editor->typeDropdown()->comboBox();
            ASSERT_NE(type, nullptr);
            type->setFocus(Qt::TabFocusReason); // as Tab takes the keyboard to the next setting
        } else {
            auto *close = panel()->findChild<KitButton *>(QStringLiteral("editWidgetPanelClose"));
            ASSERT_NE(close, nullptr);
            click(close);
            ASSERT_TRUE(waitUntil([&] { return !home().editingWidget(); }));
            // Gone from the window, as a person sees it before opening it again.
            ASSERT_TRUE(waitUntil(
                [&] { return !homePage()->sidePanelFrame() || !homePage()->sidePanelFrame()->isVisible(); }));
        }
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<ZavorizWidget> record = stored(bar.id);
            return record && record->progressTarget && record->progressTarget->target == leaving.stored;
        })) << stored(bar.id)->progressTarget->target;
        EXPECT_EQ(stored(bar.id)->progressTarget->variable, "garmin.training.distance");
    }
    // Reopened, the editor starts from the stored target.
    home().setAddWidgetPanelShown(false);
    home().clearSelectedWidget();
    ASSERT_TRUE(waitUntil(
        [&] { return !homePage()->sidePanelFrame() || !homePage()->sidePanelFrame()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(openEditor(bar.id));
    auto *editor = firstShown<ProgressBarEditor>(panel());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->targetField()->findChild<QLineEdit *>()->text(), "120.5");
    screenshot(QStringLiteral("progress_editor_target_kept"));
    home().setAddWidgetPanelShown(false);
    home().clearSelectedWidget();
}

// In edit mode every item shows its buttons, and a click where the pointer is on one of them
// does what the button says: "Export widget" opens the widget's export, "Copy widget" adds the
// copy. The click goes to the window at that place, as the pointer's does.
TEST_P(WidgetEditorJourney, InEditModeTheWidgetsButtonsTakeTheClicks)
{
    ZavorizWidget value =
        newClassicWidget(QStringLiteral("Buttons ") + sizeName(), ZavorizWidgetType::QueryValue);
    value.width = 2;
    value.height = 2;
    ASSERT_NO_FATAL_FAILURE(openDashboardWith(value));
    auto *edit = firstShown<KitButton>(&window(), QStringLiteral("editDashboardButton"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(edit));
    ASSERT_TRUE(waitUntil([&] { return home().isEditingDashboard(); }));
    // The grid builds its items anew when the dashboard changes: each step looks its item up.
    ASSERT_TRUE(waitUntil([&] { return gridItem(value.id) && gridItem(value.id)->isActionBarShown(); }));
    // Where a person's pointer presses: the window at the button's place on screen.
    const auto pressOnScreen = [&](const QString &tooltip) {
        DashboardWidgetWithActionButtons *item = gridItem(value.id);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(waitUntil([&] { return item->isActionBarShown(); }));
        auto *button = item->findChild<KitButton *>(tooltip);
        ASSERT_NE(button, nullptr) << tooltip.toStdString();
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
        keepWindowActive();
        const QPoint at = button->mapTo(&window(), button->rect().center());
        QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {}, at);
    };

    ASSERT_NO_FATAL_FAILURE(pressOnScreen(QStringLiteral("Export widget")));
    ASSERT_TRUE(waitUntil([&] {
        return firstShown<QWidget>(&window(), QStringLiteral("ExportWidgetDialog"));
    })) << "the export of the widget did not open";
    screenshot(QStringLiteral("edit_mode_export_widget"));
    app().tidy();
    ASSERT_TRUE(home().isEditingDashboard());

    ASSERT_NO_FATAL_FAILURE(pressOnScreen(QStringLiteral("Copy widget")));
    ASSERT_TRUE(waitUntil([&] { return home().widgets().size() == 2; })) << "no copy was added";
    EXPECT_EQ(home().widgets().back().name, QStringLiteral("Copy of ") + value.name);
    // A press on the item away from its buttons still takes it for a move: nothing opens.
    DashboardWidgetWithActionButtons *item = gridItem(value.id);
    ASSERT_NE(item, nullptr);
    const QPoint body = item->mapTo(&window(), QPoint(item->width() / 4, item->height() - 8));
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {}, body);
    QCoreApplication::processEvents();
    EXPECT_EQ(firstShown<QWidget>(&window(), QStringLiteral("ExportWidgetDialog")), nullptr);
    home().setEditing(false);
    // Tidy for the next case: the row of top actions has shrunk away.
    ASSERT_TRUE(
        waitUntil([&] { return !home().isEditingDashboard() && !homePage()->topActions()->isVisible(); }));
}

// Data stored while a dashboard is open (an import, a sync) reaches its widgets without a
// refresh by hand: each of them reads again.
TEST_P(WidgetEditorJourney, StoredDataMakesTheOpenDashboardsWidgetsReadAgain)
{
    ZavorizWidget value =
        newClassicWidget(QStringLiteral("Store ") + sizeName(), ZavorizWidgetType::QueryValue);
    ASSERT_NO_FATAL_FAILURE(openDashboardWith(value));
    AbstractZavorizWidgetController *controller = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        controller = app().registry().find<AbstractZavorizWidgetController>(value.id);
        return controller && controller->fetchNumber() > 0;
    }));
    // The fetches of the opening have ended.
    QFuture<void> opened = home().refreshWidget(value);
    ASSERT_TRUE(waitUntil([&] { return opened.isFinished(); }));
    const quint64 before = controller->fetchNumber();

    OuraActivity activity;
    activity.id = QStringLiteral("store-change-") + sizeName();
    activity.day = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    activity.metSampleTimeStamp = activity.day;
    activity.steps = 4200;
    QFuture<int> stored = app().registry().get<ZavorizDatabase>().transaction<int>([activity](Connection &c) {
        insertRow(c, ouraActivitySummaryTable(), activity);
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return stored.isFinished(); }));
    EXPECT_TRUE(waitUntil([&] { return controller->fetchNumber() > before; }))
        << "the widget did not read the stored data again";
}

// Two records that share their top left slot: the grid shows the second beside the first. An
// editor saving the first (its time range, say) moves it to the end of the list; both keep the
// places they are shown at.
TEST_P(WidgetEditorJourney, AWidgetSavedByItsEditorKeepsItsPlaceOnTheGrid)
{
    ZavorizWidget first =
        newClassicWidget(QStringLiteral("Place A ") + sizeName(), ZavorizWidgetType::QueryValue);
    ZavorizWidget second =
        newClassicWidget(QStringLiteral("Place B ") + sizeName(), ZavorizWidgetType::QueryValue);
    for (ZavorizWidget *w : {&first, &second}) {
        w->x = 0;
        w->y = 0;
        w->width = 2;
        w->height = 2;
    }
    ASSERT_NO_FATAL_FAILURE(openDashboardOfItsOwn(QStringLiteral("Places ") + sizeName(), {first, second}));
    ASSERT_TRUE(waitUntil([&] { return gridItem(first.id) && gridItem(second.id); }));
    DashboardGridLayoutView *view = homePage()->grid()->layoutView();
    const std::optional<DashboardItemLayout> firstShown = view->layoutOf(first.id);
    const std::optional<DashboardItemLayout> secondShown = view->layoutOf(second.id);
    ASSERT_TRUE(firstShown && secondShown);
    ASSERT_EQ(firstShown->y, 0);
    ASSERT_NE(*firstShown, *secondShown);

    ZavorizWidget edited = first;
    edited.timeRange.quickSelection = ZavorizWidgetTimeRangeQuickSelection::PastRolling365Days;
    const int builds = homePage()->grid()->buildCount();
    QFuture<void> saved = home().modifyWidget(edited);
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    ASSERT_EQ(home().widgets().back().id, first.id);
    ASSERT_TRUE(waitUntil([&] { return homePage()->grid()->buildCount() > builds && gridItem(first.id); }));
    EXPECT_EQ(view->layoutOf(first.id), firstShown);
    EXPECT_EQ(view->layoutOf(second.id), secondShown);
}

JOURNEY_AT_BOTH_SIZES(WidgetEditorJourney);

} // namespace
} // namespace zavoriz::testing

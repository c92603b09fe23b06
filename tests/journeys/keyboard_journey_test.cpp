// The dashboard page from the keyboard alone: the side panels take the focus when they open, Tab
// moves within them and Escape closes them, and the focus comes back to the control that opened
// a panel or a dialog.

#include "journeys/journey.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "core/service_registry.h"
#include "support/test_support.h"
#include "home/home_page_controller.h"
#include "home/views/home_page.h"
#include "home/views/home_page_top_actions.h"
#include "navigation/zavoriz_destination.h"

#include <QApplication>
#include <QFrame>
#include <QTest>

namespace zavoriz::testing {
namespace {

// Each test opens a dashboard in edit mode, sends keys to the control that holds the focus and
// reads the outcome from QApplication::focusWidget(). Panels, dialogs and focus may change some
// time after a key, so the tests wait on a condition before they send the next one.
class KeyboardJourney : public Journey {
protected:
    HomePageController &home() const { return app().registry().get<HomePageController>(); }

    // A dashboard of its own holding one widget, open in edit mode.
    void openEditedDashboard(const ZavorizWidget &widget)
    {
        // The size is part of the name because the runs at both sizes share one app and its stored
        // dashboards.
        ASSERT_NO_FATAL_FAILURE(openDashboardOfItsOwn(QStringLiteral("Keyboard ") + sizeName(), {widget}));
        if (!home().isEditingDashboard())
            home().setEditing(true);
        // topAction() looks controls up by text or position, so the edit mode's longer row of
        // controls has to be there first.
        ASSERT_TRUE(waitUntil([&] { return homePage()->topActions()->controls().size() > 3; }));
        keepWindowActive();
    }
    // The top action of that text (an icon button has none: its position then).
    KitButton *topAction(const QString &text, int position = -1) const
    {
        const QList<KitButton *> controls = homePage()->topActions()->controls();
        // The position counts all controls from 0, those with a text included. With an empty text
        // and the default -1 nothing matches, and the result is null.
        for (int i = 0; i < controls.size(); ++i)
            if ((!text.isEmpty() && controls[i]->text() == text) || (text.isEmpty() && i == position))
                return controls[i];
        return nullptr;
    }
    bool focusInPanel() const
    {
        QWidget *focused = QApplication::focusWidget();
        QFrame *frame = homePage()->sidePanelFrame();
        // isAncestorOf() is false for the frame itself, so focus on the frame needs its own
        // comparison.
        return focused && frame && frame->isVisible() && (focused == frame || frame->isAncestorOf(focused));
    }
    bool panelClosed() const
    {
        // Both the controller's state and the page's panel widget must be gone; waiting on one of
        // them alone could end too early.
        return !home().isAddWidgetPanelOpen() && !home().editingWidget() && !homePage()->sidePanel();
    }
    // Tab moves the focus on within the open panel.
    void tabWithinPanel()
    {
        // Needs a focused widget, so callers wait for focusInPanel() first. The two checks
        // complement each other: a Tab that does nothing passes the first, one that leaves the
        // panel passes the second.
        QWidget *before = QApplication::focusWidget();
        press(before, Qt::Key_Tab);
        EXPECT_TRUE(focusInPanel()) << (QApplication::focusWidget()
                                            ? QApplication::focusWidget()->metaObject()->className()
                                            : "no focus");
        EXPECT_NE(QApplication::focusWidget(), before);
    }
};

TEST_P(KeyboardJourney, TheAddWidgetPanelOpensClosesAndGivesTheFocusBack)
{
    ASSERT_NO_FATAL_FAILURE(openEditedDashboard(
        newClassicWidget(QStringLiteral("Keys ") + sizeName(), ZavorizWidgetType::ProgressBar)));
    KitButton *add = topAction(QStringLiteral("Add widget"));
    ASSERT_NE(add, nullptr);
    // The button must hold the focus before Return is pressed, as it is the place the focus is
    // expected to return to.
    add->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), add);
    press(add, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return home().isAddWidgetPanelOpen() && focusInPanel(); }));
    ASSERT_NO_FATAL_FAILURE(tabWithinPanel());
    press(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return panelClosed(); }));
    // Checked without a further wait: the focus has to be back by the time the panel counts as
    // closed.
    EXPECT_EQ(QApplication::focusWidget(), add);
}

TEST_P(KeyboardJourney, EscapeClosesTheEditPanelAsItsCloseButtonDoes)
{
    const ZavorizWidget widget =
        newClassicWidget(QStringLiteral("Keys ") + sizeName(), ZavorizWidgetType::ProgressBar);
    ASSERT_NO_FATAL_FAILURE(openEditedDashboard(widget));
    ASSERT_FALSE(home().widgets().empty());
    // The editor is opened by a direct call, not from a focused button, so this test checks only
    // that the panel closes, not where the focus goes.
    homePage()->openWidgetEditor(home().widgets().front());
    ASSERT_TRUE(waitUntil([&] { return home().editingWidget() && focusInPanel(); }));
    ASSERT_NO_FATAL_FAILURE(tabWithinPanel());
    ASSERT_NO_FATAL_FAILURE(tabWithinPanel());
    press(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return panelClosed(); }));
    EXPECT_FALSE(home().isAddWidgetPanelOpen());
}

TEST_P(KeyboardJourney, TheFocusComesBackToTheButtonThatOpenedADialog)
{
    ASSERT_NO_FATAL_FAILURE(openEditedDashboard(
        newClassicWidget(QStringLiteral("Keys ") + sizeName(), ZavorizWidgetType::ProgressBar)));
    KitButton *rename = topAction({}, 1); // the pencil: "Rename dashboard"
    ASSERT_NE(rename, nullptr);
    rename->setFocus(Qt::TabFocusReason);
    press(rename, Qt::Key_Return);
    ZavorizDialog *dialog = nullptr;
    // The lambda also stores the dialog it finds, which the next wait uses to tell whether the
    // focus has moved inside.
    ASSERT_TRUE(waitUntil([&] { return (dialog = ZavorizDialog::topmost(&window())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == dialog || dialog->isAncestorOf(focused));
    }));
    press(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ZavorizDialog::topmost(&window()) == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), rename);
}

JOURNEY_AT_BOTH_SIZES(KeyboardJourney);

} // namespace
} // namespace zavoriz::testing

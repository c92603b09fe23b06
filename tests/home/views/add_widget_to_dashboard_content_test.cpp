// The chooser of the dashboard a widget from an assistant answer goes to, in a real dialog.

#include "home/views/add_widget_to_dashboard_content.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <stdexcept>

namespace zavoriz {
namespace {

// One call of the chooser's handler, kept so that a test can count the calls and look at what was
// passed.
struct Added {
    Value map;
    QString dashboard;
};

class AddWidgetToDashboardChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyApplicationTheme(false);
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        window->show();
    }

    // Opens the chooser in a dialog; the handler records and then runs `then`.
    AddWidgetToDashboardContent *open(std::function<void()> then = {})
    {
        // The map is kept in widgetMap, so a test can check that the chooser hands back the same
        // value it was given.
        ValueMap map;
        map.insert(QStringLiteral("type"), Value(QStringLiteral("graph")));
        map.insert(QStringLiteral("name"), Value(QStringLiteral("Calories")));
        widgetMap = Value(map);
        chooser = new AddWidgetToDashboardContent(widgetMap, [this, then](const Value &m, const QString &d) {
            // Recorded before `then` runs, so a call is counted even when `then` throws.
            added.push_back({m, d});
            if (then)
                then();
        }, {"Main", "Recovery", "Race"});
        ZavorizDialogOptions options;
        options.title = QStringLiteral("Add to dashboard");
        ZavorizDialog::show(chooser, window.get(), options);
        QApplication::processEvents();
        return chooser;
    }

    // No dialog over the window means a null pointer here, which is how the tests see that the
    // chooser has closed.
    bool dialogOpen() const { return ZavorizDialog::topmost(window.get()) != nullptr; }

    std::unique_ptr<QWidget> window;
    Value widgetMap;
    // Becomes null by itself if the dialog deletes its content, so the fixture is not left with a
    // dangling pointer.
    QPointer<AddWidgetToDashboardContent> chooser;
    std::vector<Added> added;
};

TEST_F(AddWidgetToDashboardChooser, AddWithoutChoosingGoesToTheFirstDashboardAndCloses)
{
    open();
    // "Main" is the first of the three names given in open(), so it is the choice when the user
    // touches nothing.
    EXPECT_EQ(chooser->dropdown()->shownText(), "Main");
    chooser->addButton()->click();
    // Gives the closing its turn in the event loop before dialogOpen() is asked.
    QApplication::processEvents();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].dashboard, "Main");
    EXPECT_EQ(added[0].map, widgetMap);
    EXPECT_FALSE(dialogOpen());
}

TEST_F(AddWidgetToDashboardChooser, TheChosenDashboardIsHandedBack)
{
    open();
    chooser->choose("Race");
    EXPECT_EQ(chooser->dropdown()->shownText(), "Race");
    chooser->addButton()->click();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].dashboard, "Race");
}

TEST_F(AddWidgetToDashboardChooser, CancelNeverAdds)
{
    open();
    chooser->cancelButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(added.empty());
    EXPECT_FALSE(dialogOpen());
}

TEST_F(AddWidgetToDashboardChooser, AFailingHandlerDoesNotKeepTheDialogOpen)
{
    open([] { throw std::runtime_error("disk full"); });
    // Calls add() directly instead of clicking the button, because an exception must not travel
    // through Qt's signal delivery. The exception has to reach the caller, and the dialog has to
    // close all the same.
    EXPECT_THROW(chooser->add(), std::runtime_error);
    QApplication::processEvents();
    EXPECT_EQ(added.size(), 1u);
    EXPECT_FALSE(dialogOpen());
}

}  // namespace
}  // namespace zavoriz

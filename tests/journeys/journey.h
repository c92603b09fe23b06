#pragma once

// The base of every journey: the shared app (journey_app.h) at one of the two window sizes a
// desktop user meets, 1000 x 800 (the smallest window) and 1400 x 900, driven with QTest events
// on the real buttons and fields, as a person would.
//
//   class ImportJourney : public Journey {};
//   TEST_P(ImportJourney, ...) { showPage(SessionExplorerPageIndex); click(button); ... }
//   JOURNEY_AT_BOTH_SIZES(ImportJourney);
//
// Each case starts tidy (no dialog, pushed page or in-app window; the Home page) and leaves the
// app tidy; what it stored (sessions, tags, dashboards) stays for the cases after it, so a
// journey prepares what it needs itself and names what it adds uniquely (sizeName()). Waits are
// on conditions (waitUntil), never fixed sleeps.

#include "journeys/journey_app.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace zavoriz {

class BaseNavigation;
class CommandDialog;
class HomePage;
class PlanningPage;
class ZavorizToaster;
struct ZavorizWidget;

namespace testing {

// A page of the navigation a journey visits, with the name its screenshots carry.
struct JourneyPage {
    int page;
    const char *name;
};
// Every page of the navigation and the two log pages, in the order the journeys visit them.
QList<JourneyPage> everyJourneyPage();

class Journey : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override;
    void TearDown() override;

    JourneyApp &app() const { return *m_app; }
    BaseNavigation &navigation() const { return m_app->navigation(); }
    QWidget &window() const;
    ZavorizToaster &toaster() const;
    // "1000x800" or "1400x900".
    QString sizeName() const;

    // Waits (on the event loop) until the condition holds; false when it did not in time.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);
    // The window's width has settled in the navigation and the sidebar is not moving.
    bool sidebarHasSettled() const;
    // A left click in the middle of the widget, which must be shown and enabled.
    void click(QWidget *widget);
    // The pointer comes onto the middle of the widget: the move, and the enter event the
    // offscreen platform does not send of itself.
    void pointAt(QWidget *widget);
    // The main window has the keyboard again (the offscreen platform leaves no window active
    // when a pop-up window, such as a drop-down's list, closes; a desktop gives it back).
    void keepWindowActive();
    // Types the text into the widget that has the keyboard focus, as keys.
    void typeIntoFocus(const QString &text);
    static void press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Shows a page of the main navigation the way a person gets there: the sidebar's items
    // (the popup of a group while the sidebar is collapsed), and for the two log pages the
    // settings page's buttons. Waits until the page is shown.
    void showPage(int page);
    // The dashboards' page of the navigation; nullptr before it is built.
    HomePage *homePage() const;
    // The home page on the dashboard of this name, made with these widgets when there is none of
    // that name; waits until the dashboard has loaded.
    void openDashboardOfItsOwn(const QString &name, const std::vector<ZavorizWidget> &widgets);
    // The planning page through the sidebar, once its planner (templates and the month) stands;
    // nullptr with a failure when it does not come.
    PlanningPage *openPlanner();
    // The shown widgets of type T below `root` (with that object name when one is given).
    template <typename T> static QList<T *> shown(const QWidget *root, const QString &objectName = {})
    {
        QList<T *> found;
        for (T *widget : root->findChildren<T *>(objectName))
            if (widget->isVisible())
                found << widget;
        return found;
    }
    template <typename T> static T *firstShown(const QWidget *root, const QString &objectName = {})
    {
        const QList<T *> found = shown<T>(root, objectName);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The row of the open palette that shows the command of that name, or -1.
    static int shownCommandPosition(const CommandDialog &palette, const QString &name);

    // Grabs the main window into build/screenshots/journey_<name>_<size>.png.
    void screenshot(const QString &name);

private:
    JourneyApp *m_app = nullptr;
};

std::string journeySizeName(const ::testing::TestParamInfo<QSize> &info);

#define JOURNEY_AT_BOTH_SIZES(Suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Sizes, Suite, ::testing::Values(QSize(1000, 800), QSize(1400, 900)),                  \
                             ::zavoriz::testing::journeySizeName)

}  // namespace testing
}  // namespace zavoriz

// Case names and failure messages show a size as "1000x800".
void PrintTo(const QSize &size, std::ostream *out);

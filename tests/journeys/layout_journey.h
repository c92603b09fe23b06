#pragma once

// The base of the layout journeys: the shared app (journey_app.h) at 1000 x 800, 1400 x 900 and
// a phone-sized window (390 x 844, the compact layout, where dialogs become sheets). Each view a
// journey opens is checked with the layout check (support/layout_audit.h) in the theme the app
// has and then in the other one, switched with the view open as a person would, and grabbed into
// build/screenshots/<view>_<size>_<theme>.png (size "1000x800", "1400x900" or "narrow").
//
//   class SettingsLayout : public LayoutJourney {};
//   TEST_P(SettingsLayout, ...) { showPage(SettingsPageIndex); checkView("settings"); }
//   LAYOUT_JOURNEY_AT_ALL_SIZES(SettingsLayout);

#include "journeys/journey.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <functional>

namespace zavoriz::testing {

class LayoutJourney : public Journey {
public:
    // On a desktop window: the main navigation's sidebar opened or folded with its toggle, as a
    // person does, once it has settled.
    void setSidebarOpen(bool open);

protected:
    static constexpr int kNarrowWidth = 390;
    static constexpr int kNarrowHeight = 844;

    void SetUp() override;
    void TearDown() override;

    bool isNarrow() const { return GetParam().width() < 600; }
    // "1000x800", "1400x900" or "narrow".
    QString sizeLabel() const;

    // Checks what the main window shows now, in both themes, and grabs a picture of each. With a
    // focus (a dialog, an in-app window) only that part is judged; a pop-up window of its own is
    // judged on its own, must lie inside the main window, and is drawn into the picture.
    void checkView(const QString &name, QWidget *focus = nullptr);
    // The same for a view that a theme switch may build anew: `find` gives it each time.
    void checkView(const QString &name, const std::function<QWidget *()> &find, bool focused = true);
    // Lets running animations end, layouts settle and deleted widgets go.
    static void settle();
    // The open dialog (a kit dialog or sheet) over the main window, waited for.
    QWidget *waitForDialog();
    // Closes the open dialogs, as Escape would.
    void closeDialogs();
    // The dialog just opened, waited for, checked as `name` and closed again.
    void checkDialog(const QString &name);
    bool isDark() const;
    void setDark(bool dark);
    // The palette from its hot key, the text typed into its search, and Enter on the command
    // with that name.
    void runFromPalette(const QString &typed, const QString &commandName);
    // In the compact layout: a tap on the tab bar's tab (0 Home, 1 assistant, 2 Integrations,
    // 3 Settings).
    void showCompactTab(int tab);
    // In the compact layout: the settings tab, then the row of the mobile settings list, which
    // pushes its page.
    void showCompactSettingsRow(const QString &title);
    // Back from every pushed page.
    void popPushedPages();
    // The shown button with this text under `root` (every widget of the app without one), the
    // last one found; nullptr when none.
    static QAbstractButton *shownButton(const QWidget *root, const QString &text);
};

std::string layoutSizeName(const ::testing::TestParamInfo<QSize> &info);

#define LAYOUT_JOURNEY_AT_ALL_SIZES(Suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Sizes, Suite,                                                                             \
                             ::testing::Values(QSize(1000, 800), QSize(1400, 900), QSize(390, 844)),                   \
                             ::zavoriz::testing::layoutSizeName)

}  // namespace zavoriz::testing

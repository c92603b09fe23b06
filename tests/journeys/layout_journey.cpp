/*
 * Brings the running app to a view, lets it come to rest, and judges the layout there in both
 * themes. The navigation helpers work through clicks, keys and page pops, wait for the expected
 * state, and then mostly call settle(), because the audit reads live widget geometry and a view
 * still in motion would give false findings. checkView is where the paths meet: it audits, sets
 * known findings aside, saves a picture and fails the case for what remains. The helpers share one
 * app across cases, so window limits, dialogs, pushed pages and the theme carry over unless
 * something puts them back.
 */
#include "journeys/layout_journey.h"

#include "app/commands/command_palette_controller.h"
#include "app/commands/views/command_dialog.h"
#include "app/views/zavoriz_app.h"
#include "app/views/zavoriz_window.h"
#include "common_components/views/ios_settings.h"
#include "app/navigation/views/base_navigation.h"
#include "app/navigation/views/desktop_sidebar_navigation.h"
#include "app/navigation/views/ios_tab_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "settings_pages/mobile/settings_page_mobile.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/views/zavoriz_dialog.h"
#include "core/service_registry.h"
#include "support/layout_audit.h"
#include "support/test_support.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QThreadPool>

#include <cstdio>

namespace zavoriz::testing {

namespace {

// Findings known and left open, each named in the note of the issue that made these journeys:
// they are listed in the output and do not fail the case. Matched by kind and by a part of the
// widget's path.
struct KnownFinding {
    LayoutFindingKind kind;
    // A plain substring, looked for in the finding's widget path and also in its detail text, so a
    // colour pair such as "#f57c00 on" can match in either.
    const char *widget;
    // Printed with the case's output when the entry matches.
    const char *why;
};
const KnownFinding knownFindings[] = {
    {LayoutFindingKind::LowContrast, "#f57c00 on",
     "activity metrics are drawn in orange 700 in the light theme, the colour their data domain has "
     "everywhere"},
    {LayoutFindingKind::LowContrast, "#fb8c00 on",
     "heart-rate metrics are drawn in orange 600 in the light theme, the colour their data domain has "
     "everywhere"},
    {LayoutFindingKind::LowContrast, "#e86548 on",
     "a destructive icon (a graph's remove button) takes the light theme's error colour, 2.6:1 on a grey "
     "card"},
};

// Returns the first matching entry, or null for a finding that must fail the case. The pointer
// leads into the constant table, so it stays valid and can serve as the entry's identity in a set.
const KnownFinding *knownFinding(const LayoutFinding &finding)
{
    for (const KnownFinding &known : knownFindings)
        if (finding.kind == known.kind && (finding.widget.contains(QLatin1String(known.widget)) ||
                                           finding.detail.contains(QLatin1String(known.widget))))
            return &known;
    return nullptr;
}

}  // namespace

// A width of 599 gives "narrow", while 600 goes on to the common size name.
std::string layoutSizeName(const ::testing::TestParamInfo<QSize> &info)
{
    if (info.param.width() < 600)
        return "narrow";
    return journeySizeName(info);
}

void LayoutJourney::SetUp()
{
    // The main window keeps desktop sizes; a phone-sized run lets it go narrower for the case.
    JourneyApp &shared = JourneyApp::shared();
    // Without a running app there is no window to adjust. The limit is lifted before the base
    // set-up, since a window cannot be resized below its minimum size.
    if (shared.isRunning())
        shared.window().setMinimumSize(isNarrow() ? QSize(0, 0)
                                                  : QSize(ZavorizWindow::minimumWidth, ZavorizWindow::minimumHeight));
    Journey::SetUp();
}

// The desktop minimum comes back whatever size the case ran at, so a narrow case does not leave
// the shared window without a limit.
void LayoutJourney::TearDown()
{
    Journey::TearDown();
    JourneyApp &shared = JourneyApp::shared();
    if (shared.isRunning())
        shared.window().setMinimumSize(ZavorizWindow::minimumWidth, ZavorizWindow::minimumHeight);
}

QString LayoutJourney::sizeLabel() const
{
    return isNarrow() ? QStringLiteral("narrow") : sizeName();
}

namespace {

// Where every shown widget of the open windows is, in its window.
QList<QRect> shownGeometries()
{
    QList<QRect> geometries;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        geometries << top->geometry();
        // The search is recursive, so nested widgets count too. Lists are compared entry by entry:
        // a widget that appears, hides, moves or resizes makes two of them differ.
        for (QWidget *widget : top->findChildren<QWidget *>())
            if (widget->isVisible())
                geometries << QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
    }
    return geometries;
}

void finishAnimationsAndLayouts()
{
    // Ending one animation can start another or ask for a new layout, which the following rounds
    // pick up.
    for (int round = 0; round < 3; ++round) {
        // Deferred deletions are sent explicitly, because processEvents alone may leave them
        // waiting, and a widget due for deletion would still be found and measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (QAbstractAnimation *animation : top->findChildren<QAbstractAnimation *>()) {
                // A running one-shot animation jumps to its end: one of 200 ms is set to 200.
                // Endless ones, with a loop count of -1, have no end to jump to and are left
                // running.
                if (animation->state() == QAbstractAnimation::Running && animation->loopCount() == 1 &&
                    animation->totalDuration() > 0)
                    animation->setCurrentTime(animation->totalDuration());
            }
        }
        QCoreApplication::processEvents();
    }
}

}  // namespace

void LayoutJourney::settle()
{
    // A page that reads its data on a worker (the licenses, say) lays itself out again when the
    // data arrive, which on a busy machine can be after the first rounds: the background work
    // ends, and the layouts run again until a round moves nothing.
    QList<QRect> before;
    // The first pass has nothing to compare with, so the earliest return is after the second. A
    // view that never stops moving ends the loop after ten passes without failing here.
    for (int pass = 0; pass < 10; ++pass) {
        finishAnimationsAndLayouts();
        waitUntil([] {
            QCoreApplication::processEvents();
            return QThreadPool::globalInstance()->activeThreadCount() == 0;
        }, 5000);
        // Workers' results arrive as events on this thread, so animations and layouts are finished
        // once more before measuring.
        finishAnimationsAndLayouts();
        QList<QRect> now = shownGeometries();
        if (pass > 0 && now == before)
            return;
        before = std::move(now);
    }
}

bool LayoutJourney::isDark() const
{
    return app().registry().get<ThemeController>().isDarkMode();
}

void LayoutJourney::setDark(bool dark)
{
    app().registry().get<ThemeController>().setDarkMode(dark);
    // Some parts are rebuilt in the new theme (the sidebar): they settle before anything is judged.
    waitUntil([&] { return sidebarHasSettled(); });
}

// A visible dialog may not have been laid out yet, so the wait also asks for a panel with a size.
// The result is null when no dialog is there, which callers have to test.
QWidget *LayoutJourney::waitForDialog()
{
    ZavorizDialog *dialog = nullptr;
    waitUntil([&] {
        dialog = ZavorizDialog::topmost(&window());
        return dialog && dialog->isVisible() && dialog->panel() && !dialog->panel()->size().isEmpty();
    });
    settle();
    return dialog;
}

void LayoutJourney::checkDialog(const QString &name)
{
    QWidget *dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr) << name.toStdString() << " did not open";
    checkView(name, dialog);
    closeDialogs();
}

// Dialogs are dismissed from the top down, waiting until another one, or none, is topmost. The
// limit of ten keeps a dialog that will not close from looping forever.
void LayoutJourney::closeDialogs()
{
    for (int guard = 0; guard < 10; ++guard) {
        ZavorizDialog *dialog = ZavorizDialog::topmost(&window());
        if (!dialog)
            break;
        dialog->dismiss();
        waitUntil([&] { return ZavorizDialog::topmost(&window()) != dialog; });
    }
    settle();
}

void LayoutJourney::runFromPalette(const QString &typed, const QString &commandName)
{
    ASSERT_NO_FATAL_FAILURE(press(&window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(waitUntil([] { return openCommandDialog() != nullptr; }));
    CommandDialog *palette = openCommandDialog();
    typeIntoFocus(typed);
    // Looked up afresh at each call, since the list changes while the typed text filters it. A
    // negative position means the command is not shown.
    auto position = [&] { return shownCommandPosition(*palette, commandName); };
    ASSERT_TRUE(waitUntil([&] { return position() >= 0; })) << commandName.toStdString();
    // The selection moves down one row per press: from index 0 to a command at position 2 takes
    // two presses.
    while (palette->controller().selectedIndex() < position())
        press(palette->searchField(), Qt::Key_Down);
    press(palette->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return openCommandDialog() == nullptr; }));
}

// Needs the compact navigation with its tab bar showing, and fails the case otherwise.
void LayoutJourney::showCompactTab(int tab)
{
    IOSTabBar *bar = navigation().tabBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    ASSERT_TRUE(waitUntil([&] { return bar->selectedTab() == tab && navigation().currentPage()->isVisible(); }));
    settle();
}

void LayoutJourney::showCompactSettingsRow(const QString &title)
{
    constexpr int settingsTab = 3;
    ASSERT_NO_FATAL_FAILURE(showCompactTab(settingsTab));
    SettingsPageMobile *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = firstShown<SettingsPageMobile>(&window())) != nullptr; }));
    IosSettingsListTile *tile = settings->row(title);
    ASSERT_NE(tile, nullptr) << title.toStdString();
    ZavorizPageStack &pages = *app().root().pageStack();
    ASSERT_NO_FATAL_FAILURE(click(tile));
    // A page that can be popped is the sign that the row opened one, so this suits rows that push
    // a page.
    ASSERT_TRUE(waitUntil([&] { return pages.canPop() && pages.topPage() && pages.topPage()->isVisible(); }));
    settle();
}

void LayoutJourney::setSidebarOpen(bool open)
{
    DesktopSidebarNavigation *sidebar = navigation().sidebar();
    ASSERT_NE(sidebar, nullptr);
    // The button toggles, so a click in the wanted state would undo it. With open true and the
    // sidebar already open, both sides are false and nothing is clicked.
    if (sidebar->isCollapsed() == !open)
        return;
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(sidebar, QStringLiteral("sidebarToggle"))));
    ASSERT_TRUE(waitUntil([&] { return sidebar->isCollapsed() == !open && sidebarHasSettled(); }));
    settle();
}

// Harmless when nothing is pushed, so callers may use it at any window size.
void LayoutJourney::popPushedPages()
{
    ZavorizPageStack &pages = *app().root().pageStack();
    while (pages.canPop())
        pages.pop();
    waitUntil([&] { return !pages.canPop(); });
    settle();
}

// A null root searches the whole application. The text must match exactly, including any mnemonic
// ampersand: "&Save" is not found as "Save". Of several visible matches the last one is returned,
// and null if there is none.
QAbstractButton *LayoutJourney::shownButton(const QWidget *root, const QString &text)
{
    QAbstractButton *found = nullptr;
    const QList<QAbstractButton *> buttons =
        root ? root->findChildren<QAbstractButton *>() : [] {
            QList<QAbstractButton *> all;
            for (QWidget *widget : QApplication::allWidgets())
                if (auto *button = qobject_cast<QAbstractButton *>(widget))
                    all << button;
            return all;
        }();
    for (QAbstractButton *button : buttons)
        if (button->text() == text && button->isVisible())
            found = button;
    return found;
}

void LayoutJourney::checkView(const QString &name, QWidget *focus)
{
    // The guarded pointer turns null if the widget is destroyed during the theme change. The flag
    // records that a focus was asked for, so its loss is told apart from a check of the whole
    // window.
    checkView(name, [focus = QPointer<QWidget>(focus)]() -> QWidget * { return focus; }, focus != nullptr);
}

// The theme is switched once and not switched back: a call that starts in light ends in dark, and
// the next one then runs dark first. The finder is called again in each pass because a rebuilt
// view may be a new widget.
void LayoutJourney::checkView(const QString &name, const std::function<QWidget *()> &find, bool focused)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            setDark(!isDark());
        // The pointer rests at the window's bottom left corner, over nothing that reacts to it
        // (a hover bar over a widget is left where an earlier click put the pointer otherwise).
        QTest::mouseMove(&window(), QPoint(1, window().height() - 2));
        settle();
        const QString theme = isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        QWidget &main = window();
        QWidget *focus = find();
        if (focused && !focus) {
            ADD_FAILURE() << name.toStdString() << ": the view was gone in the " << theme.toStdString() << " theme";
            continue;
        }
        QImage picture = main.grab().toImage();
        QList<LayoutFinding> findings;
        // A focus that is a window of its own does not appear in the main window's grab. It is
        // audited separately, also for its placement, and painted in at its offset: with the main
        // window at (100, 50) and a pop-up at (300, 250), it is drawn at (200, 200).
        if (focus && focus->isWindow() && focus != &main) {
            findings = auditLayout(*focus) + auditPlacement(*focus, main);
            QPainter painter(&picture);
            painter.drawPixmap(focus->mapToGlobal(QPoint(0, 0)) - main.mapToGlobal(QPoint(0, 0)), focus->grab());
        } else {
            LayoutAuditOptions options;
            options.focus = focus;
            findings = auditLayout(main, options);
        }
        QList<LayoutFinding> open;
        // A set, so that an entry matching twenty findings is printed once per theme.
        QSet<const KnownFinding *> knownSeen;
        for (const LayoutFinding &finding : findings) {
            if (const KnownFinding *known = knownFinding(finding))
                knownSeen.insert(known);
            else
                open << finding;
        }
        for (const KnownFinding *known : knownSeen)
            std::printf("[ known    ] %s at %s, %s: %s\n", qPrintable(name), qPrintable(sizeLabel()), qPrintable(theme), known->why);
        findings = open;
        // The picture is saved before the findings are judged, so a failing view has one too. Both
        // checks let the loop go on to the other theme.
        EXPECT_FALSE(saveScreenshotImage(picture, QStringLiteral("%1_%2_%3").arg(name, sizeLabel(), theme)).isEmpty());
        EXPECT_TRUE(findings.isEmpty()) << name.toStdString() << " at " << sizeLabel().toStdString() << " in the "
                                        << theme.toStdString() << " theme:\n"
                                        << describeLayoutFindings(findings).toStdString();
    }
}

}  // namespace zavoriz::testing

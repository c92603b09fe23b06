// The theme button of the top bar, clicked as a person clicks it with an in-app window open:
// each click turns the theme, and the whole window (the pages, the in-app window) takes the new
// colours before the next event, without restyling every widget of the application (which made a
// switch take seconds once the pages were full, so that the window changed long after the click
// and a second click seemed to undo the first).

#include "journeys/journey.h"

#include "app/navigation/views/base_navigation.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_controller.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/window/views/zavoriz_resizable_window.h"
#include "common_components/window/views/zavoriz_window_manager_widget.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "core/service_registry.h"
#include "navigation/zavoriz_destination.h"
#include "training/details_view/views/training_session_details_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QTest>

#include <cstdio>

namespace zavoriz::testing {
namespace {

// Counts the widgets that are restyled (told of a new style) while it lives.
class RestyleCounter final : public QObject {
public:
    RestyleCounter() { qApp->installEventFilter(this); }
    ~RestyleCounter() override { qApp->removeEventFilter(this); }
    int restyled() const { return m_restyled; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType())
            ++m_restyled;
        return false;
    }

private:
    int m_restyled = 0;
};

class ThemeJourney : public Journey {};

TEST_P(ThemeJourney, EachClickTurnsTheThemeAndTheWholeWindowTakesItAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SessionExplorerPageIndex));
    openTrainingSessionDetailsById(QStringLiteral("no-such-session"));
    auto &windows = app().registry().get<ZavorizWindowManagerController>();
    QWidget *frame = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        frame = windows.windows().isEmpty()
                    ? nullptr
                    : navigation().windowLayer()->frameOf(windows.windows().last().id);
        return frame && frame->isVisible();
    }));
    ThemeController &theme = app().registry().get<ThemeController>();
    KitButton *button = firstShown<KitButton>(&window(), QStringLiteral("themeButton"));
    ASSERT_NE(button, nullptr);
    const int widgets = int(QApplication::allWidgets().size());

    const bool startedDark = theme.isDarkMode();
    struct RestoreTheme {
        ThemeController &theme;
        bool dark;
        ~RestoreTheme() { theme.setDarkMode(dark); }
    } restore{theme, startedDark};
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        const QColor before = currentTheme().surface;
        RestyleCounter counter;
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        const qint64 ms = took.elapsed();
        std::printf("theme switch %d: %lld ms, %d of %d widgets restyled\n", click, ms, counter.restyled(),
                    widgets);

        EXPECT_EQ(theme.isDarkMode(), click % 2 == 1 ? !startedDark : startedDark);
        const QColor surface = currentTheme().surface;
        ASSERT_NE(surface, before);
        // The widgets take the new palette; those with colours of their own are restyled, about
        // once each (a new style sheet for the application restyled each widget some twenty times).
        EXPECT_LT(counter.restyled(), 3 * widgets) << "of " << widgets << " widgets";
        // No shown widget keeps the other theme's page colour.
        QStringList stale;
        for (QWidget *widget : window().findChildren<QWidget *>())
            if (widget->isVisible() && widget->palette().window().color() == before)
                stale << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') +
                             widget->objectName();
        EXPECT_TRUE(stale.isEmpty()) << stale.mid(0, 10).join(QLatin1String(", ")).toStdString();
        // What the window draws now: the in-app window's body and the page in the new colour.
        const QImage drawn = frame->grab().toImage();
        const QColor body = drawn.pixelColor(drawn.width() / 2, drawn.height() - 12);
        EXPECT_EQ(body.name().toStdString(),
                  (currentTheme().kitBackground.isValid() ? currentTheme().kitBackground : surface)
                      .name()
                      .toStdString());
    }
    screenshot(QStringLiteral("theme_switched"));
}

JOURNEY_AT_BOTH_SIZES(ThemeJourney);

} // namespace
} // namespace zavoriz::testing

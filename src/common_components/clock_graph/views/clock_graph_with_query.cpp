/*
 * Switches one area between a spinner, a message and a clock as the controller's state changes.
 * Message and spinner live as long as the widget and are only hidden or shown, while the clock is
 * built afresh. render is the single place that chooses: it runs once from the constructor and
 * then on each stateChanged, and first discards the previous clock.
 */
#include "common_components/clock_graph/views/clock_graph_with_query.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/clock_graph/views/clock_graph_widget.h"
#include "common_components/views/zavoriz_progress_spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

ClockGraphWithQuery::ClockGraphWithQuery(ClockGraphWithQueryController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("clockGraphWithQuery"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_message = new QLabel;
    m_message->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_message);
    // The busy indicator of every fetch: a circle turning in the middle, never wider than 200.
    m_spinner = new ZavorizProgressSpinner(36, 4, {}, this);
    m_spinner->setMaximumWidth(200);
    m_layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    if (m_controller)
        connect(m_controller, &ClockGraphWithQueryController::stateChanged, this, &ClockGraphWithQuery::render);
    // Picks up whatever state the controller reached before the connection was made.
    render();
}

// isVisibleTo asks whether the label would show if this widget did, so the answer also holds
// before the widget is on screen.
QString ClockGraphWithQuery::messageText() const { return m_message->isVisibleTo(this) ? m_message->text() : QString(); }

bool ClockGraphWithQuery::showsSpinner() const
{
    return m_spinner->isVisibleTo(this);
}

void ClockGraphWithQuery::refreshKitStyle()
{
    m_message->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentTheme().onSurface.name()));
}

void ClockGraphWithQuery::render()
{
    if (m_clock) {
        // Deletion waits for the event loop, while the layout and the pointer let go of the old
        // clock at once.
        m_clock->deleteLater();
        m_layout->removeWidget(m_clock);
        m_clock = nullptr;
    }
    const ThemeColors &t = currentTheme();
    m_message->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name()));
    // The pointer turns null when the controller is destroyed, and that counts as loading. Loading
    // is tested before the points, so a running fetch shows the spinner even if points are
    // present.
    if (!m_controller || m_controller->isLoading()) {
        m_shown = Shown::Loading;
        m_message->hide();
        m_spinner->show();
        return;
    }
    m_spinner->hide();
    if (m_controller->timePoints().empty()) {
        m_shown = Shown::NoData;
        m_message->setFont(textFont(TextStyle::SmallTitle));
        m_message->setText(QStringLiteral("No data to display."));
        m_message->show();
        return;
    }
    m_shown = Shown::Clock;
    m_message->hide();
    m_clock = new ClockGraphWidget(m_controller->settings(), m_controller->timePoints(), m_controller->legendItems());
    // The layout makes this widget the parent of the clock, which was created without one.
    m_layout->addWidget(m_clock);
}

}  // namespace zavoriz

#include "moc_clock_graph_with_query.cpp"

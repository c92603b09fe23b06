/*
 * Shows one linked planned session as a small panel that is rebuilt whole from its controller's
 * state. The controller's changed signal leads to render(), which shows a spinner, hides the panel
 * or builds a box of three rows. The two buttons go the other way: they call the controller, then
 * tell the page through the optional callbacks. create() builds the usual pair of controller and
 * widget from the registry and starts loading once the two are connected.
 */
#include "planning/session_links/views/linked_planned_session_widget.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "planning/session_links/abstract_session_link_repository.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "planning/templates/abstract_training_session_template_repository.h"
#include "planning/session_links/linked_planned_session_controller.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The label has no parent yet; it gets one when the layout it is added to belongs to a widget.
QLabel *text(const QString &content, const QColor &color, QFont font)
{
    auto *label = new QLabel(content);
    label->setFont(font);
    // HexArgb writes the alpha into the name, so a translucent colour stays translucent: white
    // with alpha 128 becomes #80ffffff. The plain name() drops the alpha.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace

// The first render() runs here, before create() calls load(), so the panel starts from whatever
// state the controller has at that moment. The connection is made with this widget as receiver, so
// Qt drops it when the widget dies.
LinkedPlannedSessionWidget::LinkedPlannedSessionWidget(LinkedPlannedSessionController &controller, Callbacks callbacks,
                                                       QWidget *parent)
    : QWidget(parent), m_controller(controller), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("LinkedPlannedSessionWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&controller, &LinkedPlannedSessionController::changed, this, &LinkedPlannedSessionWidget::render);
    render();
}

LinkedPlannedSessionWidget *LinkedPlannedSessionWidget::create(const QString &trainingSessionId, Callbacks callbacks,
                                                               QWidget *parent)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    auto *links = registry.find<AbstractSessionLinkRepository>();
    auto *planned = registry.find<AbstractPlannedTrainingSessionRepository>();
    auto *templates = registry.find<AbstractTrainingSessionTemplateRepository>();
    // Checked before anything is allocated, so the nullptr answer leaves nothing to free. Callers
    // must be ready for it.
    if (!links || !planned || !templates)
        return nullptr;
    // The controller starts without a parent because the widget needs a reference to it first. It
    // then becomes the widget's child and is destroyed with it.
    auto *controller = new LinkedPlannedSessionController(trainingSessionId, *links, *planned, *templates);
    auto *widget = new LinkedPlannedSessionWidget(*controller, std::move(callbacks), parent);
    controller->setParent(widget);
    // Comes last so that a changed signal sent during loading already finds the widget connected.
    controller->load();
    return widget;
}

void LinkedPlannedSessionWidget::toggleTemplateGraph()
{
    // An empty result goes to the callback too: it tells the page to take the graph away, so it
    // must not be filtered out here.
    const std::optional<TrainingSessionTemplate> shown = m_controller.toggleTemplateGraph();
    if (m_callbacks.onTemplateGraphToggled)
        m_callbacks.onTemplateGraphToggled(shown);
}

void LinkedPlannedSessionWidget::unlinkSession()
{
    // The answer arrives later, with this widget as the context of the continuation. On failure
    // the panel stays as it is and onUnlinked is not called.
    whenDone(m_controller.unlink(), this, [this](bool unlinked) {
        if (!unlinked) {
            showZavorizErrorSnackbar(this, QStringLiteral("Error"), QStringLiteral("Failed to unlink session"));
            return;
        }
        showZavorizSuccessSnackbar(this, QStringLiteral("Success"), QStringLiteral("Session unlinked successfully"));
        // Runs after the snackbar, and the lambda does not touch the widget afterwards, so the
        // page may replace the panel in its callback.
        if (m_callbacks.onUnlinked)
            m_callbacks.onUnlinked();
    });
}

// Throws the old content away and builds new content instead of updating labels. Theme colours are
// written into the style strings, so a theme change through refreshKitStyle() needs the same full
// rebuild as a changed link.
void LinkedPlannedSessionWidget::render()
{
    // A click on a button inside the old content can lead here, so that button's handler may still
    // be on the stack. Deleting the content directly would destroy the button under it;
    // deleteLater() waits for the event loop. Clearing m_content keeps a later render() from
    // removing the same widget twice.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);   // out of the tree at once; deleted later
        m_content->deleteLater();
        m_content = nullptr;
    }
    const ThemeColors &theme = currentTheme();
    if (m_controller.isLoading()) {
        m_content = new ZavorizProgressSpinner(20, 2);
    } else if (!m_controller.isShown()) {
        // Hides the whole widget, so the header keeps no gap for it. m_content stays null, and the
        // next render() with something to show makes the widget visible again.
        setVisible(false);
        return;
    } else {
        // Both values are dereferenced without a check, so isShown() may be true only when the
        // planned session and its template are both present.
        const PlannedTrainingSession &planned = *m_controller.plannedSession();
        const TrainingSessionTemplate &shown = *m_controller.trainingTemplate();
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("linkedPlanBox"));
        // The selector names this one object. A bare QFrame rule would also reach the labels and
        // the dot inside, since QLabel is a QFrame, and give each a border.
        box->setStyleSheet(QStringLiteral("QFrame#linkedPlanBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(withOpacity(theme.primary, 0.08).name(QColor::HexArgb),
                                    withOpacity(theme.primary, 0.3).name(QColor::HexArgb)));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(12, 8, 8, 8);
        column->setSpacing(4);

        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        auto *icon = text(QString(materialIcon("link")), theme.primary, iconFont(16));
        first->addWidget(icon);
        first->addWidget(text(QStringLiteral("Linked to Planned Session"), theme.primary, textFont(TextStyle::MediumBody, 13, 600)));
        // The colour hangs on the label's text: exactly "Auto" takes the primary colour and any
        // other label the secondary one. Changing the controller's wording means changing this
        // comparison as well.
        const bool automatic = m_controller.linkTypeLabel() == QLatin1String("Auto");
        const QColor badgeColor = automatic ? theme.primary : theme.secondary;
        auto *badge = text(m_controller.linkTypeLabel(), badgeColor, textFont(TextStyle::MediumLabel, 10, 600));
        badge->setObjectName(QStringLiteral("linkTypeBadge"));
        // Replaces the style sheet that text() set, so the text colour has to be given again.
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px;")
                                 .arg(badgeColor.name(), withOpacity(badgeColor, 0.15).name(QColor::HexArgb)));
        first->addWidget(badge);
        first->addStretch(1);
        auto *unlink = new ZavorizIconButton(
            materialIcon("link_off"), [this] { unlinkSession(); }, 16);
        unlink->setObjectName(QStringLiteral("unlinkButton"));
        unlink->setTooltipText(QStringLiteral("Unlink Session"));
        // Read at build time, so the button changes between enabled and disabled only through
        // another render().
        unlink->setEnabledFlag(!m_controller.isUnlinking());
        first->addWidget(unlink);
        // Until this call the row has no parent widget; adding it to the box's column makes the
        // box the parent of the labels and the button.
        column->addLayout(first);

        auto *second = new QHBoxLayout;
        second->setSpacing(8);
        auto *dot = new QFrame;
        dot->setFixedSize(8, 8);
        // A radius of 4 is half of the 8 pixel side, which turns the square into a circle.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                               .arg(LinkedPlannedSessionController::workoutTypeColor(shown.workoutType, isDarkTheme()).name()));
        second->addWidget(dot);
        second->addWidget(text(shown.title, theme.onSurface, textFont(TextStyle::MediumBody, 13)));
        second->addStretch(1);
        column->addLayout(second);

        auto *third = new QHBoxLayout;
        auto *scheduled = text(QStringLiteral("Scheduled: ") +
                                   LinkedPlannedSessionController::formatDate(planned.scheduledDate.date()),
                               withOpacity(theme.onSurface, 0.6), textFont(TextStyle::SmallBody, 11));
        scheduled->setObjectName(QStringLiteral("scheduledText"));
        third->addWidget(scheduled);
        third->addStretch(1);
        // Icon and tooltip name what the next click does, not the present state: with the graph
        // showing they are "visibility_off" and "Hide Template Graph".
        const bool showing = m_controller.showTemplateGraph();
        auto *graph = new ZavorizIconButton(materialIcon(showing ? "visibility_off" : "visibility"),
                                            [this] { toggleTemplateGraph(); }, 16);
        graph->setObjectName(QStringLiteral("templateGraphButton"));
        graph->setTooltipText(showing ? QStringLiteral("Hide Template Graph") : QStringLiteral("Show Template Graph"));
        third->addWidget(graph);
        column->addLayout(third);
        m_content = box;
    }
    // Undoes the hiding done by an earlier render() that had nothing to show.
    setVisible(true);
    m_layout->addWidget(m_content);
    // A child added to a parent that is already visible is not shown by itself at once, so it is
    // shown explicitly.
    m_content->show();
}

} // namespace zavoriz

#include "moc_linked_planned_session_widget.cpp"

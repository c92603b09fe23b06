/*
 * Fills a flowing row with dashboard command buttons while the controller reports edit mode, and
 * opens the dialogs behind them. A change of edit mode arrives as one controller signal, which
 * first rebuilds the buttons and then animates the row's maximum height towards what the new
 * content needs. Dialog results go back to the controller through callbacks that hold the
 * controller and not this widget, so the controller has to outlive an open dialog. Creating a
 * dashboard and showing tags are left to the callbacks given at construction. A second widget here
 * forms the body of the configuration location dialog.
 */
#include "home/views/home_page_top_actions.h"

#include "core/service_registry.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "home/dashboard/views/dashboard_dialogs.h"
#include "home/export/views/export_dialogs.h"
#include "home/home_page_controller.h"
#include "home/import/views/import_dashboard_dialog.h"
#include "platform/file_revealer.h"
#include "settings/settings_provider.h"
#include "utils/when_done.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QEasingCurve>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zavoriz {

HomePageTopActions::HomePageTopActions(HomePageController &controller, Actions actions, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("HomePageTopActions"));
    // The other methods reach this layout through layout(), so it has to be in place before the
    // first render() below.
    new FlowLayout(this, 8, 8);
    // Entering and leaving edit mode grows and shrinks the row in 250 ms.
    m_resize = new QVariantAnimation(this);
    m_resize->setDuration(250);
    m_resize->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &h) { setMaximumHeight(h.toInt()); });
    // Runs only when the animation reaches its end, not after stop(). The mode is asked for again
    // here, so the row is hidden only after a collapse. Lifting the cap afterwards lets an open
    // row grow when its buttons wrap onto more lines.
    connect(m_resize, &QVariantAnimation::finished, this, [this] {
        if (!m_controller.isEditingDashboard())
            setVisible(false);
        setMaximumHeight(QWIDGETSIZE_MAX);
    });
    // The rebuild comes first because animateHeight() measures the buttons that are in the layout
    // at that moment.
    connect(&controller, &HomePageController::isEditingDashboardChanged, this, [this] {
        render();
        animateHeight();
    });
    // The first state is applied directly, without an animation.
    render();
    setVisible(m_controller.isEditingDashboard());
}

void HomePageTopActions::animateHeight()
{
    // The height of a wrapping layout depends on the width, so it is asked for the current one,
    // taken as at least 1 for a row that has no width yet.
    const int full =
        layout()->hasHeightForWidth() ? layout()->heightForWidth(std::max(width(), 1)) : sizeHint().height();
    const int shown =
        m_controller.isEditingDashboard() ? full + contentsMargins().top() + contentsMargins().bottom() : 0;
    // Stopping does not emit finished(), so a mode change halfway through cannot trigger the
    // hiding step of the run it replaces.
    m_resize->stop();
    // Read before setVisible(true), because a hidden widget still reports its last height. A
    // visible row starts from where it is: leaving edit mode at 80 runs from 80 to 0, and turning
    // back at 30 runs from 30 up to the full height.
    m_resize->setStartValue(isVisible() ? height() : 0);
    m_resize->setEndValue(shown);
    // Needed for the collapse too: the row stays visible while it shrinks and is hidden by the
    // finished() handler.
    setVisible(true);
    m_resize->start();
}

QList<KitButton *> HomePageTopActions::controls() const
{
    // Follows the layout order, which is the order render() added the buttons in. The pointers are
    // good only until the next render(), which schedules these buttons for deletion.
    QList<KitButton *> out;
    for (int i = 0; i < layout()->count(); ++i)
        if (auto *button = qobject_cast<KitButton *>(layout()->itemAt(i)->widget()))
            out << button;
    return out;
}

void HomePageTopActions::render()
{
    QLayout *flow = layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // The button lives on until the event loop deletes it, so it is hidden now to keep it
            // from showing beside the new ones. Deferring the deletion also covers a rebuild that
            // starts inside the button's own press handler.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting the item does not delete
        // its widget.
        delete item;
    }
    if (!m_controller.isEditingDashboard())
        return;
    // Both helpers create the button without a parent; addWidget() makes it a child of the row,
    // which then owns it.
    const auto icon = [&](const char *glyph, const QString &tip, PressHandler action) {
        auto *button = new KitButton(KitButton::Kind::Icon, QString(), std::move(action));
        button->setGlyph(materialIcon(glyph));
        button->setRequestedIconSize(16);
        button->setTooltipText(tip);
        flow->addWidget(button);
    };
    const auto labelled = [&](KitButton::Kind kind, const char *glyph, const QString &label,
                              const QString &tip, PressHandler action) {
        auto *button = new KitButton(kind, label, std::move(action));
        button->setGlyph(materialIcon(glyph));
        button->setTooltipText(tip);
        flow->addWidget(button);
    };
    // The callback is tested on each press, so an unset one leaves a button that does nothing.
    icon("add", QStringLiteral("Create new dashboard"), [this] {
        if (m_actions.createDashboard)
            m_actions.createDashboard();
    });
    icon("edit", QStringLiteral("Rename dashboard"), [this] { showRenameDashboardDialog(); });
    icon("delete", QStringLiteral("Delete current dashboard"), [this] { showDeleteDashboardDialog(); });
    labelled(KitButton::Kind::Primary, "add", QStringLiteral("Add widget"),
             QStringLiteral("Add new widget to dashboard"), [this] { m_controller.openAddWidgetPanel(); });
    labelled(KitButton::Kind::OutlinedIcon, "sell", QStringLiteral("Tags"), QStringLiteral("Manage tags"),
             [this] {
                 if (m_actions.showTags)
                     m_actions.showTags();
             });
    labelled(KitButton::Kind::OutlinedIcon, "download", QStringLiteral("Import dashboard"),
             QStringLiteral("Import dashboard from file"), [this] { showImportDashboardDialog(); });
    labelled(KitButton::Kind::OutlinedIcon, "upload", QStringLiteral("Export dashboard"),
             QStringLiteral("Export dashboard to file"), [this] { showExportDashboardDialog(); });
    icon("folder_open", QStringLiteral("Configuration location"), [this] { showConfigInfoDialog(); });
}

void HomePageTopActions::showRenameDashboardDialog()
{
    // The callback captures the controller pointer, not this row. The dialog is given the name
    // current at opening, while the rename asks for the current dashboard again when the callback
    // runs.
    HomePageController *controller = &m_controller;
    DashboardRenameDialog::show(this, m_controller.currentDashboard(), [controller](const QString &name) {
        logFailures(controller->renameDashboard(controller->currentDashboard(), name),
                    QStringLiteral("Renaming a dashboard"));
    });
}

void HomePageTopActions::showDeleteDashboardDialog()
{
    HomePageController *controller = &m_controller;
    DashboardDeleteDialog::show(this, [controller] {
        logFailures(controller->removeDashboard(controller->currentDashboard()),
                    QStringLiteral("Deleting a dashboard"));
    });
}

void HomePageTopActions::showImportDashboardDialog()
{
    HomePageController *controller = &m_controller;
    ImportDashboardDialog::show(this, [controller](const DashboardList &dashboards) {
        controller->addDashboardsInBackground(dashboards);
    });
}

void HomePageTopActions::showExportDashboardDialog()
{
    // Passes the dashboard and its widgets as they are at opening; no callback is needed because
    // nothing comes back to the controller.
    ExportDashboardDialog::show(this, m_controller.currentDashboard(), m_controller.widgets());
}

void HomePageTopActions::showConfigInfoDialog()
{
    // Both the notifier and the directory can be absent, and the directory is dereferenced below,
    // so either case ends without a dialog.
    SettingsNotifier *settings = ServiceRegistry::instance().find<SettingsNotifier>();
    if (!settings || !settings->appDirectory())
        return;
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Configuration Location");
    options.actions = {
        ZavorizDialogAction{QStringLiteral("Close"), QVariant(true), ZavorizDialogActionStyle::Primary, {}}};
    ZavorizDialog::show(new ConfigLocationView(*settings->appDirectory()), this, options);
}

ConfigLocationView::ConfigLocationView(const QString &path, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConfigLocationView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *text = new QLabel(path);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Both press handlers keep their own copy of the path, so they do not depend on the label or
    // on the caller's string.
    m_copy =
        new KitButton(KitButton::Kind::Icon, QString(), [path] { QApplication::clipboard()->setText(path); });
    m_copy->setGlyph(materialIcon("content_copy"));
    m_copy->setTooltipText(QStringLiteral("Copy path"));
    m_reveal = new KitButton(KitButton::Kind::Icon, QString(), [path] { FileRevealer::reveal(path); });
    m_reveal->setGlyph(materialIcon("folder_open"));
    m_reveal->setTooltipText(QStringLiteral("Open in explorer"));
    row->addWidget(m_copy);
    row->addWidget(m_reveal);
    row->addStretch(1);
    column->addLayout(row);
}

} // namespace zavoriz

#include "moc_home_page_top_actions.cpp"

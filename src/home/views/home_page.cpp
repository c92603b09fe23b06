#include "home/views/home_page.h"

#include "app/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "home/dashboard_grid_v2/views/dashboard_grid.h"
#include "home/export/dashboard_export.h"
#include "home/home_page_controller.h"
#include "home/widgets/views/zavoriz_widget_widget.h"
#include "utils/when_done.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavoriz {

HomePage::HomePage(HomePageController &controller, Shell shell, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_shell(std::move(shell))
{
    setObjectName(QStringLiteral("HomePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_mobile = isMobileSize(this);
    connect(&controller, &HomePageController::isEditingDashboardChanged, this, &HomePage::renderTopActions);
    connect(&controller, &HomePageController::saveFailed, this,
            [this](const QString &message) { showZavorizErrorSnackbar(this, QStringLiteral("Error"), message); });
    rebuild();
}

void HomePage::rebuild()
{
    QLayout *column = layout();
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_topActions = nullptr;
    if (!m_mobile) {
        m_topActions = new QWidget;
        m_topActions->setObjectName(QStringLiteral("HomePageTopActions"));
        auto *row = new QHBoxLayout(m_topActions);
        row->setContentsMargins(8, 16, 8, 16);
        row->setSpacing(8);
        row->addStretch(1);
        const auto iconButton = [&](const char *icon, const QString &tip, PressHandler action) {
            auto *button = new KitButton(KitButton::Kind::Icon, QString(), std::move(action));
            button->setGlyph(materialIcon(icon));
            button->setRequestedIconSize(16);
            button->setTooltipText(tip);
            row->addWidget(button);
        };
        const auto labelled = [&](KitButton::Kind kind, const char *icon, const QString &label, const QString &tip,
                                  PressHandler action) {
            auto *button = new KitButton(kind, label, std::move(action));
            button->setGlyph(materialIcon(icon));
            button->setTooltipText(tip);
            row->addWidget(button);
        };
        const auto open = [this](ViewSlot slot) {
            return [this, slot] {
                if (m_shell.openView)
                    m_shell.openView(ViewRequest{slot, m_controller.currentDashboard(), {}, {}, {}});
            };
        };
        iconButton("add", QStringLiteral("Create new dashboard"), open(ViewSlot::CreateDashboard));
        iconButton("edit", QStringLiteral("Rename dashboard"), open(ViewSlot::RenameDashboard));
        iconButton("delete", QStringLiteral("Delete current dashboard"), [this] { confirmDeleteDashboard(); });
        labelled(KitButton::Kind::Primary, "add", QStringLiteral("Add widget"), QStringLiteral("Add new widget to dashboard"),
                 [this] { m_controller.openAddWidgetPanel(); });
        labelled(KitButton::Kind::OutlinedIcon, "sell", QStringLiteral("Tags"), QStringLiteral("Manage tags"), open(ViewSlot::TagList));
        labelled(KitButton::Kind::OutlinedIcon, "download", QStringLiteral("Import dashboard"),
                 QStringLiteral("Import dashboard from file"), open(ViewSlot::ImportDashboard));
        labelled(KitButton::Kind::OutlinedIcon, "upload", QStringLiteral("Export dashboard"),
                 QStringLiteral("Export dashboard to file"), [this] { showExportDashboard(); });
        row->addStretch(1);
        column->addWidget(m_topActions);
    }
    DashboardWidgetCallbacks callbacks;
    callbacks.edit = [this](const ZavorizWidget &widget) { openWidgetEditor(widget); };
    callbacks.fullScreen = [this](const ZavorizWidget &widget) { showFullScreenWidget(widget); };
    callbacks.exportWidget = [this](const ZavorizWidget &widget) { showExportWidget(widget); };
    auto *gap = new QWidget;
    gap->setFixedHeight(12);
    column->addWidget(gap);
    m_grid = new DashboardGrid(m_controller, callbacks, m_mobile);
    column->addWidget(m_grid);
    static_cast<QVBoxLayout *>(column)->setStretchFactor(m_grid, 1);
    renderTopActions();
}

void HomePage::renderTopActions()
{
    if (m_topActions)
        m_topActions->setVisible(m_controller.isEditingDashboard());
}

void HomePage::refreshKitStyle() {}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isMobileSize(this) != m_mobile) {
        m_mobile = !m_mobile;
        rebuild();
    }
}

void HomePage::openWidgetEditor(const ZavorizWidget &widget)
{
    using T = ZavorizWidgetType;
    switch (widget.type) {
    case T::RecentSleep:
    case T::RecentTraining:
    case T::DragTarget:
    case T::Onboarding:
        return;
    case T::Graph:
        if (m_shell.editGraphWidget)
            m_shell.editGraphWidget(widget);
        return;
    default:
        m_controller.setEditingWidget(widget);
    }
}

void HomePage::showFullScreenWidget(const ZavorizWidget &widget)
{
    auto *content = new ZavorizWidgetWidget(widget, true);
    const QWidget *win = window();
    content->setMinimumSize(std::max(200, win->width() - 64 - 32), std::max(200, win->height() - 64 - 32 - 40));
    ZavorizDialogOptions options;
    options.title = widget.name;
    options.maxWidth = win->width() - 64;
    ZavorizDialog::show(content, this, options);
}

void HomePage::showExport(const QString &title, const QByteArray &json, const QString &copiedMessage, bool closeOnCopy)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Copy the JSON below or save it to a file")));
    column->addSpacing(16);
    auto *text = new QPlainTextEdit(QString::fromUtf8(json));
    text->setReadOnly(true);
    text->setMaximumHeight(400);
    column->addWidget(text);
    column->addSpacing(16);
    const QString jsonText = QString::fromUtf8(json);
    auto *copy = new KitButton(KitButton::Kind::Primary, QStringLiteral("Copy to Clipboard"), {});
    column->addWidget(copy);
    ZavorizDialogOptions options;
    options.title = title;
    ZavorizDialog::show(content, this, options);
    copy->setPressHandler([this, jsonText, copiedMessage, closeOnCopy, copy] {
        QApplication::clipboard()->setText(jsonText);
        showZavorizSuccessSnackbar(this, QString(), copiedMessage);
        if (closeOnCopy)
            if (ZavorizDialog *dialog = ZavorizDialog::topmost(this))
                dialog->dismiss();
    });
}

void HomePage::showExportWidget(const ZavorizWidget &widget)
{
    showExport(QStringLiteral("Export Widget"), widgetExportJson(widget), QStringLiteral("Widget configuration copied to clipboard"), true);
}

void HomePage::showExportDashboard()
{
    const QString name = m_controller.currentDashboard();
    showExport(QStringLiteral("Export Dashboard: ") + name, dashboardExportJson(name, m_controller.widgets()),
               QStringLiteral("Dashboard \"%1\" configuration copied to clipboard").arg(name), false);
}

void HomePage::confirmDeleteDashboard()
{
    whenDone(ZavorizDialog::confirmDestructive(
                 this, QStringLiteral("Delete Dashboard"),
                 QStringLiteral("Are you sure you want to delete this dashboard? This action cannot be undone."),
                 QStringLiteral("Delete")),
             this, [this](std::optional<bool> confirmed) {
                 if (confirmed.value_or(false))
                     m_controller.removeDashboard(m_controller.currentDashboard());
             });
}

}  // namespace zavoriz

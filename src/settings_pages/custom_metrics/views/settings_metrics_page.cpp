/*
 * Builds the page and redraws it in separate parts: renderList refills the list column, renderForm
 * makes or drops the editor form, and relayout puts the button, the list and the form into a new
 * frame. Controller signals drive the first two; a changed form ends in relayout, and so does a
 * window that crosses wideWidth. The kept widgets outlive each frame, so typed input survives a
 * change of width. Taps go to the controller, whose signals then redraw the page.
 */
#include "settings_pages/custom_metrics/views/settings_metrics_page.h"

#include "core/service_registry.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/middle_button_auto_scroll.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "custom_metrics/views/custom_metric_add_dialog.h"
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"
#include "custom_metrics/views/custom_metric_list.h"
#include "custom_metrics/views/custom_metric_view_parts.h"
#include "settings_pages/custom_metrics/settings_metrics_page_controller.h"
#include "utils/when_done.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

SettingsMetricsPage::SettingsMetricsPage(SettingsMetricsPageController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("SettingsMetricsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    new MiddleButtonAutoScroll(m_scroll);
    m_content = new QWidget(m_scroll);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    m_scroll->setWidget(m_content);
    outer->addWidget(m_scroll);

    m_addButton = new ZavorizTextIconButton(materialIcon(u"add"), QStringLiteral("Add Metric"),
                                            [this] { m_controller.startAdding(); }, m_content);
    m_listHolder = new QWidget(m_content);
    m_listColumn = new QVBoxLayout(m_listHolder);
    m_listColumn->setContentsMargins(0, 0, 0, 0);

    connect(&m_controller, &SettingsMetricsPageController::metricsChanged, this, &SettingsMetricsPage::renderList);
    connect(&m_controller, &SettingsMetricsPageController::isLoadingChanged, this, &SettingsMetricsPage::renderList);
    connect(&m_controller, &SettingsMetricsPageController::formChanged, this, &SettingsMetricsPage::renderForm);
    // Without a parent, window() is the page itself, so this is a first value that showEvent
    // corrects once the real window is known.
    m_wide = windowIsWide();
    renderList();
    renderForm();
    // The frame is built here too: a closed form changes nothing above, and a page that never
    // changes width would otherwise leave the button under the list.
    if (!m_arrangement)
        relayout();
}

SettingsMetricsPage *SettingsMetricsPage::create()
{
    auto *controller = ServiceRegistry::instance().find<SettingsMetricsPageController>();
    if (!controller)
        return nullptr;
    // Started before the page exists, so the first drawing already follows the controller's
    // loading state.
    controller->onInit();
    return new SettingsMetricsPage(*controller);
}

bool SettingsMetricsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only crossing the limit rebuilds the frame: from 1400 to 1600 pixels does, from 1600 to 1700
    // does not. The event is then passed on, as the page just watches the window.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && windowIsWide() != m_wide) {
        m_wide = windowIsWide();
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsMetricsPage::showEvent(QShowEvent *event)
{
    // The page may be shown in another window than before, so the filter moves along. The guarded
    // pointer reads as null if the earlier window was destroyed.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // Resizes that happened before the filter was installed were not seen, so the width is
    // compared again here.
    if (windowIsWide() != m_wide) {
        m_wide = windowIsWide();
        relayout();
    }
    QWidget::showEvent(event);
}

bool SettingsMetricsPage::windowIsWide() const
{
    return window()->width() >= wideWidth;
}

void SettingsMetricsPage::renderList()
{
    clearLayoutLater(m_listColumn);
    // The old widgets go with the cleared column, so the accessors must return null until a branch
    // below makes a new one.
    m_list = nullptr;
    m_emptyText = nullptr;
    m_progress = nullptr;
    // Loading is tested before emptiness: onInit sets the metrics before it ends the loading, and
    // an empty list must not show the "none found" text in between.
    if (m_controller.isLoading()) {
        m_progress = centredProgressIndicator();
        m_listColumn->addWidget(m_progress);
        return;
    }
    if (m_controller.metrics().isEmpty()) {
        m_emptyText = customMetricLabel(QStringLiteral("No custom metrics found"), TextStyle::LargeLabel);
        m_emptyText->setFont(textFont(TextStyle::MediumBody, 16));
        m_emptyText->setAlignment(Qt::AlignCenter);
        m_listColumn->addWidget(m_emptyText);
        return;
    }
    CustomMetricListRow::Handlers handlers;
    handlers.onTap = [this](const CustomMetric &metric) { m_controller.startEditing(metric); };
    handlers.onDelete = [this](const CustomMetric &metric) {
        // The metric is captured by value, because the list may be redrawn while the question is
        // open. A dialog closed without an answer counts as no.
        whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Delete Metric"),
                                                   QStringLiteral("Are you sure you want to delete this metric?"),
                                                   QStringLiteral("Delete")),
                 this, [this, metric](const std::optional<bool> &confirmed) {
                     if (confirmed.value_or(false))
                         logFailures(m_controller.deleteMetric(metric), QStringLiteral("Deleting a custom metric"));
                 });
    };
    // A manual-input metric's values: entered in the form for that metric, listed with their
    // dates and sessions.
    handlers.onAddManualInput = [this](const CustomMetric &metric) {
        AddManualInputDialog::show(this, QDateTime::currentDateTime(), metric);
    };
    handlers.onShowManualInputs = [this](const CustomMetric &metric) {
        AddManualInputDialog::showValues(this, metric);
    };
    m_list = new CustomMetricList(m_controller.metrics(), handlers);
    m_listColumn->addWidget(m_list);
}

void SettingsMetricsPage::renderForm()
{
    const QString key = m_controller.formKey();
    // The key decides whether the form is rebuilt. Tapping the metric already being edited keeps
    // the form and its input, while going from metric "A" to "B" makes a fresh one.
    if (key == m_formKey)
        return;
    m_formKey = key;
    if (m_formBox) {
        m_formBox->hide();
        m_formBox->deleteLater();   // the form's own button may have closed it
    }
    m_formBox = nullptr;
    m_form = nullptr;
    m_close = nullptr;
    if (!key.isEmpty()) {
        m_formBox = new QWidget(m_content);
        auto *column = new QVBoxLayout(m_formBox);
        column->setContentsMargins(0, 0, 0, 0);
        auto *corner = new QHBoxLayout;
        corner->addStretch();
        m_close = new ZavorizIconButton(materialIcon(u"close"), [this] { m_controller.cancelEditing(); }, 16);
        m_close->setTooltipText(QStringLiteral("Close"));
        m_close->setBorderless(true);
        corner->addWidget(m_close);
        column->addLayout(corner);
        AddOrUpdateCustomMetricView::Options options;
        // Empty when a metric is being added.
        options.metric = m_controller.editingMetric();
        options.variant = CustomMetricEditorVariant::SettingsPage;
        options.repository = m_controller.repository();
        options.notifier = m_controller.notifier();
        // cancelEditing leads to renderForm, which drops the very form that is calling. The zero
        // timer lets the form's own call return first, and the page as context cancels the closing
        // if the page is destroyed before it fires.
        options.onSave = [this](const CustomMetric &) {
            QTimer::singleShot(0, this, [this] { m_controller.cancelEditing(); });
        };
        options.onCancel = [this] { QTimer::singleShot(0, this, [this] { m_controller.cancelEditing(); }); };
        m_form = new AddOrUpdateCustomMetricView(options, m_formBox);
        column->addWidget(m_form);
    }
    relayout();
}

// The kept widgets are children of the old frame, so they are moved to m_content first; otherwise
// they would be deleted along with that frame.
void SettingsMetricsPage::relayout()
{
    // The button, the list and the form stay; only the frame around them is made anew.
    for (QWidget *kept : {static_cast<QWidget *>(m_addButton), m_listHolder, m_formBox})
        if (kept)
            kept->setParent(m_content);
    if (m_arrangement) {
        // Deletion waits for the event loop, so the old frame is hidden at once to keep it from
        // showing beside the new one.
        m_arrangement->hide();
        m_arrangement->deleteLater();
    }
    m_card = nullptr;
    m_arrangement = new QWidget(m_content);
    m_arrangement->setObjectName(m_wide ? QStringLiteral("wideArrangement") : QStringLiteral("narrowArrangement"));

    auto *leftColumn = new QWidget;
    leftColumn->setMaximumWidth(600);
    auto *left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_addButton);
    buttonRow->addStretch();
    left->addLayout(buttonRow);
    left->addSpacing(16);

    // The stretches at both ends take the width left over by the maximum widths, 600 for the left
    // column and 800 for the wide card, which keeps the content centred.
    auto *row = new QHBoxLayout(m_arrangement);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(leftColumn, 1, Qt::AlignTop);
    // In the wide frame the card is a second column of the row. In the narrow one it goes into the
    // left column above the list and so shares the limit of 600.
    if (m_wide) {
        left->addWidget(m_listHolder);
        if (m_formBox) {
            auto *card = new ZavorizCard(m_formBox, ZavorizCard::Options{std::nullopt, 8, 16, false, false});
            card->setMaximumWidth(800);
            m_card = card;
            row->addWidget(card, 1, Qt::AlignTop);
        }
    } else {
        if (m_formBox) {
            auto *card = new ZavorizPlatformCard(m_formBox, 0, 16);
            m_card = card;
            left->addWidget(card);
            left->addSpacing(16);
        }
        left->addWidget(m_listHolder);
    }
    left->addStretch();
    row->addStretch();
    // setParent hides a widget, so the kept ones must be shown again now that they sit in the new
    // layouts.
    for (QWidget *kept : {static_cast<QWidget *>(m_addButton), m_listHolder, m_formBox})
        if (kept)
            kept->show();
    auto *contentLayout = static_cast<QVBoxLayout *>(m_content->layout());
    // Index 0 keeps the frame above the trailing stretch. The count is 1 on the first pass only,
    // as the stretch stays in the layout afterwards, so it is added once.
    contentLayout->insertWidget(0, m_arrangement);
    if (contentLayout->count() == 1)
        contentLayout->addStretch();
}

} // namespace zavoriz

#include "moc_settings_metrics_page.cpp"

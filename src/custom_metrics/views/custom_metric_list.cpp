/*
 * Shows the custom metrics as rows and, in the same dialog, the pages reached from them: an add or
 * edit form, a manual-input form and the stored values of one metric. The dialog's state is the
 * current page plus the selected metric; showPage() sets both and render() rebuilds header and
 * body from them. Rows know nothing of pages, they call handlers that buildContent() binds to
 * showPage() and confirmDelete(). Row taps, the header button and finished forms change the page
 * through a zero-delay timer, because render() clears the widgets that started the change.
 */
#include "custom_metrics/views/custom_metric_list.h"

#include "core/service_registry.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "data/database.h"
#include "core/abstract_custom_metric_repository.h"
#include "core/custom_metrics_notifier.h"
#include "custom_metrics/views/custom_metric_add_dialog.h"
#include "custom_metrics/views/custom_metric_add_manual_input_view.h"
#include "custom_metrics/views/custom_metric_manual_inputs_list.h"
#include "custom_metrics/views/custom_metric_view_parts.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

// The second line of a row. An expression a + b is shown with quotes around it, as "a + b", and a
// manual-input metric without a value type reads Manual input (null).
QString customMetricSubtitle(const CustomMetric &metric)
{
    switch (metric.type) {
    case CustomMetricType::Script: return QStringLiteral("From script");
    case CustomMetricType::Calculation: return QLatin1Char('"') + metric.expression + QLatin1Char('"');
    case CustomMetricType::ManualInput:
        return QStringLiteral("Manual input (") + metric.valueType.value_or(QStringLiteral("null")) + QLatin1Char(')');
    }
    // Reached only for a type value outside the cases above; the row then has an empty second
    // line.
    return {};
}

// The texts take all spare width through the stretch factor 1, which keeps the icon buttons at the
// right edge in the order they are created here: view values, add value, delete.
CustomMetricListRow::CustomMetricListRow(CustomMetric metric, const Handlers &handlers, QWidget *parent)
    : QWidget(parent), m_metric(std::move(metric)), m_handlers(handlers)
{
    setObjectName(QStringLiteral("CustomMetricListRow"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 6, 8, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = customMetricLabel(m_metric.name, TextStyle::MediumTitle);
    title->setWordWrap(false);
    texts->addWidget(title);
    m_subtitle = customMetricLabel(customMetricSubtitle(m_metric), TextStyle::SmallBody);
    m_subtitle->setWordWrap(false);
    texts->addWidget(m_subtitle);
    line->addLayout(texts, 1);
    // Builds one icon button and appends it to the row. The click lambda copies the handler, since
    // the reference parameter is gone after this call, and reads m_metric at the time of the
    // click. An unset handler leaves the button visible but without effect.
    const auto button = [this, line](const char16_t *icon, const QString &tooltip,
                                     const std::function<void(const CustomMetric &)> &handler) {
        auto *b = new ZavorizIconButton(materialIcon(icon), [this, handler] {
            if (handler)
                handler(m_metric);
        }, 16, this);
        b->setTooltipText(tooltip);
        b->setBorderless(true);
        line->addWidget(b);
        return b;
    };
    // Only manual-input metrics have values to view or add; for the other types these two buttons
    // are not created, and delete is the row's one button.
    if (m_metric.type == CustomMetricType::ManualInput) {
        m_showValues = button(u"visibility", QStringLiteral("View manual input values"), m_handlers.onShowManualInputs);
        m_addValue = button(u"add", QStringLiteral("Add manual input value"), m_handlers.onAddManualInput);
    }
    m_delete = button(u"delete_outline", QStringLiteral("Delete"), m_handlers.onDelete);
    m_delete->setDestructive(true);
}

QString CustomMetricListRow::subtitle() const
{
    return m_subtitle->text();
}

// The half-pixel inset puts a 1-wide outline on whole pixels: a row of 200 by 40 gets a box from
// 0.5 to 199.5 and from 0.5 to 39.5. Colours are read on each paint, so a repaint is enough to
// pick up another theme or hover state.
void CustomMetricListRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &t = currentTheme();
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, m_hovered ? t.hover : QColor(Qt::transparent),
                    t.kitBorder, 1);
}

void CustomMetricListRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap counts on release and only inside the row, so dragging off the row before letting go
    // cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_handlers.onTap) {
        // The deferred call works on copies and does not touch the row's members. With the row as
        // the timer's context, the tap is dropped if the row is destroyed before the timer fires.
        const CustomMetric metric = m_metric;
        auto onTap = m_handlers.onTap;
        // After this event: the owner may replace the list that holds this row.
        QTimer::singleShot(0, this, [onTap, metric] { onTap(metric); });
    }
    QWidget::mouseReleaseEvent(event);
}

void CustomMetricListRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void CustomMetricListRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// The handlers and the column must be in place before setMetrics(), which passes the handlers to
// each row and adds the rows to the column.
CustomMetricList::CustomMetricList(const QList<CustomMetric> &metrics, CustomMetricListRow::Handlers handlers, QWidget *parent)
    : QWidget(parent), m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("CustomMetricList"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    setMetrics(metrics);
}

// Rebuilds all rows in the order given instead of comparing old and new. m_rows is emptied along
// with the layout, so it holds the current rows only; an empty list leaves just the stretch.
void CustomMetricList::setMetrics(const QList<CustomMetric> &metrics)
{
    clearLayoutLater(m_column);
    m_rows.clear();
    for (const CustomMetric &metric : metrics) {
        auto *row = new CustomMetricListRow(metric, m_handlers, this);
        m_rows << row;
        m_column->addWidget(row);
    }
    m_column->addStretch();   // rows keep their height in a taller list
}

// The lookups are stored as they come. The dialog tests the notifier for null before each call it
// makes on it, so without one the list is empty and a confirmed delete does nothing.
CustommetricListDialog::Services CustommetricListDialog::Services::fromRegistry()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    Services services;
    services.notifier = registry.find<CustomMetricsNotifier>();
    services.repository = registry.find<AbstractCustomMetricRepository>();
    services.database = registry.find<ZavorizDatabase>();
    return services;
}

// The width is fixed at 600, while the height comes from the layout and so follows the page being
// shown.
QSize CustommetricListDialog::sizeHint() const
{
    return {600, QWidget::sizeHint().height()};
}

CustommetricListDialog::CustommetricListDialog(Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("CustommetricListDialog"));
    // 600 wide where the window has room (sizeHint); narrower on a phone-sized window.
    setMaximumWidth(600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    // The header and body containers stay for the dialog's lifetime; render() only empties and
    // refills their layouts, so the divider between them is never rebuilt.
    auto *header = new QWidget(this);
    m_header = new QVBoxLayout(header);
    m_header->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header);
    auto *divider = new KitThemed<QFrame>(
        [](QFrame *line) {
            line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(currentTheme().kitBorder)));
        },
        this);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    auto *body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body, 1);
    if (m_services.notifier)
        connect(m_services.notifier, &CustomMetricsNotifier::customMetricsChanged, this, [this] {
            // Only the list follows the notifier: a form keeps its unsaved input.
            if (m_page == CustomMetricView::List)
                render();
        });
    // Must come last: render() fills m_header and m_body, which are created above.
    render();
}

// The selection is replaced on each call, so a metric does not carry over from the page before.
// The Add page edits the metric passed here and starts a new one when there is none.
void CustommetricListDialog::showPage(CustomMetricView page, std::optional<CustomMetric> metric)
{
    m_page = page;
    m_selected = std::move(metric);
    render();
}

// The metric is captured by value because the answer comes later, when the row that passed it may
// have been replaced. An answer without a value counts as no. Nothing is redrawn here; the list
// follows the notifier's change signal.
void CustommetricListDialog::confirmDelete(const CustomMetric &metric)
{
    whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Delete Metric"),
                                               QStringLiteral("Are you sure you want to delete this metric?"),
                                               QStringLiteral("Delete")),
             this, [this, metric](const std::optional<bool> &confirmed) {
                 if (!confirmed.value_or(false) || !m_services.notifier)
                     return;
                 m_services.notifier->deleteCustomMetric(metric);
             });
}

void CustommetricListDialog::render()
{
    // A page whose metric is missing shows the list.
    CustomMetricView shown = m_page;
    // Only the local copy falls back; m_page keeps its value. buildContent() tests m_page and
    // m_selected again and ends at the list in the same cases, so the two conditions must stay in
    // step or the title and the body would disagree.
    if ((shown == CustomMetricView::ManualInput || shown == CustomMetricView::ManualInputsList) && !m_selected)
        shown = CustomMetricView::List;

    clearLayoutLater(m_header);
    // The old title and button go with the cleared layout. m_headerButton stays null on the
    // manual-input page, so code using it must allow for that.
    m_title = nullptr;
    m_headerButton = nullptr;
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    switch (shown) {
    case CustomMetricView::List: m_title = customMetricLabel(QStringLiteral("Custom Metrics"), TextStyle::LargeTitle); break;
    case CustomMetricView::Add: m_title = customMetricLabel(QStringLiteral("Add Custom Metric"), TextStyle::LargeTitle); break;
    case CustomMetricView::ManualInput: m_title = customMetricLabel(QStringLiteral("Add Manual Input"), TextStyle::LargeTitle); break;
    case CustomMetricView::ManualInputsList:
        m_title = customMetricLabel(QStringLiteral("Manual Input Values"), TextStyle::LargeTitle);
        break;
    }
    m_title->setAlignment(Qt::AlignCenter);
    titles->addWidget(m_title);
    if (shown == CustomMetricView::ManualInputsList) {
        // m_selected is set here, because the fallback above turns this page into the list when it
        // is empty.
        QLabel *name = customMetricLabel(m_selected->name, TextStyle::MediumTitle);
        name->setFont(textFont(TextStyle::MediumTitle, 16, 400));
        name->setAlignment(Qt::AlignCenter);
        titles->addWidget(name);
    }
    row->addLayout(titles);
    // The list gets an add button and the Add and values pages a back arrow. The manual-input page
    // gets neither, as its form carries its own Cancel and Save.
    if (shown != CustomMetricView::ManualInput) {
        const bool back = shown != CustomMetricView::List;
        m_headerButton = new ZavorizIconButton(materialIcon(back ? u"arrow_back" : u"add"), [this, back] {
            // Deferred because showPage() clears the header that holds this very button; the click
            // handler returns first.
            QTimer::singleShot(0, this, [this, back] { showPage(back ? CustomMetricView::List : CustomMetricView::Add); });
        }, 16);
        m_headerButton->setTooltipText(back ? QStringLiteral("Back") : QStringLiteral("Add Custom Metric"));
        m_headerButton->setBorderless(true);
        row->addWidget(m_headerButton);
    }
    row->addStretch();
    m_header->addLayout(row);

    // The page is built anew on each render, so whatever was typed into the previous one is gone.
    clearLayoutLater(m_body);
    m_content = buildContent();
    m_body->addWidget(m_content);
}

QWidget *CustommetricListDialog::buildContent()
{
    // The forms call this from inside their own handlers while they sit in the body that render()
    // clears, hence the delay. If the dialog is destroyed first, the call is dropped.
    const auto backToList = [this] {
        QTimer::singleShot(0, this, [this] { showPage(CustomMetricView::List); });
    };
    if (m_page == CustomMetricView::ManualInput && m_selected) {
        CustomMetricAddManualInputController::Services services;
        services.metrics = m_services.repository;
        services.database = m_services.database;
        services.sessions = m_services.sessions;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // The form's controller lives as long as the form's page.
        auto *controller = new CustomMetricAddManualInputController(services, holder);
        // The controller is initialised before the view that draws its state is constructed.
        controller->onInit();
        // The date offered is the moment the page is built, and passing the metric limits the form
        // to that one instead of offering all manual-input metrics.
        layout->addWidget(new AddManualInputView(
            *controller, AddManualInputView::Options{backToList, QDateTime::currentDateTime(), *m_selected}, holder));
        return holder;
    }
    if (m_page == CustomMetricView::ManualInputsList && m_selected)
        return new ManualInputValuesList(*m_selected, ManualInputValueStore::forDatabase(m_services.database));
    if (m_page == CustomMetricView::Add) {
        AddOrUpdateCustomMetricView::Options options;
        options.metric = m_selected;
        options.variant = CustomMetricEditorVariant::Dialog;
        options.repository = m_services.repository;
        options.notifier = m_services.notifier;
        // The refresh starts while m_page is still Add, so a change signal sent at once is ignored
        // and the later return to the list reads the new metrics. A signal that arrives after the
        // return redraws the list.
        options.onSave = [this, backToList](const CustomMetric &) {
            if (m_services.notifier)
                m_services.notifier->refreshCustomMetrics();
            backToList();
        };
        options.onCancel = backToList;
        return new AddOrUpdateCustomMetricView(options);
    }
    // The list page, and also the end point for a page whose metric is missing. Tapping a row
    // opens the Add page with that metric, which makes it the edit form.
    CustomMetricListRow::Handlers handlers;
    handlers.onTap = [this](const CustomMetric &metric) { showPage(CustomMetricView::Add, metric); };
    handlers.onDelete = [this](const CustomMetric &metric) { confirmDelete(metric); };
    handlers.onAddManualInput = [this](const CustomMetric &metric) { showPage(CustomMetricView::ManualInput, metric); };
    handlers.onShowManualInputs = [this](const CustomMetric &metric) { showPage(CustomMetricView::ManualInputsList, metric); };
    return new CustomMetricList(m_services.notifier ? m_services.notifier->customMetrics() : QList<CustomMetric>{}, handlers);
}

} // namespace zavoriz

#include "moc_custom_metric_list.cpp"

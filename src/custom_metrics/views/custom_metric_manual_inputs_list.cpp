/*
 * Shows one of three stacked pages: a progress indicator, an empty message or a scrollable list
 * with a card per stored value. The constructor builds the pages and starts the single load; its
 * callback fills m_values, clears m_loading and calls render(), which picks the page from those
 * two fields. A delete goes to the store first, and only when that is done does the value leave
 * m_values and render() build the cards again. The list is thus never changed ahead of the store.
 */
#include "custom_metrics/views/custom_metric_manual_inputs_list.h"

#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "custom_metrics/views/custom_metric_view_parts.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

ManualInputValuesList::ManualInputValuesList(CustomMetric metric, ManualInputValueStore store,
                                             QWidget *parent)
    : QWidget(parent), m_metric(std::move(metric)), m_store(std::move(store))
{
    setObjectName(QStringLiteral("ManualInputValuesList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    // The order in which the pages are added fixes the indexes render() uses: 0 progress, 1 empty
    // text, 2 the list.
    m_pages->addWidget(centredProgressIndicator(m_pages));
    m_empty = customMetricLabel(QStringLiteral("No manual input values yet"), TextStyle::MediumBody,
                                &ThemeColors::onSurface, m_pages);
    m_empty->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_empty);
    m_scroll = new QScrollArea(m_pages);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMaximumHeight(600);
    m_pages->addWidget(m_scroll);
    column->addWidget(m_pages);
    // Shows the progress page at once, since m_loading starts out true; without a load function it
    // stays there.
    render();
    if (m_store.load)
        whenDone(m_store.load(m_metric.name), this,
                 [this](const QList<CustomMetricManualInputValueModel> &values) {
                     m_values = values;
                     m_loading = false;
                     render();
                 });
}

// Loading is tested before emptiness, because m_values is also empty until the load has finished.
void ManualInputValuesList::render()
{
    if (m_loading) {
        m_pages->setCurrentIndex(0);
        return;
    }
    if (m_values.isEmpty()) {
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentIndex(2);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // The buttons belong to the cards about to be replaced, so the pointers go before new ones are
    // gathered.
    m_deleteButtons.clear();
    for (const CustomMetricManualInputValueModel &value : std::as_const(m_values)) {
        auto *content = new QWidget;
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(customMetricLabel(value.value, TextStyle::MediumTitle));
        texts->addWidget(customMetricLabel(value.datetime.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                           TextStyle::SmallBody));
        if (value.trainingSessionId)
            texts->addWidget(customMetricLabel(QStringLiteral("Session: ") + *value.trainingSessionId,
                                               TextStyle::SmallBody));
        line->addLayout(texts, 1);
        // The button's handler keeps its own copy of the id, because the loop's reference into
        // m_values does not live until the click.
        const QString id = value.id;
        auto *remove = new ZavorizIconButton(
            materialIcon(u"delete_outline"), [this, id] { this->remove(id); }, 16);
        remove->setTooltipText(QStringLiteral("Delete"));
        remove->setDestructive(true);
        remove->setBorderless(true);
        m_deleteButtons << remove;
        line->addWidget(remove, 0, Qt::AlignTop);
        rows->addWidget(new ZavorizCard(content, ZavorizCard::Options{std::nullopt, 0, 12, false, false}));
    }
    rows->addStretch();
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater(); // a delete button of it may be the caller
    // For entries that ask for 250 the minimum height set below is 250; for 900 it is held at 600
    // and the rest scrolls.
    m_scroll->setWidget(list);
    // A dialog gives its content the height it asks for: the entries ask for all they need, up
    // to the list's 600, and scroll only beyond it.
    m_scroll->setMinimumHeight(std::min(m_scroll->maximumHeight(), list->sizeHint().height()));
}

void ManualInputValuesList::remove(const QString &id)
{
    if (!m_store.remove)
        return;
    whenDone(m_store.remove(id), this, [this, id] {
        m_values.removeIf([&id](const CustomMetricManualInputValueModel &value) { return value.id == id; });
        render();
    });
}

} // namespace zavoriz

#include "moc_custom_metric_manual_inputs_list.cpp"

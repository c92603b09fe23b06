/*
 * Shows one of four stacked pages, depending on the controller's state. The constructor builds the
 * pages once; render() then fills the page that is due and brings it to the front. It runs at the
 * end of construction, on stateChanged and when the date pattern changes. The state is read from
 * the controller each time, and only the date pattern is stored here.
 */
#include "common_components/graph/views/graph_with_data_query.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/graph_with_data_query_controller.h"
#include "common_components/graph/views/graph_view.h"
#include "common_components/material_icons.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

GraphWithDataQuery::GraphWithDataQuery(GraphWithDataQueryController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_pages = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new QProgressBar(loading);
    // Equal limits of 0 turn the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    spinner->setTextVisible(false);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    m_error = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setAlignment(Qt::AlignCenter);
    errorLayout->setSpacing(8);
    auto *icon = new QLabel(QString(materialIcon("error")), m_error);
    icon->setFont(iconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    auto *message = new QLabel(m_error);
    // render() finds the message by this name, since the icon beside it is a QLabel too.
    message->setObjectName(QStringLiteral("graphError"));
    message->setFont(textFont(TextStyle::SmallTitle));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    errorLayout->addWidget(icon);
    errorLayout->addWidget(message);

    m_graph = new GraphView(this);
    m_graph->setTrackballPointStore(&controller);
    // The order of these four calls fixes the page indexes that render() selects and shownPage()
    // returns.
    m_pages->addWidget(loading);
    m_pages->addWidget(m_error);
    m_pages->addWidget(m_graph);
    m_pages->addWidget(new GraphNoDataView(this));
    connect(&controller, &GraphWithDataQueryController::stateChanged, this, &GraphWithDataQuery::render);
    // Comes last because it needs the pages, the error labels and the graph; the signal covers
    // only later changes.
    render();
}

void GraphWithDataQuery::setUserDateFormat(const QString &pattern)
{
    // Outside the graph state the pattern just waits here until a render with data hands it to the
    // graph.
    m_userDateFormat = pattern;
    render();
}

int GraphWithDataQuery::shownPage() const { return m_pages->currentIndex(); }

void GraphWithDataQuery::render()
{
    // The first test that holds wins: a controller that is loading while it still has data shows
    // page 0, not page 2.
    if (m_controller.isLoading()) {
        m_pages->setCurrentIndex(0);
    } else if (m_controller.hasError()) {
        const QColor error = currentTheme().error;
        for (QLabel *label : m_error->findChildren<QLabel *>())
            label->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
        m_error->findChild<QLabel *>(QStringLiteral("graphError"))->setText(m_controller.errorMessage());
        m_pages->setCurrentIndex(1);
    } else if (m_controller.hasData()) {
        GraphInputs inputs;
        inputs.configuration = m_controller.graphConfiguration();
        inputs.variablesWithData = m_controller.variablesWithData();
        inputs.queryStartDate = m_controller.timeRange().start;
        inputs.queryEndDate = m_controller.timeRange().end;
        inputs.userDateFormat = m_userDateFormat;
        m_graph->setInputs(std::move(inputs));
        m_pages->setCurrentIndex(2);
    } else {
        m_pages->setCurrentIndex(3);
    }
}

}  // namespace zavoriz

#include "moc_graph_with_data_query.cpp"

/*
 * Shows the samples of one range as a column of title, variable chips, statistics and chart, all
 * built from the state kept in a controller. A chip's callback changes the controller, its changed
 * signal queues a rebuild, and the rebuild reads the state back into a fresh set of widgets. A
 * switch of the theme takes a shorter way: the statistics labels stay and only get new text and
 * colours. The wrapper hosts this view and hands over the axis sides it was given after
 * construction, through the same controller.
 */
#include "training/components/graph/views/training_session_samples_graph.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_dropdown_button.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

// The order matters: the controller has to exist and know its variables before the first rebuild()
// reads it, and m_layout has to exist because rebuild() adds the body to it.
TrainingSessionSamplesGraph::TrainingSessionSamplesGraph(SamplesGraphInputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("trainingSessionSamplesGraph"));
    m_tag = QStringLiteral("samples_graph_%1").arg(QDateTime::currentMSecsSinceEpoch());
    auto owned = std::make_shared<TrainingSessionSamplesGraphController>();
    ServiceRegistry &registry = ServiceRegistry::instance();
    // Two windows opened within one millisecond still get a controller each.
    while (registry.isRegistered<TrainingSessionSamplesGraphController>(m_tag))
        m_tag += QLatin1Char('_');
    m_controller = &registry.registerNow<TrainingSessionSamplesGraphController>(owned, m_tag);
    m_controller->initializeVariables(samplesAvailableVariables(m_inputs.samples));
    // The zero timer lets a chip's callback return before rebuild() disposes of that chip. With
    // this as its context, a pending call is dropped when the view is destroyed first.
    connect(m_controller, &TrainingSessionSamplesGraphController::changed, this,
            [this] { QTimer::singleShot(0, this, &TrainingSessionSamplesGraph::rebuild); });
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    rebuild();
}

TrainingSessionSamplesGraph::~TrainingSessionSamplesGraph()
{
    // The tag is the key the controller was registered under, so m_tag must not change after the
    // constructor.
    ServiceRegistry::instance().unregister<TrainingSessionSamplesGraphController>(m_tag);
}

void TrainingSessionSamplesGraph::refreshKitStyle()
{
    styleStatistics();
}

// The border and the dimmed units take the theme's text colour, so they are set again at
// every switch of the theme.
void TrainingSessionSamplesGraph::styleStatistics()
{
    // There is no card when the range has no samples or its statistics table is empty.
    if (!m_statisticsCard)
        return;
    // The selector names the card because QLabel derives from QFrame: a bare QFrame rule would
    // draw a border round each label inside too. HexArgb keeps the opacity in the colour's name,
    // which the default format drops.
    m_statisticsCard->setStyleSheet(
        QStringLiteral("QFrame#statisticsCard { border: 1px solid %1; border-radius: 8px; }")
            .arg(withOpacity(currentTheme().onSurface, 0.2).name(QColor::HexArgb)));
    const QString dim = withOpacity(currentTheme().onSurface, 0.6).name(QColor::HexArgb);
    for (const auto &[label, s] : m_statisticLabels) {
        // The parts are escaped since the label reads them as rich text. A value "150" with unit
        // "bpm" gives a bold 150, a small dimmed bpm and the label on the line below; without a
        // unit the span is left out.
        QString text = QStringLiteral("<b>%1</b>").arg(s.value.toHtmlEscaped());
        if (!s.unit.isEmpty())
            text += QStringLiteral(" <span style=\"font-size:small; color:%1\">%2</span>")
                        .arg(dim, s.unit.toHtmlEscaped());
        text += QStringLiteral("<br><span style=\"font-size:small\">%1</span>").arg(s.label.toHtmlEscaped());
        label->setText(text);
    }
}

SessionStatisticTable TrainingSessionSamplesGraph::statistics() const
{
    // The duration is that of the range, not the time between its first and last sample: 10:00:00
    // to 10:05:00 passes 300000 ms. Variables hidden by their chips are left out of the request.
    return sessionRangeStatistics(m_inputs.samples, m_controller->visibleVariables(),
                                  m_inputs.startTime.msecsTo(m_inputs.endTime));
}

void TrainingSessionSamplesGraph::rebuild()
{
    // The old body lives on until the event loop deletes it, so the pointers into it are cleared
    // now; otherwise a theme switch in between would write to labels about to go.
    if (m_body)
        m_body->deleteLater();
    m_chart = nullptr;
    m_statisticsCard = nullptr;
    m_statisticLabels.clear();
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_body);
    // Leaving here keeps m_chart null, so chartView() returns null for a range without samples.
    if (m_inputs.samples.empty()) {
        auto *none = new QLabel(QStringLiteral("No sample data available"), m_body);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    auto *title = new QLabel(m_inputs.title, m_body);
    title->setObjectName(QStringLiteral("samplesGraphTitle"));
    title->setFont(textFont(TextStyle::MediumTitle));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    // One chip per variable, wrapping onto further rows where the window is too narrow for all.
    auto *chipRow = new QWidget(m_body);
    auto *chips = new FlowLayout(chipRow, 8, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    // The loop runs over the available variables, not the visible ones, so that a hidden variable
    // keeps the chip that brings it back.
    for (const QString &key : m_controller->availableVariables()) {
        ZavorizChipWithDropdown::Options options;
        options.label = key;
        options.selected = !m_controller->hiddenVariables().contains(key);
        // The new state passed in is ignored and the controller flips its own; the two agree
        // because the chip was built from the controller's hidden set. The key is captured by
        // value since the callback outlives the loop.
        options.onSelectedChanged = [this, key](bool) { m_controller->toggleVariable(key); };
        options.items = {QStringLiteral("left"), QStringLiteral("right")};
        options.value = axisSideOf(m_controller->axisSides(), key) == YAxisSide::Right
                            ? QStringLiteral("right")
                            : QStringLiteral("left");
        options.placeholder = QStringLiteral("Axis");
        options.itemLabel = [](const QVariant &item) {
            return item.toString() == QLatin1String("right") ? QStringLiteral("Right")
                                                             : QStringLiteral("Left");
        };
        // Whatever is not "right" counts as left.
        options.onValueChanged = [this, key](const QVariant &item) {
            m_controller->setVariableAxisSide(
                key, item.toString() == QLatin1String("right") ? YAxisSide::Right : YAxisSide::Left);
        };
        auto *chip = new ZavorizChipWithDropdown(std::move(options), chipRow);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chips->addWidget(chip);
    }
    column->addWidget(chipRow);

    const SessionStatisticTable table = statistics();
    if (!table.empty()) {
        auto *card = new QFrame(m_body);
        // The name must match the selector in styleStatistics(), or the card gets no border.
        card->setObjectName(QStringLiteral("statisticsCard"));
        m_statisticsCard = card;
        auto *cardColumn = new QVBoxLayout(card);
        auto *heading = new QLabel(QStringLiteral("<b>Statistics</b>"), card);
        cardColumn->addWidget(heading);
        // The entries in cells of one width across the card, as many a row as fit (up to 8).
        auto *entries = new FlowLayout(nullptr, 12, 6);
        entries->setColumns(8);
        cardColumn->addLayout(entries);
        // The labels are made blank and paired with a copy of their statistic. styleStatistics()
        // fills them in below and can do so again for a new theme without working the figures out
        // anew.
        for (const SessionStatistic &s : table) {
            auto *item = new QLabel(card);
            item->setObjectName(QStringLiteral("statistic"));
            entries->addWidget(item);
            m_statisticLabels.emplace_back(item, s);
        }
        styleStatistics();
        column->addWidget(card);
    }
    m_chart = new ChartView(m_body);
    m_chart->setObjectName(QStringLiteral("samplesChart"));
    m_chart->setMinimumHeight(300);
    m_chart->setSpec(samplesGraphSpec(m_inputs.samples, *m_controller));
    // The stretch of 1 gives the chart the height left over by the rows above it.
    column->addWidget(m_chart, 1);
}

SamplesGraphWrapper::SamplesGraphWrapper(SamplesGraphInputs inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("samplesGraphWrapper"));
    // The sides and the available keys are taken out first, because inputs is moved into the graph
    // below.
    const SessionAxisSides sides = inputs.axisSides;
    const QStringList available = samplesAvailableVariables(inputs.samples);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_graph = new TrainingSessionSamplesGraph(std::move(inputs), this);
    layout->addWidget(m_graph);
    resize(900, 640);
    // Runs when control is back in the event loop, after the graph's constructor has set up its
    // variables. The lambda holds its own copies, as the constructor's locals are gone by then.
    QTimer::singleShot(0, this, [this, sides, available] {
        for (const auto &[key, side] : sides)
            if (available.contains(key))
                m_graph->controller().setVariableAxisSide(key, side);
    });
}

} // namespace zavoriz

#include "moc_training_session_samples_graph.cpp"

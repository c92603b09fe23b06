#include "training/components/views/training_graph_full_screen_dialog.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "settings/settings_provider.h"
#include "training/components/graph/views/training_multi_value_graph.h"
#include "training/details_view/training_session_details_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The room the dialog leaves between itself and the window's edges.
constexpr int kWindowMargin = 24;

// The start in the user's date pattern, as the session page under the dialog writes it.
QString startLine(const QDateTime &start)
{
    const SettingsNotifier *settings = ServiceRegistry::instance().find<SettingsNotifier>();
    const QString pattern = settings ? settings->settings().dateFormat : SettingsModel{}.dateFormat;
    const QString day = DateFormatHelper::getSimpleDateFormatWithoutListening(pattern).format(start);
    return day + QStringLiteral(" at ") + DateFormatHelper::getIntraDayDateFormat().format(start);
}

} // namespace

QString TrainingGraphFullScreenDialog::formatDuration(std::chrono::microseconds duration)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TrainingGraphFullScreenDialog::TrainingGraphFullScreenDialog(const TrainingSession &session,
                                                             std::vector<QColor> lapColors, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("trainingGraphFullScreenDialog"));
    ServiceRegistry &registry = ServiceRegistry::instance();
    // The registry keeps a first registration: the one of an earlier opening goes first.
    registry.unregister<TrainingSessionDetailsController>(QStringLiteral("fullscreen"));
    m_controller = &registry.registerNow<TrainingSessionDetailsController>(
        std::make_shared<TrainingSessionDetailsController>(session), QStringLiteral("fullscreen"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    // A long title is cut with an ellipsis instead of widening the dialog past the window.
    auto *title =
        new ElidingLabel(session.type.isEmpty() ? QStringLiteral("Training Session") : session.type, this);
    title->setObjectName(QStringLiteral("fullScreenTitle"));
    title->setFont(textFont(TextStyle::LargeTitle));
    title->setTextInteractionFlags(Qt::NoTextInteraction);
    titles->addWidget(title);
    auto *start = new QLabel(startLine(session.startTime), this);
    start->setObjectName(QStringLiteral("fullScreenStart"));
    titles->addWidget(start);
    header->addLayout(titles, 1);
    auto *close = new ZavorizIconButton(
        materialIcon("close"), [this] { accept(); }, 18, this);
    close->setObjectName(QStringLiteral("closeFullScreen"));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *figures = new QHBoxLayout;
    if (!session.type.isEmpty())
        figures->addWidget(
            new LabeledData(QStringLiteral("Type"), session.type, {}, DataOrientation::Vertical, this));
    figures->addWidget(new LabeledData(QStringLiteral("Duration"), formatDuration(session.duration), {},
                                       DataOrientation::Vertical, this));
    figures->addStretch(1);
    column->addLayout(figures);

    TrainingMultiValueGraph::Options options;
    options.graphId = QStringLiteral("training_graph");
    options.showFullScreenButton = false;
    // The laps keep the colours the details view gave them.
    options.lapColors = std::move(lapColors);
    TrainingSessionDetailsController *controller = m_controller;
    options.onTimeChanged = [controller](const QDateTime &time) { controller->updateCurrentTime(time); };
    m_graph = new TrainingMultiValueGraph(*m_controller, std::move(options));
    // The chart takes the rest of the height; where it needs more (one chart per variable, up
    // to 800 pixels), it scrolls, so the dialog keeps the window's size less the margin.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("fullScreenChartScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_graph);
    column->addWidget(scroll, 1);
    // The dialog fills the window less a margin, and follows it when it is resized.
    m_window = parent ? parent->window() : nullptr;
    if (m_window)
        m_window->installEventFilter(this);
    fitToWindow();
}

void TrainingGraphFullScreenDialog::fitToWindow()
{
    if (!m_window) {
        resize(1280, 800);
        return;
    }
    const QSize size =
        (m_window->size() - QSize(2 * kWindowMargin, 2 * kWindowMargin)).expandedTo(QSize(200, 200));
    setMinimumSize(0, 0);
    resize(size);
    if (isWindow())
        move(m_window->mapToGlobal(QPoint(kWindowMargin, kWindowMargin)));
}

bool TrainingGraphFullScreenDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fitToWindow();
    return QDialog::eventFilter(watched, event);
}

TrainingGraphFullScreenDialog::~TrainingGraphFullScreenDialog()
{
    // The chart reads the controller: it goes first, then the controller if still ours.
    delete m_graph;
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.find<TrainingSessionDetailsController>(QStringLiteral("fullscreen")) == m_controller)
        registry.unregister<TrainingSessionDetailsController>(QStringLiteral("fullscreen"));
}

} // namespace zavoriz

#include "moc_training_graph_full_screen_dialog.cpp"

/*
 * Builds the page for one night: the sleep's details on the left and a scrolling column with the
 * previous day's activity and training sessions on the right. The controller holds the column's
 * records and signals when they change; each signal rebuilds the whole column from the
 * controller's current state. Cards come from a pair of factories shared by all pages, with a
 * plain text card standing in for an empty factory. The column's texts are also kept as a string
 * list that is rebuilt along with the widgets.
 */
#include "sleep/views/full_screen_sleep.h"

#include "activity/components/views/activity_card.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/tabs/views/window_button_scaffold.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "sleep/components/views/sleep_card.h"
#include "settings/settings_repository.h"
#include "sleep/views/sleep_details.h"
#include "training/components/views/training_session_card.h"
#include "utils/util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The daily-activity and session features' own cards, unless replaced.
FullScreenSleep::CardFactories &cardFactories()
{
    // A function-local static is built on first use, so the factories do not depend on the
    // initialisation order of other globals.
    static FullScreenSleep::CardFactories factories{
        [](const DailyActivity &activity) -> QWidget * { return new ActivityCard(activity); },
        [](const TrainingSession &session) -> QWidget * {
            // The settings repository is looked up when a card is made, not when the factory is
            // stored.
            return new TrainingSessionCard(session, nullptr,
                                           ServiceRegistry::instance().find<AbstractSettingsRepository>());
        }};
    return factories;
}

// A record of the column without a card of its feature: "<kind> · <source> · <date>".
QWidget *plainRecordCard(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(textFont(TextStyle::MediumBody));
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("plainRecordText"));
    return new ZavorizCard(label);
}

QString recordDate(const QDateTime &date)
{
    return DateFormatHelper::formatDate(sleepUserDatePattern(), date);
}

}  // namespace

void FullScreenSleep::setCardFactories(CardFactories factories)
{
    // Replaces both factories together. A page already open keeps its present cards until its
    // column is next rendered.
    cardFactories() = std::move(factories);
}

FullScreenSleep::FullScreenSleep(const Sleep &sleep, FullScreenSleepController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    // The page takes ownership, so the controller is deleted with it. The pointer must not be
    // null: it is used here without a check.
    m_controller->setParent(this);

    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    auto *bar = new ZavorizAppBar(QString(), page);
    auto *back = new ZavorizIconButton(materialIcon("arrow_back"), [] {
        // The stack is looked up at the click; if there is none by then, the button does nothing.
        if (ZavorizPageStack *stack = ZavorizPageStack::current())
            stack->pop();
    }, 16);
    back->setBorderless(true);
    back->setTooltipText(QStringLiteral("Back"));
    bar->setLeading(back);
    pageColumn->addWidget(bar);

    auto *body = new QWidget(page);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_details = new SleepDetails(sleep, body);
    m_details->setMaximumWidth(1000);
    row->addWidget(m_details, 1);

    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumWidth(600);
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(8, 0, 8, 0);
    m_columnLayout->setSpacing(8);
    // QScrollArea needs the widget's layout in place before setWidget, or the contents may not
    // show.
    scroll->setWidget(m_column);
    // Equal stretch shares the width until a maximum is reached: at 1000 pixels each side gets
    // about 500, at 1400 the column stops at 600 and the details take the remaining 800.
    row->addWidget(scroll, 1);
    pageColumn->addWidget(body, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WindowButtonScaffold(page, this));

    connect(m_controller, &FullScreenSleepController::trainingSessionsChanged, this, &FullScreenSleep::renderColumn);
    connect(m_controller, &FullScreenSleepController::dailyActivityChanged, this, &FullScreenSleep::renderColumn);
    // Comes after the connections so that a change signalled during the call still reaches
    // renderColumn.
    m_controller->setSleep(sleep);
    // Draws the column once regardless of signals, so the title is there even when the controller
    // has no records.
    renderColumn();
}

FullScreenSleep *FullScreenSleep::open(const Sleep &sleep, ZavorizDatabase &database)
{
    // Checked before anything is created, so a null return leaves no page or controller behind.
    ZavorizPageStack *stack = ZavorizPageStack::current();
    if (!stack)
        return nullptr;
    auto *page = new FullScreenSleep(sleep, new FullScreenSleepController(FullScreenSleepController::databaseLoaders(database)));
    stack->pushBare(page);
    return page;
}

void FullScreenSleep::renderColumn()
{
    // takeAt(0) hands over the first item until the layout is empty and returns null. Deleting a
    // layout item does not delete its widget, so the two are disposed of separately.
    while (QLayoutItem *item = m_columnLayout->takeAt(0)) {
        // The trailing stretch is an item without a widget. deleteLater postpones destruction to
        // the event loop, which keeps a card alive if one of its own events led to this rebuild.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_columnTexts.clear();
    auto *title = new QLabel(QStringLiteral("Previous day activity"), m_column);
    title->setFont(textFont(TextStyle::MediumTitle));
    title->setContentsMargins(8, 8, 8, 8);
    m_columnLayout->addWidget(title);
    m_columnTexts << title->text();

    const CardFactories &factories = cardFactories();
    if (const std::optional<DailyActivity> &activity = m_controller->dailyActivity()) {
        // Built even when a factory supplies the card, because the text list records it either
        // way.
        const QString text = QStringLiteral("Daily activity · %1 · %2")
                                 .arg(cap(activity->integration), recordDate(activity->date));
        m_columnLayout->addWidget(factories.activity ? factories.activity(*activity) : plainRecordCard(text));
        m_columnTexts << text;
    }
    for (const TrainingSession &session : m_controller->trainingSessions()) {
        // A session without a type is labelled "Training session" instead of starting with a
        // blank.
        const QString text = QStringLiteral("%1 · %2 · %3")
                                 .arg(session.type.isEmpty() ? QStringLiteral("Training session") : cap(session.type),
                                      cap(session.integration), recordDate(session.startTime));
        m_columnLayout->addWidget(factories.session ? factories.session(session) : plainRecordCard(text));
        m_columnTexts << text;
    }
    // Takes up the leftover height so that a few cards stay at the top instead of spreading out.
    m_columnLayout->addStretch(1);
}

}  // namespace zavoriz

#include "moc_full_screen_sleep.cpp"

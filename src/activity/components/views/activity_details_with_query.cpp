/*
 * Looks up one day's activity records in the database and swaps the outcome into a single content
 * slot: a progress indicator, one details view, a list of cards or a message box. load() runs from
 * the constructor and again from retry(); its answer comes back through whenResult() to
 * showFound() or showError(), which fill the slot with show() and end by emitting settled(). A
 * generation number ties each answer to the load that asked for it. The cards know their record
 * only by its index in m_found, so both must keep the same order.
 */
#include "activity/components/views/activity_details_with_query.h"

#include "activity/components/activity_class_data.h"
#include "activity/components/views/activity_details_view.h"
#include "activity/get_activity_summaries_for_range.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/material_icons.h"
#include "common_components/views/details_page_parts.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "utils/when_result.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// A list entry of one record: title, subtitle and a chevron; a click runs onChosen. It restyles
// on a theme switch.
class ActivityChoiceCard final : public QFrame, public KitControl {
public:
    // The style is applied last because refreshKitStyle() dereferences m_subtitle and m_chevron,
    // which exist only after the layout has been filled.
    ActivityChoiceCard(const QString &title, const QString &subtitle, std::function<void()> onChosen,
                       QWidget *parent)
        : QFrame(parent), m_onChosen(std::move(onChosen))
    {
        setObjectName(QStringLiteral("ActivityChoiceCard"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 12, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(detailsLabel(title, TextStyle::MediumTitle, this));
        m_subtitle = detailsLabel(subtitle, TextStyle::SmallBody, this);
        texts->addWidget(m_subtitle);
        // The stretch of 1 hands the spare width to the texts, which keeps the chevron at the
        // right edge.
        row->addLayout(texts, 1);
        m_chevron = new ZavorizIcon(materialIcon("chevron_right"), 20, currentTheme().onSurface, this);
        row->addWidget(m_chevron);
        refreshKitStyle();
    }

    void refreshKitStyle() override
    {
        const ThemeColors &theme = currentTheme();
        // The selector uses the object name set in the constructor. QLabel is itself a QFrame, so
        // a plain "QFrame" rule would draw the background and border around the labels inside the
        // card too.
        setStyleSheet(
            QStringLiteral(
                "QFrame#ActivityChoiceCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                .arg(theme.card.name(), theme.kitBorder.name()));
        m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.kitMutedForeground.name()));
        m_chevron->setColor(theme.onSurface);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The choice is made on release and only inside the card, so dragging off the card before
        // letting go cancels it. The check of m_onChosen matters because calling an empty
        // std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onChosen)
            m_onChosen();
    }

private:
    std::function<void()> m_onChosen;
    QLabel *m_subtitle = nullptr;
    ZavorizIcon *m_chevron = nullptr;
};

} // namespace

// The database is kept by reference and used again on every load, so it must outlive the view.
ActivityDetailsWithQuery::ActivityDetailsWithQuery(ZavorizDatabase &database, const QDate &date,
                                                   const std::optional<QString> &integration,
                                                   AbstractSettingsRepository *settings, QWidget *parent)
    : QWidget(parent), m_database(database), m_date(date), m_integration(integration), m_settings(settings)
{
    setObjectName(QStringLiteral("ActivityDetailsWithQuery"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // This comes after the layout is installed, because load() immediately shows the progress
    // indicator through layout().
    load();
}

void ActivityDetailsWithQuery::retry()
{
    load();
}

void ActivityDetailsWithQuery::load()
{
    // Both callbacks capture this number. If the first load is 1 and a retry makes it 2, the late
    // answer of load 1 finds m_generation at 2 and is ignored.
    const quint64 generation = ++m_generation;
    m_waiting = true;
    // The texts, cards and retry button describe the content about to be replaced. They are
    // cleared first so that the accessors don't report them while the new lookup runs.
    m_stateTexts.clear();
    m_cards.clear();
    m_retry = nullptr;
    show(centredProgressIndicator(this));
    // The watcher belongs to the view: a closed view drops the answer; an older lookup's answer
    // (before a retry) is dropped too.
    whenResult(
        getDailyActivitySummaryForDate(m_database, QDateTime(m_date, QTime(0, 0)), m_integration), this,
        [this, generation](const std::vector<DailyActivity> &activities) {
            if (generation == m_generation)
                showFound(activities);
        },
        [this, generation](const QString &error) {
            if (generation == m_generation)
                showError(error);
        });
}

// Each state change goes through here, so m_content and m_details stay in step with what is
// visible. The cast gives null for the progress indicator, message boxes and list, so details() is
// non-null only while a single record is shown.
void ActivityDetailsWithQuery::show(QWidget *content)
{
    swapDetailsContent(layout(), m_content, content);
    m_details = qobject_cast<ActivityDetailsView *>(content);
}

void ActivityDetailsWithQuery::showFound(const std::vector<DailyActivity> &activities)
{
    m_waiting = false;
    // The argument is only borrowed for this call, while choose() needs the records whenever a
    // card is clicked later, hence the copy.
    m_found = activities;
    if (activities.size() == 1) {
        // m_stateTexts stays empty in this branch, as load() left it.
        show(new ActivityDetailsView(activities.front(), m_settings, this));
    } else if (activities.empty()) {
        const QString title = QStringLiteral("No activity data found");
        const QString message = noActivityDataText(m_date, m_integration.value_or(QString()));
        // The icon font has no "search off" glyph: the search glyph, dimmed, stands in.
        QWidget *box = detailsStateBox(
            materialIcon("search"), [] { return withOpacity(currentTheme().onSurface, 0.6); }, title, message,
            this);
        m_stateTexts = {title, message};
        show(box);
    } else {
        auto *box = new QWidget(this);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(16, 16, 16, 16);
        const QString heading = QStringLiteral("Multiple activity data sources found for this date");
        col->addWidget(detailsLabel(heading, TextStyle::MediumTitle, box));
        col->addSpacing(12);
        m_stateTexts = {heading};
        auto *scroll = new QScrollArea(box);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Made without a parent because setWidget() below hands it to the scroll area, which then
        // owns it together with its cards.
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        for (size_t i = 0; i < activities.size(); ++i) {
            const DailyActivity &a = activities[i];
            const QString title = a.integration.toLower() + QStringLiteral(" Activity Data");
            const QString subtitle = QStringLiteral("Score: %1 | Steps: %2 | Calories: %3")
                                         .arg(activityCountText(a.score))
                                         .arg(a.steps)
                                         .arg(a.caloriesTotal);
            // The callback keeps the index and not a reference to the record, since the vector
            // being looped over may be gone by the time of the click. Card 1 opens m_found[1], the
            // copy of activities[1].
            auto *card = new ActivityChoiceCard(
                title, subtitle, [this, i] { choose(int(i)); }, list);
            rows->addWidget(card);
            m_cards << card;
            m_stateTexts << title << subtitle;
        }
        // The trailing stretch takes up the unused height, so a short list stays at the top and
        // its cards aren't pulled apart.
        rows->addStretch(1);
        scroll->setWidget(list);
        col->addWidget(scroll, 1);
        show(box);
    }
    // Emitted last, so a listener already sees the final content, texts and cards.
    emit settled();
}

void ActivityDetailsWithQuery::choose(int index)
{
    // choose() is public and can be called without a card, so an index outside the list, or any
    // index while nothing has been found, is ignored.
    if (index < 0 || size_t(index) >= m_found.size())
        return;
    // A full page over the whole window, wherever the list itself is shown; its back button
    // returns to the list.
    const DailyActivity &activity = m_found[size_t(index)];
    MobileNavigationHelper::to(new ActivityDetailsView(activity, m_settings),
                               activity.integration.toLower() + QStringLiteral(" Activity Details"));
}

void ActivityDetailsWithQuery::showError(const QString &message)
{
    m_waiting = false;
    const QString title = QStringLiteral("Error loading activity data");
    // The colour is passed as a function so that it can be read again from the current theme. The
    // address of m_retry lets the box hand its button back for retryButton(), until load() clears
    // it.
    QWidget *box = detailsStateBox(
        materialIcon("error_outline"), [] { return currentTheme().error; }, title, message, this,
        [this] { retry(); }, &m_retry);
    m_stateTexts = {title, message};
    show(box);
    emit settled();
}

} // namespace zavoriz

#include "moc_activity_details_with_query.cpp"

/*
 * Shows one session as a summary card and loads the recent session that the dashboard puts in such
 * a card. TrainingCardWithFuture starts on a loading page, feeds the athlete's zones into the
 * query for the session, and then switches its stack to a new TrainingSessionCard or to a message
 * before it emits loaded(). The card draws its figures at once, but its date waits for the pattern
 * from the settings. Both loads deliver their result as an Outcome, so a failure ends in a
 * fallback or a message.
 */
#include "training/components/views/training_session_card.h"

#include "common_components/views/eliding_label.h"
#include "common_components/views/flow_layout.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "data/database.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "settings/settings_repository.h"
#include "training/components/training_session_card_texts.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/util/training_zones.h"
#include "utils/future_outcome.h"
#include "utils/then_in.h"
#include "utils/util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavoriz {

// The session is moved into m_session by the initializer, so the body has to read the member and
// not the parameter.
TrainingSessionCard::TrainingSessionCard(TrainingSession session, QWidget *trailing, AbstractSettingsRepository *settings,
                                         QWidget *parent)
    : QFrame(parent), m_session(std::move(session))
{
    // refreshKitStyle() selects the frame by this name. A rule for plain QFrame would also put the
    // border around the labels, because QLabel is a QFrame.
    setObjectName(QStringLiteral("TrainingSessionCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(8);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_icon = new QLabel(QString(materialIcon(sportIconName(sportKindOf(m_session.type)))));
    // On a narrow card the date and the sport's name are drawn smaller before either is shortened
    // (their tooltips whole), so a short name leaves the date whole; where both do not fit the
    // name keeps its first eight letters and the date at least five characters.
    m_date = new ElidingLabel;
    m_date->setShrinkToFit(0.8, 5);
    m_title = new ElidingLabel(cap(m_session.type));
    m_title->setShrinkToFit(0.6);
    first->addWidget(m_icon);
    first->addWidget(m_date);
    first->addWidget(m_title);
    first->addStretch(1);
    if (trailing)
        first->addWidget(trailing);
    // The widgets of the first row were made without a parent; they get the card as theirs here,
    // when the row joins its layout.
    column->addLayout(first);
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("cardDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // The figures wrap onto a second row on a narrow card instead of cutting their names.
    auto *valuesBox = new QWidget(this);
    auto *values = new FlowLayout(valuesBox, 8, 4);
    values->addWidget(new LabeledData(QStringLiteral("duration"), prettyFormat(m_session.duration)));
    values->addWidget(new LabeledData(QStringLiteral("hr avg"), sessionCardHeartRate(m_session.hrAverage)));
    values->addWidget(new LabeledData(QStringLiteral("distance"), sessionCardDistance(m_session)));
    column->addWidget(valuesBox);
    // The date stays empty until the settings are loaded. A failed load passes on the same empty
    // pattern as a card without a repository.
    if (settings) {
        whenDone(settle(settings->loadSettings()), this, [this](Outcome<SettingsModel> loaded) {
            setDatePattern(loaded.ok() ? loaded.value->dateFormat : QString());
        });
    } else {
        setDatePattern(QString());
    }
    // Comes last because it styles m_icon, m_date and m_title, which must exist by then.
    refreshKitStyle();
}

QString TrainingSessionCard::dateText() const
{
    return m_date->text();
}

QString TrainingSessionCard::titleText() const
{
    return m_title->text();
}

// A session without a valid start shows no date at all.
void TrainingSessionCard::setDatePattern(const QString &pattern)
{
    m_date->setFullText(m_session.startTime.isValid() ? sessionCardDate(m_session.startTime, pattern) : QString());
}

void TrainingSessionCard::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    // The divider in the outline grey: the border's grey is the light card's own.
    setStyleSheet(
        QStringLiteral(
            "QFrame#TrainingSessionCard { background: %1; border: 1px solid %2; border-radius: 10px; }"
            "QFrame#cardDivider { background: %3; border: none; }")
            .arg(theme.card.name(), theme.kitBorder.name(), theme.outlineVariant.name()));
    m_icon->setFont(iconFont(20));
    // The card's own sheet names only the frame and the divider, so each label carries its colour
    // in a sheet of its own.
    m_icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.primary.name()));
    m_date->setFont(textFont(TextStyle::SmallBody, 12));
    m_date->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.kitMutedForeground.name()));
    m_title->setFont(textFont(TextStyle::LargeTitle));
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.onSurface.name()));
}

// The load starts here and cannot be repeated; a newer session needs a new widget. `database` and
// `settings` are kept as plain pointers by the callbacks, and the database by the card's button
// too, so both must outlive the widget.
TrainingCardWithFuture::TrainingCardWithFuture(ZavorizDatabase &database,
                                               AbstractSettingsRepository *settings, ZonesLoader zones,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TrainingCardWithFuture"));
    m_stack = new QStackedLayout(this);
    auto *loading = new QWidget;
    loading->setFixedHeight(100);
    auto *loadingColumn = new QVBoxLayout(loading);
    auto *bar = new QProgressBar;
    // An empty range turns the bar into a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(100, 4);
    loadingColumn->addWidget(bar, 0, Qt::AlignCenter);
    // The first widget added to a QStackedLayout becomes the current one, so this page shows until
    // a result arrives.
    m_stack->addWidget(loading);
    m_message = new QLabel;
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFixedHeight(100);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);

    ZavorizDatabase *db = &database;
    // Taken before the zones are loaded, so a slow load does not shift the time the query starts
    // from.
    const QDateTime now = QDateTime::currentDateTime();
    QFuture<TrainingZones> athleteZones = zones ? zones() : loadTrainingZones();
    // The query returns a future of its own, so andThen() yields a nested one that unwrapped()
    // flattens. A failure of the zones or of the query therefore ends in the same branch below.
    whenDone(settle(unwrapped(andThen(
                 std::move(athleteZones),
                 [db, now](const TrainingZones &z) { return loadRecentTrainingSession(*db, now, z); }))),
             this, [this, settings, db](Outcome<std::optional<TrainingSession>> result) {
                 const ThemeColors &theme = currentTheme();
                 if (!result.ok()) {
                     // Rich text, so that the icon font applies to the first line only; %2, the
                     // error colour, is used for both lines.
                     m_message->setText(QStringLiteral("<span style=\"font-family:'%1'; font-size:22px; color:%2\">%3</span><br>"
                                                       "<span style=\"color:%2\">Failed to load training data</span>")
                                            .arg(iconFont(22).family(), theme.error.name(), QString(materialIcon("error_outline"))));
                 } else if (!*result.value) {
                     m_message->setText(QStringLiteral("No training sessions for past week"));
                     m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme.kitMutedForeground.name()));
                 } else {
                     // The button may be pressed long after `result` is gone, so its callback
                     // keeps a copy of the id.
                     const QString id = (*result.value)->id;
                     auto *open = new ZavorizIconButton(materialIcon("open_in_full"), [db, id] {
                         ZavorizNavigator::to(new TrainingSessionDetailsWithQuery(id, *db), QStringLiteral("Training Session"));
                     }, 16);
                     m_card = new TrainingSessionCard(**result.value, open, settings);
                     m_stack->addWidget(m_card);
                     m_stack->setCurrentWidget(m_card);
                     emit loaded();
                     return;
                 }
                 // Shared by the failure and the empty case; the card's branch has returned by
                 // now. In all three cases loaded() comes after the page was switched, so a
                 // listener can read card() or messageText() right away.
                 m_stack->setCurrentWidget(m_message);
                 emit loaded();
             });
}

// The widget has no parent, so the caller has to place or delete it. Without a database it is a
// plain QLabel, which has no loaded() signal to wait for.
QWidget *TrainingCardWithFuture::create()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    auto *database = registry.find<ZavorizDatabase>();
    if (!database) {
        auto *label = new QLabel(QStringLiteral("Failed to load training data"));
        label->setAlignment(Qt::AlignCenter);
        return label;
    }
    return new TrainingCardWithFuture(*database, registry.find<AbstractSettingsRepository>());
}

// Empty while loading and when the card is shown. After a failure it returns the rich text with
// its tags, not just the words.
QString TrainingCardWithFuture::messageText() const
{
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

} // namespace zavoriz

#include "moc_training_session_card.cpp"

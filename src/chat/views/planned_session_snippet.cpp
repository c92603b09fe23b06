/*
 * Builds the chat card for a planned session in one pass in the constructor: header, sport and
 * title, a box with the due time and status, notes, and the button. The static helpers turn a
 * status or a date into the colour and text the constructor places. The session and template are
 * read during construction and not kept in members, so changed data needs a new card.
 */
#include "chat/views/planned_session_snippet.h"

#include "common_components/theme/theme_colors.h"
#include "chat/views/chat_view_support.h"
#include "chat/views/training_template_confirmation.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// Written as 0xAARRGGBB: the leading FF is the alpha, which fromRgba keeps, so it must stay for an
// opaque colour.
constexpr QRgb scheduledBlue = 0xFF1E88E5;

}  // namespace

QColor PlannedSessionSnippet::statusColor(PlannedSessionStatus status)
{
    switch (status) {
    case PlannedSessionStatus::Scheduled: return QColor::fromRgba(scheduledBlue);
    case PlannedSessionStatus::Completed: return QColor::fromRgba(0xFF43A047);
    case PlannedSessionStatus::Skipped: return QColor::fromRgba(0xFFE53935);
    case PlannedSessionStatus::Rescheduled: return QColor::fromRgba(0xFFFB8C00);
    }
    // A value outside the enum gets the colour of a scheduled session, while statusLabel gives it
    // an empty text.
    return QColor::fromRgba(scheduledBlue);
}

QString PlannedSessionSnippet::statusLabel(PlannedSessionStatus status)
{
    switch (status) {
    case PlannedSessionStatus::Scheduled: return QStringLiteral("Scheduled");
    case PlannedSessionStatus::Completed: return QStringLiteral("Completed");
    case PlannedSessionStatus::Skipped: return QStringLiteral("Skipped");
    case PlannedSessionStatus::Rescheduled: return QStringLiteral("Rescheduled");
    }
    return {};
}

// Days are spans of 24 hours, not calendar dates: 30 hours ahead gives 1 and "Tomorrow", 50 hours
// ahead gives 2 and the weekday name, 30 hours back gives -1 and "Yesterday". Anything less than
// 24 hours either way gives 0.
QString PlannedSessionSnippet::formatScheduledDate(const QDateTime &date, const QDateTime &now)
{
    const QString clock = QStringLiteral("%1:%2").arg(date.time().hour(), 2, 10, QLatin1Char('0')).arg(date.time().minute(), 2, 10, QLatin1Char('0'));
    const qint64 days = now.msecsTo(date) / (24LL * 3600 * 1000);   // truncated toward zero
    if (days == 0)
        return QStringLiteral("Today at ") + clock;
    if (days == 1)
        return QStringLiteral("Tomorrow at ") + clock;
    if (days == -1)
        return QStringLiteral("Yesterday at ") + clock;
    // Stops at 6, since 7 days ahead falls on the same weekday as now and the name would be
    // ambiguous. The name is English whatever the system's locale, like the other texts.
    if (days >= 2 && days <= 6)
        return QLocale(QLocale::English).dayName(date.date().dayOfWeek(), QLocale::LongFormat) + QStringLiteral(" at ") + clock;
    // Also takes dates 2 or more days in the past.
    return QStringLiteral("%1/%2/%3 at %4").arg(date.date().day()).arg(date.date().month()).arg(date.date().year()).arg(clock);
}

PlannedSessionSnippet::PlannedSessionSnippet(PlannedTrainingSession session, std::optional<TrainingSessionTemplate> t,
                                             std::function<void()> onShowMore, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plannedSessionSnippet"));
    const ThemeColors &theme = currentTheme();
    const QColor blue = QColor::fromRgba(scheduledBlue);
    // Without a template the card still shows an icon, a sport label and a generic title.
    const WorkoutType workoutType = t ? t->workoutType : WorkoutType::Other;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new ZavorizIcon(materialIcon("event"), 20, blue));
    header->addWidget(chatLabel(QStringLiteral("Training Session Scheduled"), TextStyle::SmallTitle, 600, blue), 1);
    column->addLayout(header);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new SportTypeIcon(workoutType, 16), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *title = chatLinesLabel(t ? t->title : QStringLiteral("Training Session"), 2,
                                   TextStyle::MediumTitle, 600, chatOnSurface());
    title->setObjectName(QStringLiteral("snippetTitle"));
    names->addWidget(title);
    QLabel *type = chatLabel(chatWorkoutTypeLabel(workoutType), TextStyle::SmallBody, 500, SportTypeIcon::getDefaultColor(workoutType));
    type->setObjectName(QStringLiteral("workoutTypeLabel"));
    names->addWidget(type);
    titleRow->addLayout(names, 1);
    column->addLayout(titleRow);

    // A widget and not a bare layout, because ChatBox wraps a widget.
    auto *when = new QWidget;
    auto *whenRow = new QHBoxLayout(when);
    whenRow->setContentsMargins(0, 0, 0, 0);
    auto *whenColumn = new QVBoxLayout;
    whenColumn->setSpacing(4);
    auto *caption = new QHBoxLayout;
    caption->setSpacing(4);
    caption->addWidget(new ZavorizIcon(materialIcon("schedule"), 14, theme.kitMutedForeground));
    caption->addWidget(chatLabel(QStringLiteral("Scheduled for"), TextStyle::SmallBody, 0, theme.kitMutedForeground));
    caption->addStretch();
    whenColumn->addLayout(caption);
    // The wording is worked out once, against the time at which the card is built.
    QLabel *date = chatLabel(formatScheduledDate(session.scheduledDate), TextStyle::SmallTitle, 600, chatOnSurface());
    date->setObjectName(QStringLiteral("scheduledDate"));
    whenColumn->addWidget(date);
    whenRow->addLayout(whenColumn, 1);
    // A scheduled session needs no badge, as the header already says so. The badge uses one colour
    // for text and border, and 12% of it for the fill.
    if (session.status != PlannedSessionStatus::Scheduled) {
        const QColor color = statusColor(session.status);
        QLabel *label = chatLabel(statusLabel(session.status), TextStyle::MediumLabel, 600, color);
        label->setObjectName(QStringLiteral("statusBadge"));
        whenRow->addWidget(new ChatBox(label, withOpacity(color, 0.12), color, 6, 6), 0, Qt::AlignVCenter);
    }
    column->addWidget(new ChatBox(when, withOpacity(theme.onSurface, 0.04), withOpacity(theme.outline, 0.2), 8, 12));

    // Missing and empty notes both skip the whole row, so no extra spacing is left above the
    // button.
    if (session.notes && !session.notes->isEmpty()) {
        auto *notes = new QHBoxLayout;
        notes->setSpacing(8);
        notes->addWidget(new ZavorizIcon(materialIcon("description"), 14, theme.kitMutedForeground), 0, Qt::AlignTop);
        QLabel *text = chatLinesLabel(*session.notes, 3, TextStyle::MediumBody, 0, chatOnSurface(0.8));
        text->setObjectName(QStringLiteral("snippetNotes"));
        notes->addWidget(text, 1);
        column->addLayout(notes);
    }
    // The callback is captured by copy because it runs after the constructor's parameter is gone.
    // The button is there without a callback too, and then does nothing.
    auto *more = new ZavorizOutlinedIconButton(materialIcon("chevron_right"), QStringLiteral("Show More"), [onShowMore] {
        if (onShowMore)
            onShowMore();
    });
    more->setObjectName(QStringLiteral("showMore"));
    more->setGlyphAfterLabel(true);
    column->addWidget(more);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZavorizCard(inner, ZavorizCard::Options{std::nullopt, 0, 16, false, false}));
}

}  // namespace zavoriz

#include "moc_planned_session_snippet.cpp"

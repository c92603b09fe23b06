/*
 * Builds a framed card from its own copy of a day's record and fills it in two stages. The figures
 * are written during construction, while the date waits for the settings load to deliver a
 * pattern. Each outcome of that load, and the case of no repository, ends in setDatePattern, which
 * writes the date and emits dateShown. Colours and fonts are kept apart in refreshKitStyle, so
 * they can be applied again without rebuilding the labels.
 */
#include "activity/components/views/activity_card.h"

#include "activity/components/activity_class_data.h"
#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/labeled_data.h"
#include "settings/settings_repository.h"
#include "utils/future_outcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

ActivityCard::ActivityCard(DailyActivity activity, AbstractSettingsRepository *settings, QWidget *parent)
    : QFrame(parent), m_activity(std::move(activity))
{
    setObjectName(QStringLiteral("ActivityCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new QLabel(QString(outlineIcon(0xE067)));
    m_date = new QLabel;
    m_title = new QLabel(QStringLiteral("Activity Summary"));
    header->addWidget(m_icon);
    header->addWidget(m_date);
    header->addWidget(m_title);
    header->addStretch(1);
    column->addLayout(header);
    auto *divider = new QFrame;
    // The style sheet in refreshKitStyle finds the divider by this name; change both together.
    divider->setObjectName(QStringLiteral("cardDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    auto *values = new QHBoxLayout;
    // A score the integration does not give reads "-".
    const std::pair<QString, QString> figures[] = {
        {QStringLiteral("steps"), QString::number(m_activity.steps)},
        {QStringLiteral("Calories Total"), QString::number(m_activity.caloriesTotal)},
        {QStringLiteral("Score"), activityCountText(m_activity.score)}};
    for (const auto &[label, value] : figures) {
        values->addWidget(new LabeledData(label, value, std::nullopt, DataOrientation::Vertical));
        // Kept as plain text beside the widget, so figureTexts need not read the labels back.
        m_figures << label + QStringLiteral(": ") + value;
    }
    column->addLayout(values);
    if (!settings)
        settings = ServiceRegistry::instance().find<AbstractSettingsRepository>();
    if (settings) {
        // A failed load is passed on as an empty pattern, which setDatePattern replaces with its
        // default, so the date appears either way.
        whenDone(settle(settings->loadSettings()), this, [this](Outcome<SettingsModel> loaded) {
            setDatePattern(loaded.ok() ? loaded.value->dateFormat : QString());
        });
    } else {
        setDatePattern(QString());
    }
    // Comes after the labels are made, since it styles them through their pointers.
    refreshKitStyle();
}

QString ActivityCard::dateText() const
{
    return m_date->text();
}

void ActivityCard::setDatePattern(const QString &pattern)
{
    // With the default, 5 March 2024 reads "05.03.2024". An invalid date leaves the label empty,
    // yet the signal is still emitted.
    const QString used = pattern.isEmpty() ? QStringLiteral("dd.MM.yyyy") : pattern;
    m_date->setText(m_activity.date.isValid() ? m_activity.date.toString(used) : QString());
    emit dateShown();
}

// The rules select by object name because QLabel is itself a QFrame: a bare QFrame rule would put
// the border and rounded corners on the labels inside the card too. The labels get a transparent
// background so that the card's colour shows through.
void ActivityCard::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    // The divider in the outline grey: the border's grey is the light card's own.
    setStyleSheet(
        QStringLiteral("QFrame#ActivityCard { background: %1; border: 1px solid %2; border-radius: 10px; }"
                       "QFrame#cardDivider { background: %3; border: none; }")
            .arg(theme.card.name(), theme.kitBorder.name(), theme.outlineVariant.name()));
    m_icon->setFont(iconFont(20));
    m_icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.primary.name()));
    m_date->setFont(textFont(TextStyle::SmallBody, 12));
    m_date->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.kitMutedForeground.name()));
    m_title->setFont(textFont(TextStyle::LargeTitle));
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.onSurface.name()));
}

}  // namespace zavoriz

#include "moc_activity_card.cpp"

/*
 * Shows one night of sleep as a card, with date, duration and source in a header and the night's
 * figures beside their averages below. SleepCard builds the header at once with a waiting label,
 * and the asynchronous averages later replace that label with the comparisons or an error text.
 * SleepCardWithFuture does the same one step earlier: it shows a busy bar, loads the nights of a
 * day and swaps in a card, a sentence for no data or a failure box. Each class sets its loaded
 * flag and emits its signal only after the swap. Resizing moves a card between normal and compact
 * spacing, before or after the averages arrive.
 */
#include "sleep/components/views/sleep_card.h"

#include "common_components/views/eliding_label.h"
#include "common_components/views/flow_layout.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "data/database.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "settings/settings_provider.h"
#include "sleep/components/sleep_chart_data.h"
#include "sleep/data/sleep_lookups.h"
#include "sleep/views/full_screen_sleep.h"
#include "sleep/views/sleep_details.h"
#include "sleep/sleep_utils.h"
#include "utils/when_result.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {

// Falls back to the ISO pattern when no settings service is registered. The setting is read on
// each call, so a date formatted later follows a changed setting.
QString sleepUserDatePattern()
{
    if (SettingsNotifier *settings = ServiceRegistry::instance().find<SettingsNotifier>())
        return settings->settings().dateFormat;
    return QStringLiteral("yyyy-MM-dd");
}

namespace {

// Unlike mapSleepType, underscores stay: "SOME_APP" becomes "Some_app".
QString sleepCardCap(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1).toLower();
}

// A card narrower than this draws compact (see applyCompact).
constexpr int kCompactCardWidth = 240;

// Drawn smaller on a narrow card, then shortened with "…" (its tooltip whole); a date keeps
// its ten characters.
ElidingLabel *sleepCardTitle(const QString &text, QWidget *parent)
{
    auto *label = new ElidingLabel(text, parent);
    label->setFont(textFont(TextStyle::LargeTitle));
    label->setShrinkToFit(0.6, 10);
    return label;
}

// An average that isn't a number, or isn't finite, is shown as "0"; the finite check also guards
// llround. An average of 62.4 gives "62".
QString sleepCardAverage(const ValueMap &averages, const QString &key)
{
    const Value &v = averages.value(key);
    const double d = v.isNumber() ? v.toDouble() : 0.0;
    return QString::number(std::isfinite(d) ? std::llround(d) : 0);
}

}  // namespace

SleepCard::SleepCard(const Sleep &sleep, ZavorizDatabase &database, QWidget *parent)
    : QWidget(parent), m_sleep(sleep), m_database(database)
{
    setObjectName(QStringLiteral("sleepCard"));
    // A QWidget subclass paints its style sheet background and border only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_header = header;
    header->setSpacing(12);
    m_icon = new ZavorizIcon(materialIcon("bedtime"), 22, currentTheme().primary, this);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    // Date, duration and source wrap onto further lines on a narrow card.
    auto *titles = new QWidget(this);
    auto *titleFlow = new FlowLayout(titles, 12, 4);
    m_titles << sleepCardTitle(DateFormatHelper::formatDate(sleepUserDatePattern(), sleep.date), titles)
             << sleepCardTitle(durationText(), titles)
             << sleepCardTitle(sleepCardCap(sleep.integration), titles);
    // The source is the last title added, and refreshKitStyle dims it through this pointer, so a
    // title appended after it would be dimmed in its place.
    m_source = m_titles.last();
    for (ElidingLabel *title : m_titles)
        titleFlow->addWidget(title);
    header->addWidget(titles, 1);
    // A set m_openAction replaces the built-in navigation entirely. It is looked up at the click,
    // so it can be set after construction.
    m_open = new ZavorizIconButton(materialIcon("open_in_new"), [this] {
        if (m_openAction) {
            m_openAction(m_sleep);
            return;
        }
        // Full screen on the navigator; the details in a window where there is none.
        if (!FullScreenSleep::open(m_sleep, m_database))
            ZavorizNavigator::to(new SleepDetails(m_sleep),
                                 QStringLiteral("Sleep ") + DateFormatHelper::formatDate(sleepUserDatePattern(), m_sleep.date));
    }, 16, this);
    header->addWidget(m_open, 0, Qt::AlignTop);
    column->addLayout(header);
    // Has to come after the icon and the titles exist, because it dereferences m_icon and
    // m_source.
    refreshKitStyle();

    auto *loading = new QLabel(QStringLiteral("Loading..."), this);
    // The placeholder has to be in the column before the averages are requested, since
    // showAverages replaces whatever m_comparison points to.
    m_comparison = loading;
    column->addWidget(loading);

    // The watcher belongs to the card: a card closed before the averages arrive drops them.
    whenResult(
        getAverageForSleepFields(database, {QStringLiteral("hr_average"), QStringLiteral("hrv_average"),
                                            QStringLiteral("breathing_average"), QStringLiteral("sleep_score")}),
        this, [this](const ValueMap &averages) { showAverages(&averages); },
        [this](const QString &) { showAverages(nullptr); });
}

// Applies the current theme's colours again, so it can be repeated after a theme change. The
// "#sleepCard" selector matches the object name set in the constructor and keeps the border off
// the child widgets; HexArgb carries the colours' alpha into the style sheet.
void SleepCard::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    setStyleSheet(QStringLiteral("#sleepCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(theme.card.name(QColor::HexArgb), theme.outlineVariant.name(QColor::HexArgb)));
    m_icon->setColor(theme.primary);
    QPalette dim = m_source->palette();
    dim.setColor(QPalette::WindowText, withOpacity(theme.onSurface, 0.6));
    m_source->setPalette(dim);
}

QString SleepCard::durationText() const
{
    return sleepHoursMinutesText(m_sleep.duration);
}

// Gives the waiting or error text while a label is in place. Once the comparisons are shown,
// m_comparison is a plain widget, the cast yields null and the result is empty.
QString SleepCard::comparisonStateText() const
{
    auto *label = qobject_cast<QLabel *>(m_comparison);
    return label ? label->text() : QString();
}

// A null pointer stands for a failed load. Otherwise heart rate and HRV are added in every case,
// while breathing and score appear only if the night has them.
void SleepCard::showAverages(const ValueMap *averages)
{
    QWidget *next = nullptr;
    if (!averages) {
        next = new QLabel(QStringLiteral("Error loading data"), this);
    } else {
        next = new QWidget(this);
        // The comparisons wrap onto further rows on a narrow card.
        auto *row = new FlowLayout(next, m_compact ? 16 : 32, 8);
        m_comparisonFlow = row;
        // Adds the visible pair and records the same figures as text: "hr", "52" and an average of
        // 55 are kept as "hr 52 (55)".
        const auto add = [&](const QString &label, const QString &value, const QString &key) {
            const QString average = sleepCardAverage(*averages, key);
            row->addWidget(new LabeledData(label, value, average, DataOrientation::Vertical, next));
            m_comparisons << QStringLiteral("%1 %2 (%3)").arg(label, value, average);
        };
        add(QStringLiteral("hr"), measuredSleepFigure(m_sleep.hrAvg), QStringLiteral("hr_average"));
        add(QStringLiteral("hrv"), measuredSleepFigure(m_sleep.hrvAvg), QStringLiteral("hrv_average"));
        if (m_sleep.breathingAvg)
            add(QStringLiteral("breath/min"), QString::number(std::llround(*m_sleep.breathingAvg)),
                QStringLiteral("breathing_average"));
        if (m_sleep.sleepScore)
            add(QStringLiteral("score"), QString::number(*m_sleep.sleepScore), QStringLiteral("sleep_score"));
    }
    // The new widget takes the old one's place in the column before the old one is released, and
    // deleteLater defers that until control is back in the event loop. The signal comes last, so
    // its receivers find the new state complete.
    layout()->replaceWidget(m_comparison, next);
    m_comparison->deleteLater();
    m_comparison = next;
    m_loaded = true;
    emit averagesShown();
}

void SleepCard::resizeEvent(QResizeEvent *event)
{
    // A width of 239 is compact and 240 is not.
    applyCompact(width() < kCompactCardWidth);
    QWidget::resizeEvent(event);
}

void SleepCard::applyCompact(bool compact)
{
    // Resize events come in quick succession, so nothing is touched until the threshold is
    // crossed. The comparisons may not exist yet at that point; showAverages then reads m_compact
    // when it creates their row.
    if (compact == m_compact)
        return;
    m_compact = compact;
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setContentsMargins(compact ? QMargins(8, 8, 8, 8) : QMargins(16, 12, 16, 16));
    column->setSpacing(compact ? 6 : 12);
    m_header->setSpacing(compact ? 4 : 12);
    // The comparisons keep 8 of space at each side instead of 16.
    if (m_comparisonFlow)
        m_comparisonFlow->setItemSpacing(compact ? 16 : 32);
    for (ElidingLabel *title : m_titles)
        title->setShrinkToFit(compact ? 0.5 : 0.6, 10);
}

SleepCardWithFuture::SleepCardWithFuture(ZavorizDatabase &database, QWidget *parent)
    : SleepCardWithFuture(database, QDate::currentDate(), parent)
{
}

SleepCardWithFuture::SleepCardWithFuture(ZavorizDatabase &database, const QDate &day, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *busy = new QProgressBar(this);
    // An equal minimum and maximum of 0 turns the bar into an indicator without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(120);
    showState(busy, QString());

    // The watcher belongs to the view: one closed before the night arrives drops it.
    whenResult(
        getSleepForDate(database, day), this, [this](const std::vector<Sleep> &sleeps) { showFound(sleeps); },
        [this](const QString &) { showFailure(); });
}

// Only the first night of the list is shown, even if the day has several.
void SleepCardWithFuture::showFound(const std::vector<Sleep> &sleeps)
{
    if (sleeps.empty()) {
        auto *label = new QLabel(QStringLiteral("No sleep data for last night"), this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true); // on a small card the sentence takes two lines
        showState(label, label->text());
    } else {
        // m_card has to be assigned before showState runs, which tells the card from a placeholder
        // by comparing with it.
        m_card = new SleepCard(sleeps.front(), m_database, this);
        showState(m_card, QString());
    }
    m_loaded = true;
    emit loaded();
}

void SleepCardWithFuture::showFailure()
{
    auto *box = new QWidget(this);
    auto *col = new QVBoxLayout(box);
    col->setSpacing(4);
    // This stretch and the one after the label share the spare height, which centres the icon and
    // text vertically.
    col->addStretch(1);
    col->addWidget(new ZavorizIcon(materialIcon("error_outline"), 24, currentTheme().error, box), 0, Qt::AlignHCenter);
    auto *label = new QLabel(QStringLiteral("Failed to load sleep data"), box);
    label->setFont(textFont(TextStyle::SmallLabel));
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, currentTheme().error);
    label->setPalette(red);
    label->setAlignment(Qt::AlignCenter);
    col->addWidget(label);
    col->addStretch(1);
    showState(box, label->text());
    m_loaded = true;
    emit loaded();
}

// Replaces the current content, if there is one, and keeps the state's sentence; the text is empty
// while waiting and for a card.
void SleepCardWithFuture::showState(QWidget *content, const QString &text)
{
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    m_stateText = text;
    if (content != m_card) {
        // The waiting, empty and failed states keep the card's place: 100 pixels high.
        auto *holder = qobject_cast<QVBoxLayout *>(layout());
        content->setMinimumHeight(100);
        holder->addWidget(content, 0, Qt::AlignCenter);
    } else {
        // Without an alignment the card fills the space given, whereas the placeholders above are
        // centred.
        layout()->addWidget(content);
    }
}

}  // namespace zavoriz

#include "moc_sleep_card.cpp"

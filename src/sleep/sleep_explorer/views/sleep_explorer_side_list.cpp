/*
 * Shows the sleeps as a foldable list of months with a filter field and buttons to refresh, sort
 * and expand. Clicks don't change the widgets directly: they call SleepExplorerState, and its
 * changed() signal comes back to the list, which renders again, and to each row, which adjusts its
 * border. Typed text is applied after a short pause and yields a reduced copy of the months;
 * renderList() then matches the month widgets to that copy or to the state's full list. A month
 * holds rows only while it is open or closing, and an open month far from the visible part waits
 * for scrolling or a resize to build them.
 */
#include "sleep/sleep_explorer/views/sleep_explorer_side_list.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/date_format_helper.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "common_components/views/zavoriz_text_field.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "sleep/components/views/sleep_card.h"
#include "sleep/sleep_explorer/sleep_explorer_state.h"
#include "sleep/views/sleep_details.h"
#include "utils/when_done.h"

#include <QDate>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// Indexed with QDate::month() - 1, since QDate counts months from 1.
const char *const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The label lets mouse events through to the widget beneath it, so a click on the text reaches the
// row rather than the label.
QLabel *sideListLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Only WindowText, the role a QLabel draws its text with, is replaced; the rest of the label's
// palette stays as it was.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

QLabel *integrationBadge(const QString &integration, QWidget *parent)
{
    const QColor color = sleepExplorerIntegrationColor(integration);
    QFont font = textFont(TextStyle::SmallLabel, 10, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    auto *badge = sideListLabel(integration.toUpper(), font, parent);
    badge->setContentsMargins(6, 2, 6, 2);
    // The text takes the plain colour and the background the same colour at 20%. The background
    // needs the HexArgb form because the default name() leaves out the alpha.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; }")
                             .arg(color.name(), withOpacity(color, 0.2).name(QColor::HexArgb)));
    return badge;
}

// The menu position of a secondary click: 16 pixels above the pointer unless the pointer is
// near the bottom of the window.
QPoint menuPositionAtPointer(QWidget *widget, QPoint localPosition)
{
    QWidget *window = widget->window();
    QPoint at = widget->mapTo(window, localPosition);
    // In a window 800 high, a pointer at y 600 has 200 pixels below it and gives 584; at y 700
    // only 100 are left and the position stays 700.
    if (window->height() - at.y() >= 160)
        at.ry() -= 16;
    return at;
}

}  // namespace

// Seconds are cut off to whole minutes, not rounded: 3725 gives "1h 2m", 2700 gives "45m", 59
// gives "0m" and 7200 gives "2h 0m".
QString sleepExplorerDuration(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    if (hours == 0)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

// A value that is missing or not above zero is left out together with its separator, so the line
// can be empty. A sleep of 27000 seconds with score 82 and no heart rate gives "7h 30m • Score:
// 82".
QString sleepExplorerMetricsLine(const SleepSessionSearchResult &sleep)
{
    QStringList parts;
    if (sleep.duration > 0)
        parts << sleepExplorerDuration(sleep.duration);
    if (sleep.sleepScore && *sleep.sleepScore > 0)
        parts << QStringLiteral("Score: %1").arg(*sleep.sleepScore);
    if (sleep.hrAvg && *sleep.hrAvg > 0)
        parts << QStringLiteral("%1 bpm").arg(*sleep.hrAvg);
    return parts.join(QStringLiteral(" • "));
}

// Cuts the pattern from "HH:mm", with the spaces before it, to its end: "dd.MM.yyyy HH:mm:ss"
// becomes "dd.MM.yyyy". A pattern without "HH:mm" comes back unchanged. The expression is static,
// so it is compiled once and not for each row.
QString sleepExplorerRowDatePattern(const QString &userPattern)
{
    static const QRegularExpression timePart(QStringLiteral("\\s*HH:mm.*$"));
    QString pattern = userPattern;
    return pattern.replace(timePart, QString());
}

// The name is compared without regard to case, and any other name gets the grey at the end.
QColor sleepExplorerIntegrationColor(const QString &integration)
{
    const QString name = integration.toLower();
    if (name == QLatin1String("oura"))
        return QColor::fromRgba(0xFF9C27B0);
    if (name == QLatin1String("polar"))
        return QColor::fromRgba(0xFFF44336);
    if (name == QLatin1String("garmin"))
        return QColor::fromRgba(0xFF2196F3);
    return QColor::fromRgba(0xFF9E9E9E);
}

// The caller must pass the text in lower case, as only the sleep's side is lowered here. An empty
// text matches every sleep.
bool sleepExplorerMatchesFilter(const SleepSessionSearchResult &sleep, const QString &lowerText)
{
    if (sleep.integration.toLower().contains(lowerText))
        return true;
    // The filter searches this fixed form and not the date as the row shows it, so "2024-03" finds
    // the sleeps of March 2024 whatever pattern the user has chosen.
    QString dateText = sleep.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (sleep.date.timeSpec() == Qt::UTC)
        dateText += QLatin1Char('Z');
    return dateText.toLower().contains(lowerText);
}

// ---- SleepItem ----

SleepItem::SleepItem(SleepExplorerState &state, const SleepSessionSearchResult &sleep, std::function<void()> onTap,
                     std::function<void(QPoint)> onMenu, QWidget *parent)
    : QWidget(parent), m_state(state), m_sleep(sleep), m_onTap(std::move(onTap)), m_onMenu(std::move(onMenu))
{
    setCursor(Qt::PointingHandCursor);
    auto *outer = new QVBoxLayout(this);
    // A 2-pixel margin around the 2-pixel border.
    outer->setContentsMargins(4, 4, 4, 4);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto *first = new QHBoxLayout;
    first->setSpacing(0);
    first->addWidget(sideListLabel(DateFormatHelper::formatDate(sleepExplorerRowDatePattern(sleepUserDatePattern()), sleep.date),
                                   textFont(TextStyle::MediumLabel, 13, 600), content),
                     1);
    first->addWidget(integrationBadge(sleep.integration, content));
    first->addSpacing(8);
    // The button opens the same menu as a right click, placed at the row's top right corner. Both
    // ways hand m_onMenu a point in window coordinates.
    m_menu = new ZavorizIconButton(materialIcon("more_vert"), [this] {
        if (m_onMenu)
            m_onMenu(mapTo(window(), QPoint(width(), 0)));
    }, 18, content);
    m_menu->setBorderless(true);
    first->addWidget(m_menu);
    column->addLayout(first);
    column->addSpacing(6);
    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    auto *icon = new ZavorizIcon(materialIcon("bedtime"), 12, {}, content);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    second->addWidget(icon);
    second->addWidget(sideListLabel(QStringLiteral("Sleep"), textFont(TextStyle::MediumLabel), content), 1);
    column->addLayout(second);
    column->addSpacing(4);
    m_metrics = sideListLabel(sleepExplorerMetricsLine(sleep), textFont(TextStyle::SmallBody), content);
    setTextColor(m_metrics, withOpacity(currentTheme().onSurface, 0.6));
    column->addWidget(m_metrics);

    ZavorizCard::Options card;
    card.margin = 0;
    card.padding = 0;
    card.highlightOnHover = true;
    m_card = new ZavorizCard(content, card, this);
    outer->addWidget(m_card);

    m_borderAnimation = new QVariantAnimation(this);
    m_borderAnimation->setDuration(300);
    m_borderAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // Each step stores the blended colour in m_border, which is what paintEvent() draws; m_target
    // holds the colour the animation is heading for.
    connect(m_borderAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_border = value.value<QColor>();
        update();
    });
    connect(&state, &SleepExplorerState::changed, this, &SleepItem::updateBorderColorAnimation);
    // Called once by hand because changed() only reports later changes: a row built for a sleep
    // that is already in the workbench gets its border here.
    updateBorderColorAnimation();

    // While the pointer is over the row its card grows to 102% (150 ms, easing out): the card
    // rests 1% of the row's size inside the border margin on each side and takes it on hover.
    m_growAnimation = new QVariantAnimation(this);
    m_growAnimation->setDuration(150);
    m_growAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_growAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_growth = value.toDouble();
        applyGrowth();
    });
    applyGrowth();
}

// The growth runs from 0 at rest to 1 under the pointer and shrinks the extra margin to nothing. A
// row of 256 by 90 has margins of 4 + 3 and 4 + 1 at rest, and of 4 on all sides when fully grown.
void SleepItem::applyGrowth()
{
    const int dx = qRound(width() * 0.01 * (1.0 - m_growth));
    const int dy = qRound(height() * 0.01 * (1.0 - m_growth));
    layout()->setContentsMargins(4 + dx, 4 + dy, 4 + dx, 4 + dy);
}

// The extra margin is a share of the row's size, so a new size needs new margins even when no
// animation runs.
void SleepItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyGrowth();
}

void SleepItem::animateGrowth(double to)
{
    m_growAnimation->stop();
    m_growAnimation->setStartValue(m_growth);
    m_growAnimation->setEndValue(to);
    m_growAnimation->start();
}

QString SleepItem::metricsText() const
{
    return m_metrics->text();
}

// The label's palette holds a fixed colour worked out from the theme at the time, so it has to be
// set again for the current theme.
void SleepItem::refreshKitStyle()
{
    setTextColor(m_metrics, withOpacity(currentTheme().onSurface, 0.6));
    update();
}

// An empty target means that the sleep is not in the workbench. The signal also arrives for
// changes that don't concern this row, and the comparison with m_target keeps those from
// restarting the animation.
void SleepItem::updateBorderColorAnimation()
{
    std::optional<QColor> wanted;
    if (m_state.isInWorkbench(m_sleep.id))
        wanted = m_state.getColorForSleep(m_sleep.id);
    if (wanted == m_target)
        return;
    // Transparent stands in for "no border", so adding fades the colour in, removing fades it out,
    // and a changed workbench colour blends from the old one to the new.
    const QColor from = m_target.value_or(QColor(Qt::transparent));
    const QColor to = wanted.value_or(QColor(Qt::transparent));
    m_target = wanted;
    m_borderAnimation->stop();
    m_borderAnimation->setStartValue(from);
    m_borderAnimation->setEndValue(to);
    m_borderAnimation->start();
}

void SleepItem::paintEvent(QPaintEvent *)
{
    if (m_border.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_border, 2));
    p.setBrush(Qt::NoBrush);
    // With an inset of 3 the 2-pixel pen covers the band from 2 to 4 pixels inside the edge, which
    // is just outside the card's smallest margin of 4.
    p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
}

// Accepting the press keeps it from passing on to the parent and makes this row the receiver of
// the release, where the click is acted on.
void SleepItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void SleepItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the button outside the row cancels the click, for the left and the right button
    // alike.
    if (!rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton && m_onTap)
        m_onTap();
    else if (event->button() == Qt::RightButton && m_onMenu)
        m_onMenu(menuPositionAtPointer(this, event->position().toPoint()));
}

void SleepItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    animateGrowth(1.0);
}

void SleepItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    animateGrowth(0.0);
}

// ---- MonthHeader ----

MonthHeader::MonthHeader(const QString &monthKey, std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent), m_key(monthKey), m_onToggle(std::move(onToggle))
{
    // The key is a year and month such as "2024-03"; with "-01" added it parses as a date and
    // gives the title "2024 March". A key that doesn't parse is shown as it is.
    const QDate month = QDate::fromString(monthKey + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    m_title = month.isValid() ? QStringLiteral("%1 %2").arg(month.year()).arg(QLatin1String(kMonthNames[month.month() - 1]))
                              : monthKey;
    setCursor(Qt::PointingHandCursor);
    // The header paints itself and has no layout that could supply a height, so the minimum height
    // gives it its 40 pixels.
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString MonthHeader::title() const
{
    return m_title;
}

// The list calls this on each render, so an unchanged count and state return early and neither
// repaint the header nor restart its arrow.
void MonthHeader::setState(int count, bool expanded)
{
    if (count == m_count && expanded == m_expanded)
        return;
    const bool turned = expanded != m_expanded;
    m_count = count;
    m_expanded = expanded;
    if (turned) {
        // The arrow turns a quarter counter-clockwise while the month is closed.
        if (!m_arrowAnimation) {
            m_arrowAnimation = new QVariantAnimation(this);
            m_arrowAnimation->setDuration(200);
            connect(m_arrowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &angle) {
                m_arrowAngle = angle.toDouble();
                update();
            });
        }
        // A month toggled again in mid-turn swings back from the angle it has reached.
        m_arrowAnimation->stop();
        m_arrowAnimation->setStartValue(m_arrowAngle);
        m_arrowAnimation->setEndValue(expanded ? 0.0 : -90.0);
        // A header that is not on screen takes its final angle at once, so it doesn't start
        // turning when it is shown later.
        if (isVisible())
            m_arrowAnimation->start();
        else
            m_arrowAngle = expanded ? 0.0 : -90.0;
    }
    update();
}

void MonthHeader::refreshKitStyle()
{
    update();
}

void MonthHeader::paintEvent(QPaintEvent *)
{
    const ThemeColors &theme = currentTheme();
    const bool highlighted = m_hovered || m_expanded;
    const QColor ink = highlighted ? theme.primary : theme.onSurface;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    if (m_expanded) {
        // Only the top corners are rounded while the month is open.
        path.addRoundedRect(box, 8, 8);
        // Joining a plain rectangle over the lower half to the rounded shape squares off the two
        // bottom corners, and the outline still runs around the whole as one path.
        QPainterPath bottom;
        bottom.addRect(box.adjusted(0, box.height() / 2, 0, 0));
        path = path.united(bottom);
    } else {
        path.addRoundedRect(box, 8, 8);
    }
    p.setPen(QPen(highlighted ? withOpacity(theme.primary, 0.6) : theme.outlineVariant, 1));
    p.setBrush(highlighted ? withOpacity(theme.primary, 0.06) : QColor(Qt::transparent));
    p.drawPath(path);

    const QFont glyphs = iconFont(18);
    p.setFont(glyphs);
    p.setPen(ink);
    const QRectF iconRect(10, 0, 20, height());
    p.drawText(iconRect, Qt::AlignCenter, QString(materialIcon(m_expanded ? "folder_open" : "folder")));
    p.setFont(textFont(TextStyle::MediumLabel, 14, 600));
    // The parts share the width without overlapping: in a header 264 wide the title has 38 to 194,
    // the count 194 to 230 and the arrow 232 to 256.
    const QRectF titleRect(38, 0, width() - 38 - 70, height());
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, m_title);
    p.setFont(textFont(TextStyle::MediumLabel, 12));
    p.setPen(withOpacity(ink, 0.7));
    p.drawText(QRectF(width() - 70, 0, 36, height()), Qt::AlignVCenter | Qt::AlignRight, QString::number(m_count));
    p.setFont(glyphs);
    p.setPen(ink);
    const QRectF arrow(width() - 32, (height() - 24) / 2.0, 24, 24);
    // The origin moves to the middle of the arrow so that the glyph turns about its own centre.
    // The painter stays moved and turned afterwards, so the arrow has to be drawn last.
    p.translate(arrow.center());
    p.rotate(m_arrowAngle);
    p.drawText(QRectF(-12, -12, 24, 24), Qt::AlignCenter, QString(materialIcon("expand_more")));
}

// The press must be accepted for the release to arrive here and toggle the month.
void MonthHeader::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void MonthHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onToggle)
        m_onToggle();
}

void MonthHeader::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void MonthHeader::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

// ---- MonthSleepItem ----

MonthSleepItem::MonthSleepItem(SleepExplorerState &state, const QString &monthKey, QWidget *parent)
    : QWidget(parent), m_state(state), m_key(monthKey)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header only asks the state to toggle. The month itself opens or closes when the list
    // passes the new state to setContent().
    m_header = new MonthHeader(monthKey, [this] { m_state.toggleMonth(m_key); }, this);
    column->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 4, 0, 4);
    m_bodyLayout->setSpacing(0);
    // A hidden body is what setContent() reads as a closed month, so a new month starts closed.
    m_body->hide();
    column->addWidget(m_body);
}

// Runs on every render of the list, also when nothing about this month has changed. It therefore
// compares the wanted state with what is built, pending or being animated, and touches the rows
// only where they differ.
void MonthSleepItem::setContent(std::vector<SleepSessionSearchResult> sleeps, bool expanded, bool buildRows,
                                int rowHeight)
{
    m_sleeps = std::move(sleeps);
    m_expanded = expanded;
    m_header->setState(int(m_sleeps.size()), expanded);
    const bool animating = m_bodyAnimation && m_bodyAnimation->state() == QAbstractAnimation::Running;
    // An end value of 0 marks a closing animation; it is read before anything below can start
    // another one.
    const bool closing = animating && m_bodyAnimation->endValue().toInt() == 0;
    QStringList ids;
    for (const SleepSessionSearchResult &s : m_sleeps)
        ids << s.id;
    if (!expanded) {
        // With nothing on screen to animate, the rows go at once. A running animation is stopped
        // first so that it can't change the body's height afterwards.
        if (m_body->isHidden() || !isVisible()) {
            if (animating)
                m_bodyAnimation->stop();
            dropRows();
            return;
        }
        // A month that is already closing is left to finish; starting again on each change would
        // draw the closing out.
        if (closing)
            return;
        // The rows shrink away from the bottom; closed months then keep no rows, so a long
        // history stays light.
        animateBody(m_body->height(), 0);
        return;
    }
    // The ids are compared in order, so a new sort order rebuilds the rows as well as an added or
    // removed sleep. The count is not checked while rows are pending, since there are none yet by
    // intention.
    if (ids != m_builtIds || (!m_rowsPending && m_rows.size() != qsizetype(m_sleeps.size()))) {
        // Must be set before rebuildRows(), which takes an empty list to mean that no rows are
        // wanted.
        m_builtIds = ids;
        if (buildRows)
            rebuildRows();
        else
            deferRows(rowHeight);
    } else if (m_rowsPending && buildRows) {
        rebuildRows();
    }
    // isHidden() tells whether the body itself was hidden, isVisible() whether the month is really
    // on screen. A month that is not on screen opens at full height without an animation.
    if (m_body->isHidden()) {
        m_body->show();
        if (isVisible())
            animateBody(0, m_body->sizeHint().height());
    } else if (closing) {
        animateBody(m_body->height(), m_body->sizeHint().height());   // opened again half-way
    }
}

bool MonthSleepItem::isAnimating() const
{
    return m_bodyAnimation && m_bodyAnimation->state() == QAbstractAnimation::Running;
}

// Called by the list when the month comes near the visible part. It does nothing for a month that
// is closed or has its rows already.
void MonthSleepItem::makePendingRows()
{
    if (m_rowsPending && m_expanded)
        rebuildRows();
}

// Clears m_builtIds for a moment so that rebuildRows() only removes rows, then puts the ids back
// so that the next setContent() with the same sleeps sees no change. The pending mark and the
// height come last because rebuildRows() resets both.
void MonthSleepItem::deferRows(int rowHeight)
{
    const QStringList ids = m_builtIds;
    m_builtIds.clear();
    rebuildRows(); // drops the rows of the sleeps before
    m_builtIds = ids;
    m_rowsPending = true;
    const QMargins margins = m_bodyLayout->contentsMargins();
    // The empty body takes the height its rows are expected to need, so the scroll range and the
    // months below stay about where they will be: 30 sleeps at 90 pixels with margins of 4 and 4
    // reserve 2708.
    m_body->setMinimumHeight(margins.top() + margins.bottom() + rowHeight * int(m_sleeps.size()));
}

void MonthSleepItem::dropRows()
{
    if (!m_rows.isEmpty() || m_rowsPending) {
        // The empty id list makes rebuildRows() stop after removing, and it makes the next opening
        // differ from what is built, so the rows are made anew.
        m_builtIds.clear();
        rebuildRows();
    }
    m_body->hide();
    // Closing leaves the maximum height at 0; without this reset the body would stay flat at the
    // next opening.
    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
}

// Animates the body's maximum height between the two values; the rows themselves are not resized
// one by one.
void MonthSleepItem::animateBody(int from, int to)
{
    if (!m_bodyAnimation) {
        m_bodyAnimation = new QVariantAnimation(this);
        m_bodyAnimation->setDuration(200);
        m_bodyAnimation->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_bodyAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &height) { m_body->setMaximumHeight(height.toInt()); });
        // What happens at the end depends on the month's state at that time and not on the
        // direction. An open month loses its height limit so that it can grow with its content.
        // Calling stop() doesn't emit finished(), so an animation cut short by a new one runs none
        // of this.
        connect(m_bodyAnimation, &QVariantAnimation::finished, this, [this] {
            if (m_expanded)
                m_body->setMaximumHeight(QWIDGETSIZE_MAX);
            else
                dropRows();
        });
    }
    m_bodyAnimation->stop();
    m_bodyAnimation->setStartValue(from);
    m_bodyAnimation->setEndValue(to);
    // The limit applies before the first step, so the body doesn't flash at full height.
    m_body->setMaximumHeight(from);
    m_bodyAnimation->start();
}

void MonthSleepItem::rebuildRows()
{
    for (SleepItem *row : std::as_const(m_rows)) {
        m_bodyLayout->removeWidget(row);
        row->hide();
        // deleteLater() lets a row that is still handling an event finish it, and hide() takes it
        // off the screen until then.
        row->deleteLater();
    }
    m_rows.clear();
    m_rowsPending = false;
    m_body->setMinimumHeight(0);
    if (m_builtIds.isEmpty())
        return;
    for (const SleepSessionSearchResult &sleep : m_sleeps) {
        // Both callbacks hold their own copy of the sleep, because setContent() replaces m_sleeps
        // on each render and a reference into it would dangle.
        auto *row = new SleepItem(
            m_state, sleep, [this, sleep] { openSleep(sleep); },
            [this, sleep](QPoint at) { showContextMenu(sleep, at); }, m_body);
        m_bodyLayout->addWidget(row);
        m_rows << row;
    }
}

// A click toggles the sleep's place in the workbench. The row's border follows through the state's
// changed() signal.
void MonthSleepItem::openSleep(const SleepSessionSearchResult &sleep)
{
    if (m_state.isInWorkbench(sleep.id))
        m_state.removeFromWorkbench(sleep.id);
    else
        m_state.addToWorkbench(sleep.id);
}

QList<ZavorizMenuItem> MonthSleepItem::contextMenuItems(const SleepSessionSearchResult &sleep) const
{
    // The actions capture the state and copies of the sleep or ids, not this month item, so they
    // don't depend on the widget still existing when an entry is chosen.
    SleepExplorerState *state = &m_state;
    ZavorizMenuItem open;
    open.icon = materialIcon("open_in_new");
    open.label = QStringLiteral("Open Details");
    open.action = [state, sleep] {
        const QString title =
            QStringLiteral("Sleep ") +
            DateFormatHelper::formatDate(sleepExplorerRowDatePattern(sleepUserDatePattern()), sleep.date);
        ZavorizNavigator::to(new SleepDetailsViewWithQuery(state->database(), sleep.id, sleep.integration), title);
    };
    ZavorizMenuItem add;
    add.icon = materialIcon("add");
    add.label = QStringLiteral("Add to Workbench");
    add.action = [state, id = sleep.id] { state->addToWorkbench(id); };
    ZavorizMenuItem all;
    all.icon = materialIcon("playlist_add");
    all.label = QStringLiteral("Add all from month");
    QStringList ids;
    // These are the sleeps the month currently shows, so under a filter the entry adds only the
    // matching ones.
    for (const SleepSessionSearchResult &s : m_sleeps)
        ids << s.id;
    all.action = [state, ids] { state->addAllToWorkbench(ids); };
    return {open, add, all};
}

void MonthSleepItem::showContextMenu(const SleepSessionSearchResult &sleep, QPoint windowPosition)
{
    showMenu(this, contextMenuItems(sleep), windowPosition);
}

// ---- SleepExplorerSideList ----

SleepExplorerSideList::SleepExplorerSideList(SleepExplorerState &state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setFixedWidth(280);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    ZavorizTextFieldOptions filter;
    filter.label = QStringLiteral("Filter");
    filter.hint = QStringLiteral("Filter sleep data...");
    filter.onChanged = [this](const QString &) { onSearchChanged(); };
    m_filter = new ZavorizDenseTextField(filter, this);
    column->addWidget(m_filter);

    auto *buttons = new QWidget(this);
    auto *row = new FlowLayout(buttons, 8, 8);
    m_refresh = new ZavorizIconButton(materialIcon("refresh"), [this] {
        // The filter runs again once the load is done, with the text the field holds by then,
        // because the filtered months are copies of the earlier data.
        whenDone(m_state.loadSleepSessions(), this, [this] { filterSleeps(fieldText()); });
    }, 16, buttons);
    m_refresh->setTooltipText(QStringLiteral("Refresh Sleep Data"));
    row->addWidget(m_refresh);
    m_sort = new ZavorizIconButton(materialIcon("arrow_downward"), [this] {
        m_state.toggleSortOrder();
        filterSleeps(fieldText());
    }, 16, buttons);
    row->addWidget(m_sort);
    m_expand = new ZavorizIconButton(materialIcon("unfold_more"), [this] { pressExpand(); }, 16, buttons);
    m_expand->setTooltipText(QStringLiteral("Expand/Collapse All"));
    row->addWidget(m_expand);
    column->addWidget(buttons);

    // The progress indicator, the empty text and the scroll area take turns in the same space;
    // renderList() shows one of them at a time.
    m_progress = centredProgressIndicator(this, 120);
    column->addWidget(m_progress, 1);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(textFont(TextStyle::MediumBody));
    column->addWidget(m_empty, 1);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listHolder = new QWidget;
    m_listLayout = new QVBoxLayout(m_listHolder);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    // The stretch stays last and pushes the months to the top; renderList() inserts them before
    // it.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_listHolder);
    column->addWidget(scroll, 1);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInView(); });
    scroll->viewport()->installEventFilter(this);

    // Each keystroke restarts the timer, so the filter runs 300 ms after the last one and not for
    // every letter.
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(300);
    connect(m_debounce, &QTimer::timeout, this, [this] {
        m_appliedFilter = fieldText();
        // Each new search may open its first matching month again.
        m_firstMonthOpened = false;
        filterSleeps(m_appliedFilter);
        emit filterApplied();
    });

    // The state may hold sleeps already, so the panel first draws what is there and afterwards
    // follows changed().
    showAll();
    connect(&state, &SleepExplorerState::changed, this, &SleepExplorerSideList::onControllerChanged);
    renderButtons();
    renderList();
}

SleepExplorerSideList::~SleepExplorerSideList() = default;

QList<MonthSleepItem *> SleepExplorerSideList::monthItems() const
{
    QList<MonthSleepItem *> items;
    for (const QString &key : m_shownKeys)
        if (MonthSleepItem *item = m_months.value(key))
            items << item;
    return items;
}

// Asks isHidden() and not isVisible(), so the answer also holds while the panel itself is not on
// screen.
QString SleepExplorerSideList::emptyText() const
{
    return m_empty->isHidden() ? QString() : m_empty->text();
}

bool SleepExplorerSideList::isShowingProgress() const
{
    return !m_progress->isHidden();
}

QString SleepExplorerSideList::fieldText() const
{
    return m_filter->lineEdit()->text();
}

void SleepExplorerSideList::onSearchChanged()
{
    m_debounce->start();
}

void SleepExplorerSideList::showAll()
{
    m_filteredMonths = m_state.sessionsByMonth();
    m_filteredKeys = m_state.sortedMonthKeys();
}

// Keeps the months that have at least one match, each with its matching sleeps only, and takes the
// order of the keys from the state so that the sort direction holds under a filter too.
void SleepExplorerSideList::filterSleeps(const QString &text)
{
    if (text.isEmpty()) {
        showAll();
        renderList();
        return;
    }
    const QString lower = text.toLower();
    SleepMonthList kept;
    QSet<QString> keptKeys;
    for (const auto &[key, sleeps] : m_state.sessionsByMonth()) {
        std::vector<SleepSessionSearchResult> matching;
        for (const SleepSessionSearchResult &s : sleeps)
            if (sleepExplorerMatchesFilter(s, lower))
                matching.push_back(s);
        if (!matching.empty()) {
            keptKeys.insert(key);
            kept.emplace_back(key, std::move(matching));
        }
    }
    m_filteredMonths = std::move(kept);
    m_filteredKeys.clear();
    for (const QString &key : m_state.sortedMonthKeys())
        if (keptKeys.contains(key))
            m_filteredKeys << key;
    // The first matching month opens once per search so that hits show at once. The flag is set
    // before toggleMonth(), whose notification leads back into this method, and it keeps a month
    // that the user then closes from being opened again by the next change.
    if (!m_filteredKeys.isEmpty() && !m_firstMonthOpened) {
        m_firstMonthOpened = true;
        if (!m_state.expandedMonths().contains(m_filteredKeys.first()))
            m_state.toggleMonth(m_filteredKeys.first());   // notifies: the list follows from there
    }
    renderList();
}

// The filtered months are copies, so they are worked out again from the state before anything is
// drawn.
void SleepExplorerSideList::onControllerChanged()
{
    if (!fieldText().isEmpty())
        filterSleeps(fieldText());
    else
        showAll();
    renderButtons();
    renderList();
}

// Equal counts of open and listed months are taken to mean that all are open: with 12 of 12 open
// the button closes them, with 5 of 12 it opens all. renderButtons() uses the same comparison, so
// the glyph fits what a press does.
void SleepExplorerSideList::pressExpand()
{
    const QStringList keys = m_appliedFilter.isEmpty() ? m_state.sortedMonthKeys() : m_filteredKeys;
    if (m_state.expandedMonths().size() == keys.size())
        m_state.collapseAllMonths();
    else
        m_state.expandAllMonths();
}

bool SleepExplorerSideList::eventFilter(QObject *watched, QEvent *event)
{
    // A taller viewport can bring pending months into range without any scrolling. The check waits
    // for the event loop so that the layout has settled, and the event itself is passed on.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { makeRowsInView(); });
    return QWidget::eventFilter(watched, event);
}

void SleepExplorerSideList::makeRowsInView()
{
    const int top = m_scroll->verticalScrollBar()->value();
    const int visible = m_scroll->viewport()->height();
    for (const QString &key : std::as_const(m_shownKeys)) {
        MonthSleepItem *item = m_months.value(key);
        if (!item || !item->hasPendingRows())
            continue;
        const QRect box = item->geometry();
        // Rows are made one screen ahead in both directions, so that scrolling meets finished
        // rows. With the list scrolled to 1000 and 600 visible, months that touch the range from
        // 400 to 2200 are filled.
        if (box.bottom() >= top - visible && box.top() <= top + 2 * visible)
            item->makePendingRows();
    }
}

void SleepExplorerSideList::renderButtons()
{
    const bool ascending = m_state.sortAscending();
    m_sort->setGlyph(materialIcon(ascending ? "arrow_upward" : "arrow_downward"));
    m_sort->setTooltipText(ascending ? QStringLiteral("Sort Oldest First") : QStringLiteral("Sort Newest First"));
    const QStringList keys = m_appliedFilter.isEmpty() ? m_state.sortedMonthKeys() : m_filteredKeys;
    // Without the check for an empty list, no months and none open would count as all open.
    const bool allOpen = !keys.isEmpty() && m_state.expandedMonths().size() == keys.size();
    m_expand->setGlyph(materialIcon(allOpen ? "expand_less" : "unfold_more"));
}

void SleepExplorerSideList::renderList()
{
    QWidget *scroll = m_scroll;
    if (m_state.isLoading()) {
        m_progress->show();
        m_empty->hide();
        scroll->hide();
        // With no shown keys, monthItems() and makeRowsInView() find nothing while loading. The
        // month widgets themselves stay in m_months and are used again afterwards.
        m_shownKeys.clear();
        return;
    }
    m_progress->hide();
    // Goes by the applied filter and not by the field, so text still being typed doesn't switch
    // the list over before the pause ends.
    const bool filtered = !m_appliedFilter.isEmpty();
    const QStringList keys = filtered ? m_filteredKeys : m_state.sortedMonthKeys();
    const SleepMonthList lists = filtered ? m_filteredMonths : m_state.sessionsByMonth();
    m_shownKeys = keys;
    if (keys.isEmpty()) {
        m_empty->setText(filtered ? QStringLiteral("No sleep data matches your search") : QStringLiteral("No sleep data"));
        m_empty->show();
        scroll->hide();
    } else {
        m_empty->hide();
        scroll->show();
    }

    // Month widgets are kept while their month is shown, so open rows survive a change.
    const QSet<QString> shown(keys.begin(), keys.end());
    for (auto it = m_months.begin(); it != m_months.end();) {
        if (!shown.contains(it.key())) {
            m_listLayout->removeWidget(it.value());
            it.value()->hide();
            // The month may be removed while its own click is still being handled, so it is
            // deleted later and not on the spot.
            it.value()->deleteLater();
            it = m_months.erase(it);
        } else {
            ++it;
        }
    }
    // Taking a widget out of the layout doesn't delete it. All months come out and go back in the
    // order of the keys, so a changed sort order moves them instead of building them anew.
    for (MonthSleepItem *item : std::as_const(m_months))
        m_listLayout->removeWidget(item);
    // Years of nights opened at once would make thousands of rows: an open month that lies
    // well outside the visible part of the list makes its rows when it is scrolled to. Where
    // the list is not on screen yet every open month makes its rows.
    const int visible = scroll->isVisible() ? m_scroll->viewport()->height() : 0;
    const int top = m_scroll->verticalScrollBar()->value();
    const int headerHeight = 46; // a month's header and the space after it
    // A running estimate of where each month begins, since new or changed months have no final
    // geometry yet. A closed month adds 46; an open one with 20 rows of 88 adds 1806.
    int y = 0;
    int index = 0;
    for (const QString &key : keys) {
        MonthSleepItem *item = m_months.value(key);
        if (!item) {
            item = new MonthSleepItem(m_state, key, m_listHolder);
            m_months.insert(key, item);
        }
        std::vector<SleepSessionSearchResult> sleeps;
        // The lists are found by key because their order need not be that of the sorted keys.
        for (const auto &[k, list] : lists)
            if (k == key) {
                sleeps = list;
                break;
            }
        const bool expanded = m_state.expandedMonths().contains(key);
        int height = headerHeight;
        if (expanded)
            height += !item->rows().isEmpty()
                          ? item->rows().size() * item->rows().first()->sizeHint().height()
                          : int(sleeps.size()) * rowHeight();
        // Uses the same reach of one screen either way as makeRowsInView(). With 500 visible at
        // the top of the list, an open month estimated to begin at 1000 gets its rows now and one
        // at 1200 waits.
        const bool inView = visible <= 0 || (y + height >= top - visible && y <= top + 2 * visible);
        y += height;
        item->setContent(std::move(sleeps), expanded, inView, rowHeight());
        m_listLayout->insertWidget(index++, item);
        item->show();
        // The first real row supplies the height once; it stays 0 until some month has built rows.
        if (m_rowHeight == 0 && !item->rows().isEmpty())
            m_rowHeight = item->rows().first()->sizeHint().height();
    }
}

}  // namespace zavoriz

#include "moc_sleep_explorer_side_list.cpp"

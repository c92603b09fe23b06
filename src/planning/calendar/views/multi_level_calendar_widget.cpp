/*
 * Shows a calendar as either a month or a week view under a row of mode buttons, arrows and a
 * title, and cross-fades when the mode or title changes. The calendar state holds the mode and the
 * period: the arrows and the title click change that state, and its changed signal leads back into
 * the redraw. A click on a mode button fades the body out, changes the mode, builds the new view
 * and fades it in. A flag held during the fade-out keeps the redraw from building a view on its
 * own.
 */
#include "planning/calendar/views/multi_level_calendar_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/views/month_calendar_view.h"
#include "planning/calendar/views/week_calendar_view.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {

// Both states are kept by reference and handed to views built later, so they must outlive this
// widget. The first viewCreated is emitted in here, before an owner can connect; the owner gets
// that first view from monthView() or weekView().
MultiLevelCalendarWidget::MultiLevelCalendarWidget(PlanningState &planning, CalendarState &calendar,
                                                   PlanningPageHoverState *hover, QWidget *parent)
    : QWidget(parent), m_planning(planning), m_calendar(calendar), m_hover(hover)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(0);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(8);
    modes->addStretch();
    m_monthButton = new ZavorizOutlinedButton(
        QStringLiteral("Month"), [this] { switchView(int(CalendarViewMode::Month)); }, this);
    m_weekButton = new ZavorizOutlinedButton(
        QStringLiteral("Week"), [this] { switchView(int(CalendarViewMode::Week)); }, this);
    modes->addWidget(m_monthButton);
    modes->addWidget(m_weekButton);
    modes->addStretch();
    layout->addLayout(modes);
    layout->addSpacing(16);

    auto *navigation = new QHBoxLayout;
    navigation->setContentsMargins(16, 0, 16, 0);
    auto *previous = new ZavorizIconButton(
        materialIcon("chevron_left"), [this] { m_calendar.navigatePrevious(); }, 16, this);
    previous->setObjectName(QStringLiteral("previousPeriodButton"));
    navigation->addWidget(previous);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setCursor(Qt::PointingHandCursor);
    m_title->installEventFilter(this);
    // The title takes the width between the arrows and fits its text into it.
    m_title->setMinimumWidth(0);
    // With the width ignored, a long title can't widen the row or push the arrows; fitTitle()
    // shrinks the font instead.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    navigation->addWidget(m_title, 1);
    // A new title fades in over 300 ms while the old one, laid over it, fades out.
    m_titleFade = new QGraphicsOpacityEffect(m_title);
    // The effect is on just while a title fades; otherwise the label paints directly.
    m_titleFade->setEnabled(false);
    m_title->setGraphicsEffect(m_titleFade);
    m_titleFadeIn = new QPropertyAnimation(m_titleFade, "opacity", this);
    m_titleFadeIn->setDuration(300);
    m_titleFadeIn->setEasingCurve(QEasingCurve::InOutCubic);
    m_titleFadeIn->setStartValue(0.0);
    m_titleFadeIn->setEndValue(1.0);
    connect(m_titleFadeIn, &QPropertyAnimation::finished, this, [this] {
        m_titleFade->setEnabled(false);
        if (m_oldTitle) {
            m_oldTitle->hide();
            m_oldTitle->deleteLater();
            m_oldTitle = nullptr;
        }
    });
    auto *next = new ZavorizIconButton(
        materialIcon("chevron_right"), [this] { m_calendar.navigateNext(); }, 16, this);
    next->setObjectName(QStringLiteral("nextPeriodButton"));
    navigation->addWidget(next);
    layout->addLayout(navigation);

    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body, 1);
    m_fade = new QGraphicsOpacityEffect(m_body);
    // Starts transparent so that the first view comes in through the same fade as one after a mode
    // switch.
    m_fade->setOpacity(0.0);
    m_body->setGraphicsEffect(m_fade);
    m_fadeAnimation = new QPropertyAnimation(m_fade, "opacity", this);
    m_fadeAnimation->setDuration(140);
    m_fadeAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // The fade draws the view through a picture of it; once the view stands, it paints itself
    // again (a picture kept from before would show the old view's grid through the new one).
    connect(m_fadeAnimation, &QPropertyAnimation::stateChanged, this,
            [this](QAbstractAnimation::State state) {
                // A finished fade-in turns the effect off, so it has to be on again before a
                // fade-out can show.
                if (state == QAbstractAnimation::Running)
                    m_fade->setEnabled(true);
            });
    connect(m_fadeAnimation, &QPropertyAnimation::finished, this, [this] {
        // Both directions end here. A fade-out ends at 0.0 and falls through; its follow-up is the
        // one-time handler made in switchView().
        if (m_fade->opacity() >= 1.0) {
            m_fade->setEnabled(false);
            // The parts painted through the fade (the week's scrolling grid keeps what it drew)
            // are painted again at full strength.
            m_body->update();
            for (QWidget *child : m_body->findChildren<QWidget *>())
                child->update();
            emit viewShown();
        }
    });

    connect(&calendar, &CalendarState::changed, this, &MultiLevelCalendarWidget::render);
    // The view is built before render(), so render() finds it in place and doesn't build a second
    // one. The title is still empty at that point, so it doesn't fade either.
    showCurrentView();
    render();
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    m_fadeAnimation->start();
}

QString MultiLevelCalendarWidget::titleText() const
{
    return m_title->text();
}

QString MultiLevelCalendarWidget::fadingTitleText() const
{
    return m_oldTitle ? m_oldTitle->text() : QString();
}

bool MultiLevelCalendarWidget::isViewShown() const
{
    // The effect stays enabled from the start of a fade until a fade-in reaches 1.0, so this is
    // also false between the end of a switch and the end of the new view's fade-in.
    return !m_switching && !m_fade->isEnabled() && m_fade->opacity() >= 1.0;
}

bool MultiLevelCalendarWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease) {
        m_calendar.goToToday();
        return true;
    }
    // The fading title isn't in the layout, so it has to be moved by hand when the title's place
    // changes. The event is then passed on as usual.
    if (watched == m_title && event->type() == QEvent::Resize) {
        fitTitle();
        if (m_oldTitle)
            m_oldTitle->setGeometry(m_title->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

void MultiLevelCalendarWidget::fitTitle()
{
    // The large title size where the title fits between the arrows; smaller, down to 12, where
    // it does not.
    QFont titleFont = m_title->font();
    // Starting from the large size on each call lets a title grow back when the text gets shorter
    // or the widget wider.
    int size = textFont(TextStyle::LargeTitle).pixelSize();
    titleFont.setPixelSize(size);
    const QString text = m_title->text();
    while (size > 12 && QFontMetrics(titleFont).horizontalAdvance(text) > m_title->width()) {
        titleFont.setPixelSize(--size);
    }
    // Setting an equal font is skipped, which spares needless font change events during a resize.
    if (titleFont != m_title->font())
        m_title->setFont(titleFont);
}

void MultiLevelCalendarWidget::render()
{
    const ThemeColors &theme = currentTheme();
    const bool month = m_calendar.viewMode() == CalendarViewMode::Month;
    for (KitButton *button : {m_monthButton, m_weekButton}) {
        // In week mode month is false: the month button gives true == false, inactive, and the
        // week button false == false, active.
        const bool active = (button == m_monthButton) == month;
        button->setBackgroundColor(active ? std::optional<QColor>(withOpacity(theme.primary, 0.1))
                                          : std::nullopt);
        button->setCustomLabelColor(active ? std::optional<QColor>(theme.primary) : std::nullopt);
        button->setCustomLabelWeight(active ? 600 : 400);
    }
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    const QString oldText = m_title->text();
    m_title->setText(m_calendar.displayTitle());
    fitTitle();
    // The state may report a change that leaves the title as it was; that starts no fade.
    if (!oldText.isEmpty() && oldText != m_title->text())
        crossFadeTitle(oldText);
    // Covers a mode changed directly on the calendar state: the view is replaced at once, without
    // a fade. During a switch the fade-out's handler builds the view instead.
    if (!m_switching && ((month && !m_month) || (!month && !m_week)))
        showCurrentView();
}

void MultiLevelCalendarWidget::crossFadeTitle(const QString &oldText)
{
    // The old title as it stood, laid over the new one; it takes no clicks, so a click on the
    // title still goes to today during the fade.
    QFont oldFont = m_title->font();
    // At most one old title exists. If A is still fading when B becomes C, A goes at once, along
    // with its effect and animation, and B fades over C.
    if (m_oldTitle) {
        oldFont = m_oldTitle->font();
        delete m_oldTitle;
    }
    m_oldTitle = new QLabel(oldText, this);
    m_oldTitle->setObjectName(QStringLiteral("fadingCalendarTitle"));
    m_oldTitle->setAlignment(m_title->alignment());
    m_oldTitle->setFont(oldFont);
    m_oldTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_oldTitle->setGeometry(m_title->geometry());
    auto *fadeOut = new QGraphicsOpacityEffect(m_oldTitle);
    m_oldTitle->setGraphicsEffect(fadeOut);
    auto *out = new QPropertyAnimation(fadeOut, "opacity", m_oldTitle);
    // Same length and curve as the fade-in, so the two opacities add up to 1: after 75 of 300 ms
    // the new title is at 0.0625 and the old at 0.9375.
    out->setDuration(m_titleFadeIn->duration());
    out->setEasingCurve(m_titleFadeIn->easingCurve());
    out->setStartValue(1.0);
    out->setEndValue(0.0);
    m_oldTitle->show();
    m_oldTitle->raise();
    // Starting a running animation does nothing, so it is stopped first. Stopping emits no
    // finished signal, so the cleanup handler doesn't remove the label just made.
    m_titleFadeIn->stop();
    m_titleFade->setOpacity(0.0);
    m_titleFade->setEnabled(true);
    out->start();
    m_titleFadeIn->start();
}

void MultiLevelCalendarWidget::showCurrentView()
{
    // The old view may be the one whose click switched the mode: it goes after its event.
    for (QWidget *old : {static_cast<QWidget *>(m_month), static_cast<QWidget *>(m_week)}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    // Both pointers are cleared before the new view is made, so at most one is set, and render()
    // tells from them whether the mode's view exists.
    m_month = nullptr;
    m_week = nullptr;
    QWidget *view = nullptr;
    if (m_calendar.viewMode() == CalendarViewMode::Week)
        view = m_week = new WeekCalendarView(m_planning, m_calendar, m_hover, m_body);
    else
        view = m_month = new MonthCalendarView(m_planning, m_calendar, m_hover, m_body);
    m_body->layout()->addWidget(view);
    emit viewCreated(view);
}

void MultiLevelCalendarWidget::switchView(int mode)
{
    const auto target = CalendarViewMode(mode);
    // A call during a fade-out is dropped, not queued.
    if (target == m_calendar.viewMode() || m_switching)
        return;
    m_switching = true;
    m_fadeAnimation->stop();
    // Starts from the present opacity, so a switch in the middle of a fade-in, say at 0.4, goes
    // from 0.4 to 0 without a jump.
    m_fadeAnimation->setStartValue(m_fade->opacity());
    m_fadeAnimation->setEndValue(0.0);
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_fadeAnimation, &QPropertyAnimation::finished, this, [this, target, once] {
        // Must run just once: left connected, it would act again at the end of the fade-in and
        // restart the fade endlessly. Disconnecting also lets go of the handler that holds this
        // shared pointer.
        disconnect(*once);
        // The flag is still set here, so a render() triggered by the mode change leaves the view
        // to showCurrentView() below, and one view is built rather than two.
        m_calendar.setViewMode(target);
        m_switching = false;
        showCurrentView();
        render();
        m_fadeAnimation->setStartValue(0.0);
        m_fadeAnimation->setEndValue(1.0);
        m_fadeAnimation->start();
    });
    m_fadeAnimation->start();
}

} // namespace zavoriz

#include "moc_multi_level_calendar_widget.cpp"

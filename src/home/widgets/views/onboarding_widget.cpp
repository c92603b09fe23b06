/*
 * Builds the three first-step entries from one constant table and builds them anew when the theme
 * or the phone/desktop layout changes. The constructor, refreshKitStyle() and resizeEvent() settle
 * m_mobile before they call rebuild(), which reads it for the sizes and for the choice between
 * list and cards. An entry keeps only its index, and runStep() turns that into an action.
 * rebuild() also renews m_heading, after which keepHeadingClear() sets the top margin from the
 * heading's text, the widget's width and the covered rectangle.
 */
#include "home/widgets/views/onboarding_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "home/home_page_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

struct OnboardingStep {
    const char *number;
    const char *title;
    const char *buttonLabel;
    const char *icon;
};

// The position in this array is the index runStep() switches on, so reordering the rows means
// reordering its cases too; the number text is for display only. The list rows use just the title
// and the icon.
constexpr OnboardingStep onboardingSteps[] = {
    {"1", "Sign in or register", "login", "login"},
    {"2", "Add new integration", "integrations", "sync"},
    {"3", "Start creating widgets", "Add widget", "add"},
};

// takeAt(0) hands over the first item and gives null once the layout is empty. A layout item does
// not own its widget, so the widget is deleted separately.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *inner = item->layout())
            clearLayout(inner), delete inner;
        delete item;
    }
}

}  // namespace

OnboardingWidget::Actions &OnboardingWidget::actions()
{
    // One instance for all widgets of this class, made on the first call; both functions stay
    // empty until someone sets them, which is why runStep() tests them.
    static Actions shared;
    return shared;
}

OnboardingWidget::OnboardingWidget(HomePageController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("OnboardingWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 16);
    // The content already has its layout here: QScrollArea needs it set before setWidget(), or the
    // content would not show.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    m_mobile = isMobileSize(this);
    rebuild();
}

// The theme colours are written into style sheet strings during rebuild(), so the existing labels
// and cards cannot follow a new theme and are made again.
void OnboardingWidget::refreshKitStyle()
{
    m_mobile = isMobileSize(this);
    rebuild();
}

void OnboardingWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a change of layout kind rebuilds; other resizes keep the entries and merely place the
    // heading again, because its centred text moves with the width.
    if (isMobileSize(this) != m_mobile) {
        m_mobile = !m_mobile;
        rebuild();
    }
    keepHeadingClear();
}

void OnboardingWidget::setCoveredCorner(const QRect &area)
{
    if (area == m_covered)
        return;
    m_covered = area;
    keepHeadingClear();
}

void OnboardingWidget::keepHeadingClear()
{
    constexpr int margin = 16;
    int top = margin;
    // An empty covered area leaves the plain 16 px margin, which also brings the heading back up
    // once the bar is gone.
    if (m_heading && !m_covered.isEmpty()) {
        // The heading's text as it stands on the top line, centred between the side margins.
        const int textWidth = m_heading->fontMetrics().horizontalAdvance(m_heading->text());
        const int lineWidth = std::max(0, width() - 2 * margin);
        // With a width of 400 and a text 200 wide, the line is 368 wide and the text starts at 16
        // + 84 = 100. Text wider than the line is cut to the line's width and starts at the
        // margin.
        const QRect text(margin + std::max(0, (lineWidth - textWidth) / 2), margin,
                         std::min(textWidth, lineWidth), m_heading->sizeHint().height());
        // The text gets 4 px of air at the sides and below. QRect::bottom() is the last row
        // inside, so an area of height 40 from y = 0 has bottom 39, and the heading moves to 39 +
        // 1 + 8 = 48.
        if (text.adjusted(-4, 0, 4, 4).intersects(m_covered))
            top = std::max(margin, m_covered.bottom() + 1 + 8);
    }
    const QMargins wanted(margin, top, margin, margin);
    if (m_column->contentsMargins() != wanted)
        m_column->setContentsMargins(wanted);
}

void OnboardingWidget::runStep(int index)
{
    // The indexes follow onboardingSteps; any index other than 0 and 1 opens the add panel.
    switch (index) {
    case 0:
        if (actions().showLogin)
            actions().showLogin();
        break;
    case 1:
        if (actions().showIntegrations)
            actions().showIntegrations();
        break;
    default:
        // Only opens the add panel: an open widget editor keeps its place until it is closed.
        if (m_controller)
            m_controller->setAddWidgetPanelShown(true);
        break;
    }
}

void OnboardingWidget::rebuild()
{
    // This deletes the old heading while m_heading still points to it, so nothing may use
    // m_heading until it is set again below.
    clearLayout(m_column);
    const ThemeColors &colors = currentTheme();
    auto *heading = new QLabel(QStringLiteral("Things to start with:"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(m_mobile ? 18 : 20);
    headingFont.setWeight(QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::PercentageSpacing, 98);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.onSurface.name()));
    heading->setObjectName(QStringLiteral("onboardingHeading"));
    m_heading = heading;
    m_column->addWidget(heading);
    m_column->addSpacing(m_mobile ? 20 : 24);

    if (m_mobile) {
        // One grouped section of navigation rows, as the settings list of the compact layout.
        QList<QWidget *> rows;
        for (int i = 0; i < int(std::size(onboardingSteps)); ++i) {
            const OnboardingStep &step = onboardingSteps[i];
            IosSettingsListTile::Options options;
            options.title = QString::fromUtf8(step.title);
            options.leading = new ZavorizIcon(materialIcon(step.icon), 20, colors.avatar);
            // The index is captured by value, so each row keeps its own step after the loop has
            // moved on.
            options.onTap = [this, i] { runStep(i); };
            options.type = IosSettingsListTileType::Navigation;
            rows.append(new IosSettingsListTile(options));
        }
        m_column->addWidget(new IosSettingsSection(QString(), rows));
        m_column->addStretch(1);
        keepHeadingClear();
        m_built = true;
        return;
    }
    for (int i = 0; i < int(std::size(onboardingSteps)); ++i) {
        const OnboardingStep &step = onboardingSteps[i];
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("onboardingStep"));
        // The selector names the object because QLabel is a QFrame too: a bare QFrame rule would
        // draw the border around the badge and title as well. HexArgb keeps the outline's alpha,
        // which the default name() format drops.
        card->setStyleSheet(QStringLiteral("QFrame#onboardingStep { background: %1; border: 1px solid %2; border-radius: 16px; }")
                                .arg(colors.surface.name(), withOpacity(colors.outline, 0.2).name(QColor::HexArgb)));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(20, 20, 20, 20);
        auto *titleRow = new QHBoxLayout;
        auto *badge = new QLabel(QString::fromUtf8(step.number));
        // Half of the 32 px side is the 16 px corner radius below, which makes the badge a circle.
        badge->setFixedSize(32, 32);
        badge->setAlignment(Qt::AlignCenter);
        QFont badgeFont = badge->font();
        badgeFont.setPixelSize(16);
        badgeFont.setWeight(QFont::DemiBold);
        badge->setFont(badgeFont);
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 16px;")
                                 .arg(colors.primary.name(), colors.onPrimary.name()));
        auto *title = new QLabel(QString::fromUtf8(step.title));
        QFont titleFont = title->font();
        titleFont.setPixelSize(18);
        titleFont.setWeight(QFont::Medium);
        title->setFont(titleFont);
        title->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colors.onSurface.name()));
        titleRow->addWidget(badge);
        titleRow->addSpacing(16);
        titleRow->addWidget(title, 1);
        cardLayout->addLayout(titleRow);
        cardLayout->addSpacing(16);
        auto *button = new KitButton(KitButton::Kind::Primary, QString::fromUtf8(step.buttonLabel), [this, i] { runStep(i); });
        button->setGlyph(materialIcon(step.icon));
        button->setCustomLabelSize(16);
        button->setCustomLabelWeight(500);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        cardLayout->addWidget(button);
        m_column->addWidget(card);
        // The gap goes between cards only: with three steps, after the first and the second.
        if (i + 1 < int(std::size(onboardingSteps)))
            m_column->addSpacing(20);
    }
    // The stretch takes the spare height, so the cards stay at the top instead of spreading out.
    m_column->addStretch(1);
    keepHeadingClear();
    m_built = true;
}

}  // namespace zavoriz

#include "moc_onboarding_widget.cpp"

/*
 * Two controls for choosing one of several entries. The tabs keep a QTabBar and a QStackedWidget
 * in step: the bar holds the current index, and a change of it, by a click or through
 * setCurrentIndex, turns the stack and is then passed on as a signal. The segmented toggle keeps
 * its own index beside an exclusive QButtonGroup whose ids are the segment indexes, so a click and
 * a call end in the same setter. Both read fonts and colours from the current theme in
 * refreshKitStyle, which the constructors run last because it needs the finished widgets.
 */
#include "common_components/views/zavoriz_tabs.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavoriz {

ZavorizTabs::ZavorizTabs(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_bar = new QTabBar;
    m_bar->setExpanding(false);
    m_bar->setDrawBase(false);
    m_bar->setDocumentMode(true);
    column->addWidget(m_bar);
    m_pages = new QStackedWidget;
    column->addWidget(m_pages, 1);
    // The stack turns before the signal goes out, so a listener already finds the new page
    // showing.
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        emit currentChanged(index);
    });
    refreshKitStyle();
}

int ZavorizTabs::currentIndex() const
{
    return m_bar->currentIndex();
}
int ZavorizTabs::count() const
{
    return m_bar->count();
}
QWidget *ZavorizTabs::page(int index) const
{
    return m_pages->widget(index);
}

// The page goes in before its tab: QTabBar makes its first tab current at once and emits
// currentChanged(0), and page(0) has to exist by then. Both are appended, so a tab and its page
// share one index.
void ZavorizTabs::addTab(const QString &label, QWidget *page)
{
    m_pages->addWidget(page);
    QString shown = label;
    // QTabBar reads a single & as a shortcut mark, so "R&D" is passed as "R&&D" and drawn as
    // "R&D".
    m_bar->addTab(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void ZavorizTabs::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

void ZavorizTabs::setTabBarHeight(int height)
{
    m_bar->setFixedHeight(height);
}

void ZavorizTabs::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    m_bar->setFont(textFont(TextStyle::MediumLabel));
    m_bar->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 6px 14px; color: %1; background: transparent; "
                       "border: none; border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
            .arg(cssColor(withOpacity(theme.onSurface, 0.7)), cssColor(theme.primary)));
}

ZavorizSegmentedToggle::ZavorizSegmentedToggle(std::vector<Segment> segments, int selected, QWidget *parent)
    : QWidget(parent), m_segments(std::move(segments)), m_selected(selected)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < int(m_segments.size()); ++i) {
        auto *button = new QToolButton;
        button->setCheckable(true);
        button->setChecked(i == m_selected);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText(m_segments[size_t(i)].label);
        button->setCursor(Qt::PointingHandCursor);
        m_group->addButton(button, i);
        row->addWidget(button);
    }
    row->addStretch(1);
    // idClicked follows user clicks but not setChecked, so the setter does not call itself.
    connect(m_group, &QButtonGroup::idClicked, this, &ZavorizSegmentedToggle::setSelectedIndex);
    refreshKitStyle();
}

QAbstractButton *ZavorizSegmentedToggle::segmentButton(int index) const
{
    return m_group->button(index);
}

// An index out of range changes nothing. The button is checked even when the index is already the
// selected one; the exclusive group unchecks the previous button, and selectedChanged goes out
// only for a real change.
void ZavorizSegmentedToggle::setSelectedIndex(int index)
{
    if (index < 0 || index >= int(m_segments.size()))
        return;
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedChanged(index);
}

void ZavorizSegmentedToggle::refreshKitStyle()
{
    const ThemeColors &theme = currentTheme();
    for (int i = 0; i < int(m_segments.size()); ++i) {
        auto *button = static_cast<QToolButton *>(m_group->button(i));
        const Segment &segment = m_segments[size_t(i)];
        button->setFont(textFont(TextStyle::MediumLabel));
        if (segment.icon)
            button->setIcon(glyphIcon(materialIcon(segment.icon), theme.onSurface, 16));
        // Only the outer ends are rounded: of three segments, 0 gets the left corners, 1 none and
        // 2 the right ones.
        const QString radius =
            i == 0 ? QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")
                   : (i + 1 == int(m_segments.size())
                          ? QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;")
                          : QString());
        button->setStyleSheet(
            QStringLiteral("QToolButton { padding: 4px 12px; color: %1; background: transparent; "
                           "border: 1px solid %2; %4 }"
                           "QToolButton:checked { background: %3; }")
                .arg(cssColor(theme.onSurface), cssColor(theme.kitBorder), cssColor(theme.secondaryContainer),
                     radius));
    }
}

} // namespace zavoriz

#include "moc_zavoriz_tabs.cpp"

/*
 * Paints the tags of a graph as chips, in two forms: a layer that follows computed positions, and
 * a panel that stacks its entries itself. Both widgets work the same way: setContent replaces
 * their data and asks for a repaint, and paintEvent draws from that stored state, measuring fonts
 * and reading the theme afresh each time. The layer matches a position to its tag by id and takes
 * its width estimate and overflow count from TagPositioning, so a change to the sizes there has to
 * be checked against the drawing here.
 */
#include "common_components/graph/tags/views/tag_display_overlay.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace zavoriz {

TagDisplayOverlay::TagDisplayOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Tags and positions belong together: paintEvent looks tags up by the ids in the positions and
// counts overflow over the tags, so it needs the full tag list, not just the placed ones.
void TagDisplayOverlay::setContent(std::vector<TagDisplayData> tags, std::vector<TagPosition> positions,
                                   const TagDisplayConfiguration &config)
{
    m_tags = std::move(tags);
    m_positions = std::move(positions);
    m_config = config;
    update();
}

void TagDisplayOverlay::paintEvent(QPaintEvent *)
{
    // The check for tags also protects m_tags.front() below, which is undefined on an empty
    // vector.
    if (m_config.mode == TagDisplayMode::None || m_positions.empty() || m_tags.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &theme = currentTheme();
    const TagDisplayConfiguration &config = m_config;
    const double m = tagMarkerSize(config.size);
    QFont font = textFont(TextStyle::SmallLabel, tagFontSize(config.size));
    const QFontMetricsF fm(font);
    for (const TagPosition &position : m_positions) {
        if (position.isOverflow()) {
            const QString text = QStringLiteral("+%1 more")
                                     .arg(TagPositioning::overflowCount(m_tags, position.day.date(), config));
            QFont medium = textFont(TextStyle::SmallLabel, 0, 500);
            const QFontMetricsF mm(medium);
            // Pads the text by 6 on the left and right and 2 above and below: text of 50 by 14
            // gives a box of 62 by 18.
            const QRectF box(position.x, position.y, mm.horizontalAdvance(text) + 12, mm.height() + 4);
            painter.setPen(QPen(withOpacity(theme.onSurface, 0.2), 1));
            painter.setBrush(withOpacity(theme.card, 0.9));
            painter.drawRoundedRect(box, config.tagBorderRadius, config.tagBorderRadius);
            painter.setFont(medium);
            painter.setPen(theme.onSurface);
            painter.drawText(box, Qt::AlignCenter, text);
            continue;
        }
        // Starting from the first tag keeps the pointer valid when no id matches.
        const TagDisplayData *tag = &m_tags.front();
        for (const TagDisplayData &t : m_tags)
            if (t.tagId == position.tagId) {
                tag = &t;
                break;
            }
        const QColor color = parseTagColor(tag->color);
        // The chip grows to its name where the estimate is short of the font's width.
        const double w = config.showTagLabels
                             ? std::max(TagPositioning::estimateTagWidth(*tag, config),
                                        30 + fm.horizontalAdvance(tag->shownName()))
                             : TagPositioning::estimateTagWidth(*tag, config);
        // For a name of five characters that measures 30, the estimate is 56 and the measured need
        // 60, so the chip is 60 wide. Without labels the width is the marker size and the box a
        // square.
        const QRectF box(position.x, position.y, w, m);
        painter.setPen(QPen(withOpacity(color, 0.3), 1));
        painter.setBrush(withOpacity(color, config.tagOpacity));
        // Half the height caps the radius, so a large configured value gives round ends.
        const double radius = std::min(config.tagBorderRadius, m / 2);
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        if (config.showTagLabels) {
            painter.drawEllipse(QRectF(box.left() + 8, box.center().y() - 4, 8, 8));
            painter.setFont(font);
            // Text is drawn with the pen, which was switched off for the dot.
            painter.setPen(theme.onSurface);
            // The name starts 22 in, past the dot that ends at 16, and 4 stay free on the right: a
            // chip 60 wide leaves 34 for it.
            painter.drawText(QRectF(box.left() + 22, box.top(), box.width() - 26, box.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             fm.elidedText(tag->shownName(), Qt::ElideRight, box.width() - 26));
        } else {
            const double dot = tagDotSize(config.size);
            painter.drawEllipse(QRectF(box.center().x() - dot / 2, box.center().y() - dot / 2, dot, dot));
        }
    }
}

TagSidebar::TagSidebar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TagSidebar::setContent(std::vector<TagDisplayData> tags, const TagDisplayConfiguration &config)
{
    m_tags = std::move(tags);
    m_config = config;
    update();
}

void TagSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &theme = currentTheme();
    const TagDisplayConfiguration &config = m_config;
    const QRectF panel(0, 0, width(), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.card, 0.8));
    painter.drawRect(panel);
    painter.setPen(QPen(withOpacity(theme.onSurface, 0.2), 1));
    painter.drawLine(panel.topLeft(), panel.bottomLeft());
    QFont bold = textFont(TextStyle::MediumLabel, 0, 700);
    painter.setFont(bold);
    painter.setPen(theme.onSurface);
    const QFontMetricsF bm(bold);
    // A point given to drawText is the baseline, so the ascent is added to put the top of the
    // title at 8.
    painter.drawText(QPointF(panel.left() + 8, 8 + bm.ascent()), QStringLiteral("Tags"));
    const QFont small = textFont(TextStyle::SmallLabel);
    const QFontMetricsF sm(small);
    // Title height plus 8 above and below: a title 16 high puts the first entry at 32.
    double y = 8 + bm.height() + 8;
    for (const TagDisplayData &tag : m_tags) {
        const QColor color = parseTagColor(tag.color);
        const QRectF entry(panel.left() + 8, y, panel.width() - 16, sm.height() + 8);
        // Entries are equally high, so once one would cross the bottom no later one fits. With
        // entries 22 high, spacing 4 and a panel of 100, they start at 32 and 58; the third, at
        // 84, would end at 106 and ends the loop.
        if (entry.bottom() > height())
            break;
        painter.setPen(QPen(withOpacity(color, 0.3), 1));
        painter.setBrush(withOpacity(color, config.tagOpacity));
        painter.drawRoundedRect(entry, std::min(config.tagBorderRadius, entry.height() / 2),
                                std::min(config.tagBorderRadius, entry.height() / 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(entry.left() + 8, entry.center().y() - 3, 6, 6));
        painter.setFont(small);
        painter.setPen(theme.onSurface);
        // In a panel 150 wide the entry is 134 and the name gets 108; longer names are cut with an
        // ellipsis.
        painter.drawText(QRectF(entry.left() + 20, entry.top(), entry.width() - 26, entry.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         sm.elidedText(tag.shownName(), Qt::ElideRight, entry.width() - 26));
        y += entry.height() + config.tagSpacing;
    }
}

} // namespace zavoriz

#include "moc_tag_display_overlay.cpp"

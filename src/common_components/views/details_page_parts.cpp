/*
 * Builds the labels, dividers and state boxes of the details pages and swaps one content widget
 * for another. Colours that a widget sets for itself do not follow the application's palette, so
 * the label and icon classes here remember where their colour comes from and compute it again in
 * refreshKitStyle(). The functions return plain widget pointers, and dimDetailsLabel() finds the
 * remembering label again by a cast.
 */
#include "common_components/views/details_page_parts.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"

#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace zavoriz {

namespace {

// Starts from the label's present palette, so its other roles stay as they are.
void setDimmedTextColor(QLabel *label, double opacity)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, withOpacity(currentTheme().onSurface, opacity));
    label->setPalette(p);
}

// A label of the details pages. A dimmed one sets its text colour on its own palette, which does
// not follow the application's: it takes the new theme's colour again on a theme switch.
class DetailsLabel final : public QLabel, public KitControl {
public:
    DetailsLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

    // Stores the opacity first, then takes the same path as a theme switch, so both give the same
    // colour.
    void dim(double opacity)
    {
        m_opacity = opacity;
        refreshKitStyle();
    }

    void refreshKitStyle() override
    {
        if (m_opacity)
            setDimmedTextColor(this, *m_opacity);
    }

private:
    // Empty until dim() is called; such a label sets no colour and keeps following its inherited
    // palette.
    std::optional<double> m_opacity;
};

// The 48-pixel icon of a state box, coloured from the theme shown.
class StateIcon final : public ZavorizIcon {
public:
    // The base is initialised before m_colorOf, so colorOf is called here while it still holds its
    // function and is moved from only afterwards. An empty function gives the icon no colour of
    // its own.
    StateIcon(QChar glyph, std::function<QColor()> colorOf, QWidget *parent)
        : ZavorizIcon(glyph, 48, colorOf ? std::optional<QColor>(colorOf()) : std::nullopt, parent),
          m_colorOf(std::move(colorOf))
    {
    }

    void refreshKitStyle() override
    {
        if (m_colorOf)
            setColor(m_colorOf());
        ZavorizIcon::refreshKitStyle();
    }

private:
    std::function<QColor()> m_colorOf;
};

} // namespace

QLabel *detailsLabel(const QString &text, TextStyle style, QWidget *parent, int weight, double spacing)
{
    auto *label = new DetailsLabel(text, parent);
    QFont font = textFont(style, 0, weight);
    if (spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(font);
    return label;
}

void dimDetailsLabel(QLabel *label, double opacity)
{
    // A label that detailsLabel() did not make has nowhere to keep the opacity: it is coloured
    // once, from the theme shown now.
    if (auto *details = dynamic_cast<DetailsLabel *>(label))
        details->dim(opacity);
    else
        setDimmedTextColor(label, opacity);
}

QWidget *detailsSectionDivider(QWidget *parent, int space)
{
    auto *holder = new QWidget(parent);
    auto *l = new QVBoxLayout(holder);
    l->setContentsMargins(0, space, 0, space);
    auto *line = new KitThemed<QWidget>(
        [](QWidget *w) {
            const QColor c = currentTheme().dark ? withOpacity(Qt::white, 0.1) : withOpacity(Qt::black, 0.08);
            // The HexArgb form keeps the alpha, which the plain colour name would drop, leaving a
            // solid line.
            w->setStyleSheet(QStringLiteral("background: %1;").arg(c.name(QColor::HexArgb)));
        },
        holder);
    line->setFixedHeight(1);
    // Makes sure the style sheet's background is painted, which a QWidget subclass does not do by
    // itself.
    line->setAttribute(Qt::WA_StyledBackground);
    l->addWidget(line);
    return holder;
}

QWidget *detailsStateBox(QChar icon, std::function<QColor()> iconColor, const QString &title,
                         const QString &message, QWidget *parent, std::function<void()> onRetry,
                         ZavorizButton **retry)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    // This stretch and the equal one at the end share the spare height, which centres the block.
    col->addStretch(1);
    col->addWidget(new StateIcon(icon, std::move(iconColor), box), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    col->addWidget(detailsLabel(title, TextStyle::MediumTitle, box), 0, Qt::AlignHCenter);
    col->addSpacing(8);
    QLabel *text = detailsLabel(message, TextStyle::MediumBody, box);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Added without a layout alignment, unlike the title: the label then gets the box's whole
    // width to wrap in and centres the text itself.
    col->addWidget(text);
    if (onRetry) {
        col->addSpacing(16);
        auto *button = new ZavorizButton(QStringLiteral("Retry"), std::move(onRetry), box);
        col->addWidget(button, 0, Qt::AlignHCenter);
        // Written only when a button is made, so the caller's pointer keeps its old value without
        // onRetry.
        if (retry)
            *retry = button;
    }
    col->addStretch(1);
    return box;
}

// `current` may be null, as at the first showing. The old widget is hidden at once because
// deleteLater() leaves it alive until the event loop runs.
void swapDetailsContent(QLayout *layout, QWidget *&current, QWidget *content)
{
    if (current) {
        layout->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = content;
    layout->addWidget(content);
}

} // namespace zavoriz

/*
 * Builds grouped settings lists out of painted rows. A section takes rows made elsewhere,
 * reparents them onto one rounded panel and puts hairline widgets between them; the panel paints
 * the background, and the rows paint their content over it. Painted parts read the current theme
 * at each paint, so a repaint is enough after a theme change, while label colours sit in style
 * sheets that have to be set again. The account header combines these pieces: an avatar inside a
 * tile, inside a section with one row.
 */
#include "common_components/views/ios_settings.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/kit_rules.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

// Sizes are measured and painted through this same function; a tile's sizeHint and paintEvent must
// keep asking for the same sizes (17 and 15), or the texts no longer fit the row height.
QFont uiFont(int size, int weight = 400)
{
    return monoFont(size, weight);
}

// The rounded panel holding the rows; draws the hairlines between rows.
class SectionPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The area outside the rounded path stays unpainted, so the page behind shows at the
        // corners.
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, t.groupedPanel);
    }
};

// A widget of its own, 1 high, which IosSettingsSection places between two rows.
class Separator final : public QWidget {
public:
    explicit Separator(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The line starts at 16, where a tile without a leading view starts its text: in a panel
        // 300 wide it covers 284. The strip to its left gets the panel colour.
        p.fillRect(QRectF(16, 0, width() - 16, 0.5), currentTheme().groupedSeparator);
        p.fillRect(QRectF(0, 0, 16, 1), currentTheme().groupedPanel);
    }
};

// The 58 by 58 avatar: initials on the system blue, or a person icon on a clear circle.
class Avatar final : public QWidget {
public:
    Avatar(QString initials, bool signedIn, QWidget *parent = nullptr)
        : QWidget(parent), m_initials(std::move(initials)), m_signedIn(signedIn)
    {
        setFixedSize(58, 58);
        // Lets a press on the avatar reach the row beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_signedIn) {
            // The filled disc has no outline, so it can use the full rectangle. The signed-out
            // circle is an outline 1 wide and is inset by half a pixel to stay within the widget.
            p.setPen(Qt::NoPen);
            p.setBrush(t.avatar);
            p.drawEllipse(rect());
            p.setPen(Qt::white);
            p.setFont(uiFont(22, 600));
            p.drawText(rect(), Qt::AlignCenter, m_initials);
        } else {
            p.setPen(QPen(withOpacity(t.groupedSecondaryText, 0.5), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
            drawIconGlyph(p, rect(), materialIcon(u"person"), t.dark ? QColor(Qt::white) : t.groupedSecondaryText, 32);
        }
    }

private:
    QString m_initials;
    bool m_signedIn;
};

}  // namespace

// The row becomes the parent of the leading view and so deletes it. The type decides what is
// drawn, not whether a tap works: that depends on onTap alone.
IosSettingsListTile::IosSettingsListTile(Options options, QWidget *parent) : QAbstractButton(parent), m_options(std::move(options))
{
    // Painting uses m_options.title; the button's own text is what accessibility tools read.
    setText(m_options.title);
    // The width follows the panel and may shrink below the hint, which is why paintEvent shortens
    // texts; the height stays at that of sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_options.leading) {
        m_options.leading->setParent(this);
        m_options.leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_options.onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_options.onTap(); });
    }
}

// An Action row hides its detail even when one is set. paintEvent asks here twice, for the gap
// beside the chevron and for the text itself.
bool IosSettingsListTile::showsDetail() const
{
    return m_options.type != IosSettingsListTileType::Action && !m_options.detail.isEmpty();
}

namespace {

// A plain widget without a layout has no valid size hint, so its minimum size is used instead.
// That is how the avatar, which only sets a fixed size, comes out as 58 by 58.
QSize leadingSize(const QWidget *leading)
{
    if (!leading)
        return QSize(0, 0);
    const QSize hint = leading->sizeHint();
    return hint.isValid() ? hint : leading->minimumSize();
}

}  // namespace

// The left margin, plus the leading view and a gap of 12 if there is one: 16 + 58 + 12 = 86 with
// the avatar, else 16. The 16 must match the x used in resizeEvent.
int IosSettingsListTile::textLeft() const
{
    return 16 + (m_options.leading ? leadingSize(m_options.leading).width() + 12 : 0);
}

QSize IosSettingsListTile::sizeHint() const
{
    const int titleHeight = QFontMetrics(uiFont(17)).height();
    const int subtitleHeight = m_options.subtitle.isEmpty() ? 0 : QFontMetrics(uiFont(15)).height();
    const int leadingHeight = leadingSize(m_options.leading).height();
    // 16 is 8 above and 8 below the taller of text block and leading view. Texts of 20 and 18 give
    // 16 + 38 = 54; the avatar alone raises this to 74; a lone title of 20 would give 36 and is
    // lifted to 44.
    return QSize(300, std::max(44, 16 + std::max(titleHeight + subtitleHeight, leadingHeight)));
}

void IosSettingsListTile::resizeEvent(QResizeEvent *event)
{
    // No layout manages the leading view, so it is placed by hand and centred at each resize: 58
    // high in a row of 74 puts it at y = 8.
    if (m_options.leading) {
        const QSize s = leadingSize(m_options.leading);
        m_options.leading->setGeometry(16, (height() - s.height()) / 2, s.width(), s.height());
    }
    QAbstractButton::resizeEvent(event);
}

void IosSettingsListTile::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The section's panel draws the row background (and its rounded corners); rows only darken when pressed.
    if (isDown())
        p.fillRect(rect(), t.dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 15));
    // `right` is the edge of the room still free and moves left as parts are placed, so the order
    // counts: chevron, detail, then the texts. In a Navigation row 300 wide with a detail
    // measuring 40 it goes 284, 268, 260, then 210, leaving a title without a leading view 16 to
    // 210.
    int right = width() - 16;
    if (m_options.type == IosSettingsListTileType::Navigation) {
        drawIconGlyph(p, QRectF(right - 16, 0, 16, height()), materialIcon(u"chevron_right"), t.groupedSecondaryText, 16);
        right -= 16;
        if (showsDetail())
            right -= 8;
    }
    if (showsDetail()) {
        p.setFont(uiFont(17));
        p.setPen(t.groupedSecondaryText);
        // Two pixels more than measured, and at most half the row, so that a long detail is
        // shortened before it crowds out the title.
        const int w = std::min(QFontMetrics(p.font()).horizontalAdvance(m_options.detail) + 2, width() / 2);
        p.drawText(QRect(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight,
                   QFontMetrics(p.font()).elidedText(m_options.detail, Qt::ElideRight, w));
        right -= w + 8;
    }
    const int left = textLeft();
    const QFontMetrics title(uiFont(17));
    const QFontMetrics sub(uiFont(15));
    // Title and subtitle are centred as one block; without a subtitle the title is centred alone.
    const int block = title.height() + (m_options.subtitle.isEmpty() ? 0 : sub.height());
    int y = (height() - block) / 2;
    p.setFont(uiFont(17));
    p.setPen(m_options.titleColor.value_or(t.dark ? QColor(Qt::white) : QColor(Qt::black)));
    const QString shownTitle = title.elidedText(m_options.title, Qt::ElideRight, right - left);
    p.drawText(QRect(left, y, right - left, title.height()), Qt::AlignVCenter | Qt::AlignLeft, shownTitle);
    QString shownSubtitle;
    if (!m_options.subtitle.isEmpty()) {
        y += title.height();
        p.setFont(uiFont(15));
        p.setPen(t.groupedSecondaryText);
        shownSubtitle = sub.elidedText(m_options.subtitle, Qt::ElideRight, right - left);
        p.drawText(QRect(left, y, right - left, sub.height()), Qt::AlignVCenter | Qt::AlignLeft, shownSubtitle);
    }
    // A row too narrow for its texts shortens them; its tooltip then holds them whole (known
    // only here, where they are laid out).
    const bool shortened = shownTitle != m_options.title || shownSubtitle != m_options.subtitle;
    const QString whole = m_options.subtitle.isEmpty() ? m_options.title
                                                       : m_options.title + QLatin1Char('\n') + m_options.subtitle;
    // Compared first because setToolTip sends a change event on each call, and this runs at every
    // paint. A tooltip set on the tile from outside is replaced at the next paint.
    if (toolTip() != (shortened ? whole : QString()))
        setToolTip(shortened ? whole : QString());
}

// The parts are optional: a null widget or an empty label is left out together with its gap, which
// is why the layout's own spacing is 0 and gaps of 12 are added by hand. The layout reparents the
// widgets to the row.
IosFormRow::IosFormRow(const QString &label, QWidget *content, QWidget *trailing, QWidget *leading,
                       std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(0);
    if (leading) {
        layout->addWidget(leading);
        layout->addSpacing(12);
    }
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, this);
        text->setFont(textFont(TextStyle::MediumBody));
        layout->addWidget(text);
        layout->addSpacing(12);
    }
    if (content)
        layout->addWidget(content, 1);
    if (trailing) {
        layout->addSpacing(12);
        layout->addWidget(trailing);
    }
}

// At least 44 high, and never lower than its content needs: a fixed minimum of 44 let a scroll
// area squeeze a taller field (a filter input) into the row, cutting it off.
QSize IosFormRow::minimumSizeHint() const
{
    // The layout's answer already includes the margins of 8 above and below: a field 40 high needs
    // 56 and keeps it, one of 20 needs 36 and gets 44.
    const QSize content = QWidget::minimumSizeHint();
    return {content.width(), std::max(content.height(), 44)};
}

QSize IosFormRow::sizeHint() const
{
    // The same floor as in minimumSizeHint, so the preferred height does not fall below the
    // minimum one.
    const QSize content = QWidget::sizeHint();
    return {content.width(), std::max(content.height(), 44)};
}

void IosFormRow::paintEvent(QPaintEvent *)
{
    // Drawn on its section's panel; alone it paints the panel colour itself.
    if (qobject_cast<const QWidget *>(parentWidget()) && parentWidget()->inherits("QWidget") && parentWidget()->objectName() == QLatin1String("sectionPanel"))
        return;
    QPainter p(this);
    p.fillRect(rect(), currentTheme().groupedPanel);
}

// Acts on release within the row, so dragging off it before letting go cancels the tap. A child
// that handles the mouse itself keeps its clicks; those on the label pass through to here. The row
// must outlive m_onTap, as the base class is called after it.
void IosFormRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

// Takes over the rows, none of which may be null. Without an explicit margin it keeps 16 at the
// sides and 8 above and below.
IosSettingsSection::IosSettingsSection(const QString &header, const QList<QWidget *> &rows, const QString &footer,
                                       std::optional<QMargins> margin, QWidget *parent)
    : QWidget(parent), m_header(header.toUpper())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin.value_or(QMargins(16, 8, 16, 8)));
    layout->setSpacing(0);
    if (!header.isEmpty())
        layout->addWidget(iosSectionHeader(header, this));
    auto *panel = new SectionPanel(this);
    // IosFormRow::paintEvent looks for this name on its parent. Under another name the rows would
    // fill their own rectangles and cover the panel's rounded corners.
    panel->setObjectName(QStringLiteral("sectionPanel"));
    // Without rows the panel would shrink to nothing; 10 keeps it visible.
    panel->setMinimumHeight(rows.isEmpty() ? 10 : 0);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // A separator goes before each row but the first, so three rows get two and an empty
        // section none.
        if (i > 0) {
            panelLayout->addWidget(new Separator(panel));
            ++m_separators;
        }
        rows[i]->setParent(panel);
        panelLayout->addWidget(rows[i]);
    }
    layout->addWidget(panel);
    if (!footer.isEmpty()) {
        auto *label = new QLabel(footer, this);
        label->setWordWrap(true);
        label->setContentsMargins(16, 8, 16, 8);
        label->setFont(uiFont(13));
        layout->addWidget(label);
        m_texts.append(label);
    }
    // Has to come after the footer is added to m_texts, since this call gives the footer its first
    // colour.
    refreshKitStyle();
}

QLabel *iosSectionHeader(const QString &header, QWidget *parent)
{
    // The colour comes from the function given to KitThemed, so the label is not listed in a
    // section's m_texts. The font is set apart from the style sheet, which names a colour only.
    auto *label = new KitThemed<QLabel>(
        [](QLabel *l) {
            l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().groupedSecondaryText)));
        },
        header.toUpper(), parent);
    label->setObjectName(QStringLiteral("sectionHeader"));
    label->setContentsMargins(16, 16, 16, 8);
    QFont font = uiFont(13);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.08);
    label->setFont(font);
    return label;
}

// A style sheet holds the colour as fixed text, so it must be written anew for another theme. In a
// section this concerns the footer; panel and separators read the theme when they paint.
void IosSettingsSection::refreshKitStyle()
{
    for (QWidget *text : m_texts)
        text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(currentTheme().groupedSecondaryText)));
}

// Chooses one of two rows by whether a user is given; onSignIn serves the signed-out row and onTap
// the signed-in one.
IosUserAccountHeader::IosUserAccountHeader(std::optional<AccountHeaderUser> user, std::function<void()> onTap,
                                           std::function<void()> onSignIn, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    IosSettingsListTile::Options options;
    if (!user) {
        options.title = QStringLiteral("Sign in to Zavoriz");
        options.subtitle = QStringLiteral("Sync your devices and back up your data");
        options.leading = new Avatar(QString(), false);
        options.type = IosSettingsListTileType::Navigation;
        options.onTap = std::move(onSignIn);
    } else {
        // An account without a display name is shown by its email.
        options.title = user->displayName.isEmpty() ? user->email : user->displayName;
        options.leading = new Avatar(accountInitials(user->displayName, user->email), true);
        // Must be decided before onTap is moved from below, since a moved-from function can no
        // longer be tested. Without onTap the row becomes Info and loses its chevron.
        options.type = onTap ? IosSettingsListTileType::Navigation : IosSettingsListTileType::Info;
        options.onTap = std::move(onTap);
    }
    // Created without a parent: the section puts it on its panel, and m_row stays a plain pointer
    // for row().
    m_row = new IosSettingsListTile(std::move(options));
    layout->addWidget(new IosSettingsSection(QString(), {m_row}, QString(), std::nullopt, this));
}

}  // namespace zavoriz

#include "moc_ios_settings.cpp"

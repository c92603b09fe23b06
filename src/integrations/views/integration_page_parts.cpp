/*
 * Makes the building blocks the integration pages share: themed labels and lines, the import
 * progress row, button placement, and containers that can fill themselves again. The free
 * functions keep no state; they return a widget or add to a layout, and updateImportProgress later
 * finds its row again by object name. PageSection, IntegrationInfoPage and MetricChips hold what a
 * refill needs, and each empties its layout through clearLayout before filling it anew. Theme
 * colours are looked up when a widget is styled or filled, so nothing here stores a colour across
 * a theme change.
 */
#include "integrations/views/integration_page_parts.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "core/querable_data_fields.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/middle_elider.h"
#include "common_components/views/zavoriz_button.h"
#include "integrations/oauth/oauth_helper.h"
#include "platform/url_opener.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

// Reads the theme in force at the moment of the call, so a styling callback has to call it again
// after a theme change. The link blues are fixed here, one per brightness; the other tones come
// from the theme.
QColor toneColor(PageTextTone tone)
{
    const ThemeColors &t = currentTheme();
    switch (tone) {
    case PageTextTone::Dimmed: return withOpacity(t.onSurface, 0.6);
    case PageTextTone::Error: return t.error;
    case PageTextTone::Link: return t.dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x1E, 0x88, 0xE5);
    case PageTextTone::Normal: break;
    }
    return t.onSurface;
}

// Empties a layout. A rebuild may start inside a click of one of its own buttons, so the
// widgets leave the page at once and are deleted when the event has been handled.
void clearLayout(QLayout *layout)
{
    // takeAt() hands the item over but not the widget it places, so both have to be disposed of. A
    // nested layout is its own item: it is emptied first by the recursive call and then deleted as
    // `item`.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Detaching now, before the deferred delete, keeps a findChild() from the page, such
            // as the one in updateImportProgress, from meeting a widget that is about to go.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        else if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

}  // namespace

QLabel *pageText(const QString &text, TextStyle style, PageTextTone tone, QWidget *parent)
{
    // The callback captures the tone, not a colour, so each restyling works out the colour for the
    // current theme.
    auto *label = new KitThemed<QLabel>(
        [tone](QLabel *l) { l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(toneColor(tone)))); }, text,
        parent);
    label->setFont(textFont(style));
    label->setWordWrap(true);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // instead of shown as it stands.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *pageLink(const QString &url, QWidget *parent)
{
    QLabel *label = pageText(url, TextStyle::SmallBody, PageTextTone::Link, parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    label->setObjectName(QStringLiteral("pageLink"));
    label->setProperty("linkUrl", url);
    // The label is plain text: a click opens the configured address, never what it shows.
    class LinkClick final : public QObject {
    public:
        LinkClick(QString url, QObject *parent) : QObject(parent), m_url(std::move(url)) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonRelease)
                UrlOpener::open(m_url);
            // The event is only observed; false lets the label handle it as usual.
            return false;
        }

    private:
        QString m_url;
    };
    // installEventFilter() takes no ownership, so the filter is made a child of the label and goes
    // with it.
    label->installEventFilter(new LinkClick(url, label));
    // A long address is cut in the middle to the page's width instead of widening the page
    // (which then clips every line of it on a narrow panel).
    label->setWordWrap(false);
    label->setMinimumWidth(0);
    // Ignored makes the layout disregard the width the text asks for; together with the zero
    // minimum width the label can shrink below its address. The tooltip keeps the full address
    // readable.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(url);
    new MiddleElider(label, url);
    return label;
}

QWidget *pageDivider(QWidget *parent)
{
    auto *line = new KitThemed<QWidget>(
        [](QWidget *w) { w->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(currentTheme().outlineVariant))); },
        parent);
    // Has the widget painted with its stylesheet background, which is all that the line consists
    // of.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setFixedHeight(1);
    return line;
}

QWidget *shortVerticalDivider(QWidget *parent)
{
    QWidget *line = pageDivider(parent);
    // Replaces the fixed height of 1 that pageDivider set, which is why the size is set after that
    // call.
    line->setFixedSize(1, 18);
    return line;
}

QWidget *pageHeader(const QString &title, std::function<void()> onClose, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *close = new ZavorizIconButton(materialIcon("close"), std::move(onClose), 18, header);
    close->setTooltipText(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    row->addWidget(close);
    QLabel *label = pageText(title, TextStyle::LargeTitle, PageTextTone::Normal, header);
    label->setObjectName(QStringLiteral("pageTitle"));
    // The stretch gives the title the width left by the button, and a long title wraps within it.
    row->addWidget(label, 1);
    return header;
}

void addConnectionState(QBoxLayout *row, bool connected)
{
    QLabel *state = pageText(connected ? QStringLiteral("Enabled") : QStringLiteral("Disabled"), TextStyle::MediumLabel);
    state->setObjectName(QStringLiteral("connectionState"));
    state->setWordWrap(false);
    row->addWidget(state);
    const QChar glyph = materialIcon(connected ? "check_circle" : "cancel");
    // The mark is a character of the icon font. Its green or red depends on the theme's
    // brightness, so the colour is chosen inside the callback, while the state and glyph stay as
    // they were when the row was made.
    auto *mark = new KitThemed<QLabel>(
        [glyph, connected](QLabel *l) {
            const QColor color = connected ? getGreen(isDarkTheme()) : getRed(isDarkTheme());
            l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
            l->setText(glyph);
        });
    mark->setFont(iconFont(20));
    mark->setObjectName(QStringLiteral("connectionMark"));
    row->addWidget(mark);
}

void addImportProgress(QVBoxLayout *column, const QString &status, double progress)
{
    QLabel *line = pageText(status, TextStyle::SmallBody);
    // This name and the bar's are the keys updateImportProgress searches for; a change here has to
    // be made there too.
    line->setObjectName(QStringLiteral("importStatus"));
    column->addWidget(line);
    auto *bar = new KitThemed<QProgressBar>([](QProgressBar *b) {
        const ThemeColors &t = currentTheme();
        b->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                             .arg(cssColor(t.kitMuted), cssColor(t.primary)));
    });
    bar->setObjectName(QStringLiteral("importProgress"));
    // A thousand steps show tenths of a percent: a progress of 0.4567 becomes 456 after the cut to
    // int.
    bar->setRange(0, 1000);
    bar->setValue(int(progress * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    column->addWidget(bar);
}

// Spares the page a rebuild for each progress report. The search goes through all levels below
// `root` and takes the first match, so `root` should hold one import row; where it holds none,
// nothing happens.
void updateImportProgress(QWidget *root, const QString &status, double progress)
{
    if (!root)
        return;
    if (auto *line = root->findChild<QLabel *>(QStringLiteral("importStatus"));
        line && line->text() != status)
        line->setText(status);
    // QProgressBar ignores a value outside its range, so without the clamp a progress of 1.02
    // would leave the bar where it was instead of filling it.
    if (auto *bar = root->findChild<QProgressBar *>(QStringLiteral("importProgress")))
        bar->setValue(int(std::clamp(progress, 0.0, 1.0) * 1000));
}

void addPageButton(QVBoxLayout *column, KitButton *button, bool mobile)
{
    if (mobile) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(button);
    } else {
        // The alignment keeps the button at its natural width; without one the layout could give
        // it the whole column.
        column->addWidget(button, 0, Qt::AlignLeft);
    }
}

QWidget *connectHelpLines(const QString &accounts, const QString &enableText, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(pageText(
        QStringLiteral("Clicking connect will start connection flow in a web browser. You might need to sign in to your "
                       "Zavoriz account and %1.")
            .arg(accounts),
        TextStyle::SmallBody));
    // The two-argument arg() fills both places in one pass, so a "%2" within the address would
    // stay as text.
    column->addWidget(pageText(QStringLiteral("If no browser window opens, you can manually sign in at %1 %2")
                                   .arg(webDashboardAddress(), enableText),
                               TextStyle::SmallBody));
    return box;
}

// The match is case-sensitive and may lie anywhere in the string, not just in the domain prefix.
// An empty `text` matches every variable.
QStringList catalogueVariablesContaining(const QString &text)
{
    QStringList variables;
    for (const QString &variable : querableDataFieldsWithDomainPrefix())
        if (variable.contains(text))
            variables << variable;
    return variables;
}

// `fill` runs once here and again at each rebuild(), so whatever it captures has to be ready
// before the section is made and stay alive as long as the section does.
PageSection::PageSection(std::function<void(QVBoxLayout *)> fill, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_fill(column);
}

void PageSection::rebuild()
{
    // The cast is unchecked and relies on the layout the constructor installed; a section must not
    // be given another one. Emptying removes only the items, so margins and spacing stay.
    auto *column = static_cast<QVBoxLayout *>(layout());
    clearLayout(column);
    m_fill(column);
}

// Sets up the scrolling frame only. build() is pure virtual here and cannot reach the subclass
// from this constructor, so the first build waits for showEvent() or refreshKitStyle().
IntegrationInfoPage::IntegrationInfoPage(std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so texts wrap to it, and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("pageContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(m_content);
    outer->addWidget(scroll);
}

// Rebuilds only when there is no content yet or the mobile size has flipped; otherwise the present
// widgets stay.
void IntegrationInfoPage::refreshKitStyle()
{
    if (!m_built || isMobileSize(this) != m_mobile)
        rebuildPage();
}

void IntegrationInfoPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindowSize(this);
    // The window may have changed its size class while the page was hidden, so this is tested at
    // each show and not just the first.
    if (!m_built || isMobileSize(this) != m_mobile)
        rebuildPage();
}

void IntegrationInfoPage::rebuildPage()
{
    // Both flags are set before build(), so isMobileLayout() already gives the new answer there,
    // and a refresh arriving during the build does not start another.
    m_mobile = isMobileSize(this);
    m_built = true;
    auto *column = qobject_cast<QVBoxLayout *>(m_content->layout());
    clearLayout(column);
    build(column);
    // clearLayout took the old stretch away with the rest. It keeps a short page's sections at the
    // top.
    column->addStretch(1);
}

MetricChips::MetricChips(QStringList variables, int spacing, QWidget *parent)
    : MetricChips(std::move(variables), {}, spacing, parent)
{
}

MetricChips::MetricChips(QStringList variables, QStringList labels, int spacing, QWidget *parent)
    : QWidget(parent), m_variables(std::move(variables)), m_labels(std::move(labels)), m_spacing(spacing)
{
    new FlowLayout(this, spacing, spacing);
    fill();
}

void MetricChips::refreshKitStyle()
{
    // A chip gets its colour when it is made, so a restyle makes all chips anew.
    fill();
}

void MetricChips::fill()
{
    QLayout *wrap = layout();
    clearLayout(wrap);
    const bool dark = isDarkTheme();
    for (qsizetype i = 0; i < m_variables.size(); ++i) {
        const QString &variable = m_variables[i];
        // Labels pair with variables by index and may be fewer: with three variables and one
        // label, the second and third chips show their variable strings.
        const QString label = i < m_labels.size() ? m_labels[i] : QString();
        auto *chip = new OutlinedText(label.isEmpty() ? variable : label, getColorForVariable(variable, dark), this);
        if (!label.isEmpty())
            chip->setDetail(variable);
        wrap->addWidget(chip);
    }
}

}  // namespace zavoriz

#include "moc_integration_page_parts.cpp"

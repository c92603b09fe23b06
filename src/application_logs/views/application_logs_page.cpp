/*
 * Shows one day's log entries with their counts, filters and a date picker. The controls write to
 * the provider, the provider emits changed(), and render() reads everything back from it, so the
 * page keeps no log state of its own. The body switches between the list, a message for an empty
 * or failed load, and a busy bar. The list's rows come from the model and are drawn by a delegate
 * whose size and paint calculations must agree. Showing the page starts a fresh load.
 */
#include "application_logs/views/application_logs_page.h"

#include "common_components/theme/color_rules.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "application_logs/application_log_list_model.h"
#include "application_logs/application_log_provider.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_date_pickers.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "common_components/views/zavoriz_text_field.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace zavoriz {

namespace {

// The delegate casts the level back from an int, so the return after the switch covers a value
// outside the enumeration. Error and Fatal share a colour, as they share one count in the
// statistics.
QColor levelColor(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QColor(0x21, 0x96, 0xF3);
    case LogLevel::Info:
        return QColor(0x4C, 0xAF, 0x50);
    case LogLevel::Warning:
        return QColor(0xFF, 0x98, 0x00);
    case LogLevel::Error:
    case LogLevel::Fatal:
        return QColor(0xF4, 0x43, 0x36);
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

QChar levelGlyph(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return outlineIcon(0xE20C);
    case LogLevel::Info:
        return outlineIcon(0xE0FF);
    case LogLevel::Warning:
        return outlineIcon(0xE192);
    case LogLevel::Error:
    case LogLevel::Fatal:
        return outlineIcon(0xE1B2);
    }
    return outlineIcon(0xE07A);
}

// The message laid out in lines of the given width: at word boundaries, and within a word that is
// wider than a line (a URL, a JSON text), so no part of it is cut off.
class MessageLines {
public:
    MessageLines(const QString &text, const QFont &font, qreal width) : m_layout(text, font)
    {
        // The options must be set before beginLayout(), as they decide where createLine() breaks
        // the text.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            // At least one unit wide, so a very narrow row cannot pass a zero or negative width to
            // the layout.
            line.setLineWidth(std::max<qreal>(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        // Rounded up so that a fractional height is not cut: three lines of 17.5 make 52.5 and are
        // counted as 53.
        m_height = int(std::ceil(y));
    }
    int height() const { return m_height; }
    void draw(QPainter &painter, QPointF topLeft) const { m_layout.draw(&painter, topLeft); }

private:
    QTextLayout m_layout;
    int m_height = 0;
};

// One card per entry: level glyph, level badge, tag, message, time.
class LogEntryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view may ask before it has given the row a width; 600 is assumed then, and 200 is
        // the least.
        const int width = std::max(200, option.rect.width() > 0 ? option.rect.width() : 600);
        const MessageLines message(index.data(ApplicationLogListModel::MessageRole).toString(),
                                   textFont(TextStyle::MediumBody), width - 52);
        // From the top: 12 margin, 22 badge, 4 gap, the message, 4 gap, 16 time, 12 margin, and 8
        // left free between cards. A message 40 high makes a row of 118. paint() places its parts
        // by the same numbers, so a change in one needs the same change in the other.
        return QSize(width, 12 + 22 + 4 + message.height() + 4 + 16 + 12 + 8);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The painter belongs to the view and is used for the next rows as well, so its font, pen
        // and hints are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        // The 8 units taken off the bottom are the gap to the next card that sizeHint() has added.
        const QRect card = option.rect.adjusted(0, 0, 0, -8);
        // The entries lie on the page's card, of the same colour: the border, as the statistics
        // box's, is what sets them apart (the kit's border is all but the card's colour in light).
        paintRoundedBox(*p, QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, t.card, withOpacity(t.outline, 0.2), 1);
        const auto level = LogLevel(index.data(ApplicationLogListModel::LevelRole).toInt());
        const QColor color = levelColor(level);
        drawIconGlyph(*p, QRectF(card.left() + 12, card.top() + 14, 18, 18), levelGlyph(level), readableOn(color, t.card), 18);
        // Badge with the level's name in bold 12-point text, white or black as reads on its colour.
        const QString name = logLevelName(level);
        p->setFont(monoFont(12, 700));
        // The width is measured with the font set just above and leaves 6 units free on either
        // side of the name.
        const int badgeWidth = QFontMetrics(p->font()).horizontalAdvance(name) + 12;
        const QRectF badge(card.left() + 40, card.top() + 12, badgeWidth, 22);
        paintRoundedBox(*p, badge, 4, color, Qt::transparent, 0);
        p->setPen(textColorOn(color));
        p->drawText(badge, Qt::AlignCenter, name);
        const QString tag = index.data(ApplicationLogListModel::TagRole).toString();
        // The model gives an empty string for an entry without a tag, such as a line that did not
        // parse.
        if (!tag.isEmpty()) {
            p->setFont(monoFont(16));
            p->setPen(t.onSurface);
            // The tag starts 10 units after the badge and ends 10 before the card's right edge.
            p->drawText(QRectF(badge.right() + 10, badge.top(), card.right() - badge.right() - 20, badge.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, tag);
        }
        p->setPen(t.onSurface);
        const int messageTop = int(badge.bottom()) + 4;
        // The text is laid out again with the font and the width of sizeHint(): 52 is the 40 to
        // the left of the message plus 12 on the right. With other values the lines would break
        // differently and the message could run into the time below it.
        const MessageLines message(index.data(ApplicationLogListModel::MessageRole).toString(),
                                   textFont(TextStyle::MediumBody), card.width() - 52);
        message.draw(*p, QPointF(card.left() + 40, messageTop));
        p->setFont(textFont(TextStyle::SmallBody));
        p->setPen(t.outline);
        p->drawText(QRect(card.left() + 40, messageTop + message.height() + 4, card.width() - 52, 16),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(ApplicationLogListModel::TimeRole).toString());
        p->restore();
    }
};

// One of the four statistics cards.
class StatisticCard final : public QWidget {
public:
    StatisticCard(QChar glyph, const QString &label, QColor color) : m_glyph(glyph), m_label(label), m_color(color)
    {
        // Leaves room for the fixed rows of paintEvent(): glyph from 8 to 28, number from 30 to
        // 52, label from 52 to 68.
        setMinimumHeight(72);
    }
    void setCount(int count)
    {
        m_count = count;
        update();
    }
    QString text() const { return m_label + QLatin1Char(' ') + QString::number(m_count); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        // The statistic's colour, kept readable on the card behind it.
        const QColor color = readableOn(m_color, t.card);
        drawIconGlyph(p, QRectF(width() / 2.0 - 10, 8, 20, 20), m_glyph, color, 20);
        p.setFont(monoFont(18, 700));
        p.setPen(color);
        p.drawText(QRect(0, 30, width(), 22), Qt::AlignCenter, QString::number(m_count));
        p.setFont(textFont(TextStyle::SmallBody));
        p.setPen(t.onSurface);
        p.drawText(QRect(0, 52, width(), 16), Qt::AlignCenter, m_label);
    }

private:
    QChar m_glyph;
    QString m_label;
    QColor m_color;
    int m_count = 0;
};

// The box around the statistics: a thin border in the outline colour at 20 %, corners of 8.
class StatisticsBox final : public QWidget {
public:
    StatisticsBox()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        total = add(outlineIcon(0xE0D0), QStringLiteral("Total"), QColor(0x21, 0x96, 0xF3), row);
        errors = add(outlineIcon(0xE1B2), QStringLiteral("Errors"), QColor(0xF4, 0x43, 0x36), row);
        warnings = add(outlineIcon(0xE192), QStringLiteral("Warnings"), QColor(0xFF, 0x98, 0x00), row);
        info = add(outlineIcon(0xE0FF), QStringLiteral("Info"), QColor(0x4C, 0xAF, 0x50), row);
    }
    // Read by the page, which sets the counts and collects the texts. The cards are child widgets
    // of this box and are deleted with it.
    StatisticCard *total, *errors, *warnings, *info;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a unit, so that the border, which is one unit wide and centred on its
        // path, lies wholly inside the widget.
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, Qt::transparent,
                        withOpacity(currentTheme().outline, 0.2), 1);
    }

private:
    static StatisticCard *add(QChar glyph, const QString &label, QColor color, QHBoxLayout *row)
    {
        auto *card = new StatisticCard(glyph, label, color);
        // Adding the card to the layout makes the box its parent, and the equal stretch gives the
        // four cards the same share of the width.
        row->addWidget(card, 1);
        return card;
    }
};

} // namespace

ApplicationLogsPage::ApplicationLogsPage(ApplicationLogProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(provider), m_model(new ApplicationLogListModel(provider, this))
{
    // Kept in a member so that the way a folder is opened can be replaced; openLogsFolder() takes
    // a false result as a failure.
    m_opener = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);

    m_title = new QLabel(QStringLiteral("Application Logs"));
    column->addWidget(m_title);

    // One row, two on a narrow window.
    auto *buttonRow = new QWidget;
    auto *buttons = new FlowLayout(buttonRow, 8, 8);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Created without a text, because render() writes the selected day on it.
    m_dateButton = new ZavorizOutlinedIconButton(outlineIcon(0xE067), QString(), [this] { openDatePicker(); });
    m_dateButton->setObjectName(QStringLiteral("dateButton"));
    auto *refresh = new ZavorizButton(QStringLiteral("Refresh"), [this] { logFailures(m_provider.refreshLogs(), QStringLiteral("Loading the logs")); });
    refresh->setGlyph(outlineIcon(0xE149));
    auto *folder = new ZavorizOutlinedIconButton(outlineIcon(0xE247), QStringLiteral("Open Logs Folder"), [this] { openLogsFolder(); });
    buttons->addWidget(m_dateButton);
    buttons->addWidget(refresh);
    buttons->addWidget(folder);
    column->addWidget(buttonRow);

    m_statistics = new StatisticsBox;
    column->addWidget(m_statistics);

    ZavorizTextFieldOptions field;
    field.label = QStringLiteral("Filter by message");
    field.hint = QStringLiteral("Enter text to filter...");
    // The provider outlives the page, so a filter set earlier is shown again in a new page; the
    // level below is taken over in the same way.
    field.text = provider.messageFilter();
    field.onChanged = [this](const QString &text) { m_provider.setMessageFilter(text); };
    m_messageField = new ZavorizDenseTextField(field);
    column->addWidget(m_messageField);

    auto *filters = new QHBoxLayout;
    ZavorizDropdownButton::Options levels;
    // -1 stands for no level filter. The label and change handlers below test for a negative
    // number, so the values of LogLevel must not be negative.
    levels.items = {QVariant(-1), QVariant(int(LogLevel::Debug)), QVariant(int(LogLevel::Info)),
                    QVariant(int(LogLevel::Warning)), QVariant(int(LogLevel::Error)), QVariant(int(LogLevel::Fatal))};
    levels.itemLabel = [](const QVariant &item) {
        return item.toInt() < 0 ? QStringLiteral("All Levels") : logLevelName(LogLevel(item.toInt()));
    };
    levels.placeholder = QStringLiteral("Select Level");
    levels.width = 140;
    levels.value = provider.levelFilter() ? QVariant(int(*provider.levelFilter())) : QVariant(-1);
    levels.onChanged = [this](const QVariant &item) {
        m_provider.setLevelFilter(item.toInt() < 0 ? std::nullopt : std::optional<LogLevel>(LogLevel(item.toInt())));
    };
    m_levelDropdown = new ZavorizDropdownButton(levels);
    filters->addWidget(m_levelDropdown);
    filters->addWidget(new ZavorizOutlinedButton(QStringLiteral("Clear Filters"), [this] {
        // The provider is cleared before the controls. Should a control report its own change, the
        // setter finds the filter already at that value and emits nothing more.
        m_provider.clearFilters();
        m_messageField->setText(QString());
        m_levelDropdown->setValue(QVariant(-1));
    }));
    filters->addStretch(1);
    column->addLayout(filters);

    m_body = new QStackedWidget;
    m_list = new QListView;
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LogEntryDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // An entry with a long message can be taller than the view, and scrolling by whole items would
    // make parts of it hard to reach.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Row heights differ with the length of the message, so the view must ask for the size of each
    // row.
    m_list->setUniformItemSizes(false);
    m_list->setWordWrap(true);
    // Wrapping depends on the width, so the rows are laid out anew when the view is resized.
    m_list->setResizeMode(QListView::Adjust);
    // A sign above the text: the empty-list glyph, or the error glyph when loading failed.
    m_emptyBox = new QWidget;
    auto *emptyColumn = new QVBoxLayout(m_emptyBox);
    emptyColumn->addStretch(1);
    m_emptyIcon = new QLabel;
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyIcon);
    m_empty = new QLabel;
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addStretch(1);
    auto *bar = new QProgressBar;
    // An empty range turns the bar into a busy indicator, as the load reports no progress.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(bar, 0, Qt::AlignCenter);
    m_body->addWidget(m_list);
    m_body->addWidget(m_emptyBox);
    m_body->addWidget(m_loading);
    column->addWidget(m_body, 1);

    // Centred, at most 800 wide, the card filling the width up to that.
    auto *card = new ZavorizCard(content);
    card->setMaximumWidth(800 + 40);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *centred = new QHBoxLayout;
    // With stretches of 1, 100 and 1 the card gets nearly all the width until it reaches its
    // maximum of 840; beyond that the two sides share the rest equally.
    centred->addStretch(1);
    centred->addWidget(card, 100);
    centred->addStretch(1);
    outer->addLayout(centred, 1);

    // The model connected itself to the same signal when it was constructed, and Qt calls slots in
    // the order of connection. It has therefore reloaded its rows by the time render() asks for
    // their count; connecting the page first would make it judge by the old rows.
    connect(&provider, &ApplicationLogProvider::changed, this, &ApplicationLogsPage::render);
    // Called explicitly because render() returns before styling while a load is running, which
    // would leave the title and the list without their style.
    refreshKitStyle();
    render();
}

QWidget *ApplicationLogsPage::create()
{
    // Without a registered provider a plain label takes the place of the page. Either widget is
    // returned without a parent, so the caller has to take it over.
    if (ApplicationLogProvider *provider = ServiceRegistry::instance().find<ApplicationLogProvider>())
        return new ApplicationLogsPage(*provider);
    auto *missing = new QLabel(QStringLiteral("The application logs are not available."));
    missing->setAlignment(Qt::AlignCenter);
    return missing;
}

QString ApplicationLogsPage::emptyText() const
{
    // The label keeps its last text while another part of the body is shown, so the current widget
    // is tested first.
    return m_body->currentWidget() == m_emptyBox ? m_empty->text() : QString();
}

QString ApplicationLogsPage::statisticsText() const
{
    // The cast holds because the constructor puts a StatisticsBox into this member. The result
    // reads like "Total 5 · Errors 1 · Warnings 0 · Info 3".
    auto *box = static_cast<StatisticsBox *>(m_statistics);
    return QStringList{box->total->text(), box->errors->text(), box->warnings->text(), box->info->text()}.join(
        QStringLiteral(" · "));
}

void ApplicationLogsPage::openLogsFolder()
{
    QPointer<ApplicationLogsPage> self(this);
    onFailedIn(
        thenIn(m_provider.logsDirectory(), this,
               [this](const QString &logs) {
                   // The folder may not exist before the first log is written. mkpath() creates it
                   // with its parents and also succeeds when it is already there.
                   if (!QDir().mkpath(logs))
                       throw std::runtime_error(("cannot create " + logs).toStdString());
                   // Thrown instead of shown here, so that an unknown directory, a folder that
                   // cannot be created and one that cannot be opened all end in the one snackbar
                   // below.
                   if (!m_opener || !m_opener(logs))
                       throw std::runtime_error(("cannot show " + logs).toStdString());
               }),
        this, [this] {
            showZavorizErrorSnackbar(this, QStringLiteral("Error"),
                                     QStringLiteral("Could not open logs folder: ") + describeException(std::current_exception()));
        });
}

void ApplicationLogsPage::openDatePicker()
{
    whenDone(m_provider.getAvailableLogDates(), this, [this](const QList<QDate> &dates) {
        const QDate today = QDate::currentDate();
        // The dates come newest first, so the last one is the oldest and bounds the calendar. With
        // no files the calendar still spans 30 days, but none of them can be chosen.
        const QDate first = dates.isEmpty() ? today.addDays(-30) : dates.last();
        // Only days that have a log file can be chosen.
        const auto hasFile = [dates](const QDate &day) { return dates.contains(day); };
        whenDone(ZavorizDatePickers::showDatePicker(this, m_provider.selectedDate(), first, today,
                                                    QStringLiteral("Select date"), hasFile),
                 this, [this, dates](const std::optional<QDate> &chosen) {
                     // No value means that no day was chosen. Choosing the day already shown does
                     // nothing, as setSelectedDate() ignores an equal date; the Refresh button
                     // reads it again.
                     if (chosen && dates.contains(*chosen))
                         m_provider.setSelectedDate(*chosen);
                 });
    });
}

void ApplicationLogsPage::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    m_title->setFont(textFont(TextStyle::LargeTitle, 0, 700));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The colour and the glyph depend on the provider's error as well as on the theme, which is
    // why render() calls this method after each finished load and not just at construction.
    const QString emptyColor = QStringLiteral("color: %1;").arg(cssColor(m_provider.error() ? t.error : t.outline));
    m_empty->setStyleSheet(emptyColor);
    m_emptyIcon->setText(QString(outlineIcon(m_provider.error() ? 0xE07A : 0xE0D0)));
    m_emptyIcon->setFont(iconFont(64));
    m_emptyIcon->setStyleSheet(emptyColor);
    // The delegate reads the theme while painting, so a repaint is enough to bring the rows up to
    // date.
    m_list->viewport()->update();
}

void ApplicationLogsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each opening of the page reads the day again: the logger has written on meanwhile.
    if (!event->spontaneous())
        QTimer::singleShot(
            0, this, [this] { logFailures(m_provider.refreshLogs(), QStringLiteral("Loading the logs")); });
}

void ApplicationLogsPage::render()
{
    m_dateButton->setText(m_provider.selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
    m_dateButton->updateGeometry();
    // The counts cover the whole day whatever the filters say. While a load is running they still
    // describe the entries held before it.
    const LogCounts counts = m_provider.counts();
    auto *box = static_cast<StatisticsBox *>(m_statistics);
    box->total->setCount(counts.total);
    box->errors->setCount(counts.errors);
    box->warnings->setCount(counts.warnings);
    box->info->setCount(counts.info);
    if (m_provider.isLoading()) {
        m_body->setCurrentWidget(m_loading);
        // The empty label and its style are left alone during a load; the changed signal at its
        // end brings control back here.
        return;
    }
    // Tested before the row count, because a failed load also clears the entries and would
    // otherwise read as a day without logs.
    if (m_provider.error()) {
        m_empty->setText(*m_provider.error());
        m_body->setCurrentWidget(m_emptyBox);
    } else if (m_model->rowCount() == 0) {
        // Entries without matching rows mean that the filters hide them all, so the text points to
        // the filters and not to the date.
        m_empty->setText(m_provider.logs().isEmpty() ? QStringLiteral("No logs found for this date")
                                                     : QStringLiteral("No logs match the current filters"));
        m_body->setCurrentWidget(m_emptyBox);
    } else {
        m_body->setCurrentWidget(m_list);
    }
    // Comes last, so that the style follows the error state just shown.
    refreshKitStyle();
}

} // namespace zavoriz

#include "moc_application_logs_page.cpp"

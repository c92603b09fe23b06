/*
 * Shows the request log as a page with totals, filters and a scrolling list of painted cards. User
 * input goes to the controller or the log, never straight to the list: their change signals lead
 * to scheduleRender, which gathers them into one renderNow, and that reads everything afresh. The
 * totals cover the whole log, while the list holds just the entries that pass the filters. The
 * delegate paints from the entry the model hands out, and the stacked body switches between the
 * list and a message when nothing is left to show.
 */
#include "http_logs/views/http_logs_settings_page.h"

#include "common_components/theme/color_rules.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"
#include "http_logs/http_logs_controller.h"
#include "http_logs/request_log_provider.h"
#include "http_logs/views/http_log_list_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {

namespace {

const QColor httpLogBlue(0x21, 0x96, 0xF3);
const QColor httpLogGreen(0x4C, 0xAF, 0x50);
const QColor httpLogRed(0xF4, 0x43, 0x36);
const QColor httpLogOrange(0xFF, 0x98, 0x00);
const QColor httpLogGrey(0x9E, 0x9E, 0x9E);

QChar httpSuccessIcon() { return materialIcon("check_circle"); }
QChar httpNeutralIcon() { return materialIcon("schedule"); }
QChar httpErrorIcon() { return materialIcon("error"); }

// The status icon and its colour: an error text or a status of 400 or more is red, 2xx green,
// no status (still running) or anything else below 400 grey.
std::pair<QChar, QColor> httpStatusLook(const HttpRequestLog &entry)
{
    // Tested before the status, so an entry with an error text is red even if its status is 200.
    if (entry.errorMessage)
        return {httpErrorIcon(), httpLogRed};
    if (entry.isSuccess())
        return {httpSuccessIcon(), httpLogGreen};
    // A 304 ends up here and is grey; a 404 falls through to red.
    if (!entry.statusCode || *entry.statusCode < 400)
        return {httpNeutralIcon(), httpLogGrey};
    return {httpErrorIcon(), httpLogRed};
}

// Heights in pixels: a row takes 64 + 8 = 72, or 64 + 18 + 8 = 90 when it has an error line.
constexpr int httpTileHeight = 64;
constexpr int httpTileErrorLine = 18;
constexpr int httpTileGap = 8;

// One card per request: status icon, method badge, address, time / status / duration, error.
class HttpLogTileDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto entry = index.data(HttpLogListModel::EntryRole).value<HttpRequestLog>();
        // The height test must match the one in paint that draws the error line, or that line
        // would run out of its card or leave an empty strip. The width never goes below 200, even
        // before the view has a real size.
        return QSize(std::max(200, option.rect.width()),
                     httpTileHeight + (entry.errorMessage ? httpTileErrorLine : 0) + httpTileGap);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto entry = index.data(HttpLogListModel::EntryRole).value<HttpRequestLog>();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        // The gap is part of the row's height but not of the card, which leaves 8 pixels of
        // background between neighbouring cards.
        const QRect card = option.rect.adjusted(0, 0, 0, -httpTileGap);
        // The half-pixel inset centres the 1-pixel border on whole pixels, so antialiasing does
        // not smear it over two.
        paintRoundedBox(*p, QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, t.surface, t.kitBorder, 1);
        const auto [glyph, statusColor] = httpStatusLook(entry);
        drawIconGlyph(*p, QRectF(card.left() + 12, card.top() + 12, 20, 20), glyph, statusColor, 20);

        p->setFont(monoFont(11, 700));
        const QString method = entry.method.toUpper();
        // At least as wide as "DELETE", so the addresses line up.
        const QFontMetrics badgeMetrics(p->font());
        // The extra 12 pixels are 6 on either side of the text. A longer method such as "OPTIONS"
        // widens its own badge and moves its address to the right.
        const int badgeWidth = std::max(badgeMetrics.horizontalAdvance(method), badgeMetrics.horizontalAdvance(QStringLiteral("DELETE"))) + 12;
        const QRectF badge(card.left() + 42, card.top() + 12, badgeWidth, 20);
        paintRoundedBox(*p, badge, 4, httpMethodColor(method), Qt::transparent, 0);
        p->setPen(Qt::white);
        p->drawText(badge, Qt::AlignCenter, method);

        const int textLeft = int(badge.right()) + 10;
        // What remains between the badge and a 12-pixel right margin. The address and the error
        // text are elided to this width.
        const int textWidth = card.right() - 12 - textLeft;
        p->setFont(textFont(TextStyle::MediumBody));
        p->setPen(t.onSurface);
        p->drawText(QRect(textLeft, card.top() + 10, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(p->font()).elidedText(entry.url, Qt::ElideRight, textWidth));

        // Recording time, status, response time.
        p->setFont(textFont(TextStyle::SmallBody));
        const QFontMetrics small(p->font());
        int x = textLeft;
        const QRect line(textLeft, card.top() + 34, textWidth, 18);
        // Draws one piece of the line and moves x past it plus a 16-pixel space, so the order of
        // the calls is the order on screen and a missing piece leaves no hole. It measures with
        // the small font, which must therefore still be the painter's font when it is called.
        auto put = [&](const QString &text, const QColor &color) {
            p->setPen(readableOn(color, t.card));
            p->drawText(QRect(x, line.top(), textWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += small.horizontalAdvance(text) + 16;
        };
        put(entry.timestamp.toString(QStringLiteral("HH:mm:ss.zzz")), t.outline);
        if (entry.statusCode) {
            // The label is drawn by hand because only the number takes the status colour, and
            // because put would add its 16-pixel space between the two.
            const QString label = QStringLiteral("Status: ");
            p->setPen(t.outline);
            p->drawText(QRect(x, line.top(), textWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
            x += small.horizontalAdvance(label);
            put(QString::number(*entry.statusCode), statusColor);
        }
        if (entry.responseTime)
            put(QString::number(*entry.responseTime) + QStringLiteral("ms"), t.outline);
        // Starts at 54 and ends at 72, inside the 82-pixel card that sizeHint allows for an entry
        // with an error.
        if (entry.errorMessage) {
            QFont italic = textFont(TextStyle::SmallBody);
            italic.setItalic(true);
            p->setFont(italic);
            p->setPen(readableOn(httpLogRed, t.card));
            p->drawText(QRect(textLeft, card.top() + 54, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(italic).elidedText(QStringLiteral("Error: ") + *entry.errorMessage,
                                                        Qt::ElideRight, textWidth));
        }
        // The view paints its rows with the same painter, so the font, pen and render hint set
        // here must not leak into the next one.
        p->restore();
    }
};

// One of the four statistics tiles: icon, value, label.
class HttpStatisticTile final : public QWidget {
public:
    HttpStatisticTile(QChar glyph, const QString &label, QColor color) : m_glyph(glyph), m_label(label), m_color(color)
    {
        setMinimumHeight(76);
    }
    void setValue(const QString &value)
    {
        m_value = value;
        // Only asks for a repaint; the new value is drawn when paintEvent next runs.
        update();
    }
    // The tile's content as plain text, such as "Total 3", which statisticsText puts together for
    // all four.
    QString text() const { return m_label + QLatin1Char(' ') + m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &t = currentTheme();
        paintRoundedBox(p, QRectF(rect()).adjusted(2, 2, -2, -2), 8, t.surface, Qt::transparent, 0);
        // The statistic's colour, kept readable on the tile.
        const QColor color = readableOn(m_color, t.surface);
        drawIconGlyph(p, QRectF(width() / 2.0 - 10, 8, 20, 20), m_glyph, color, 20);
        p.setFont(textFont(TextStyle::SmallTitle, 0, 700));
        p.setPen(color);
        p.drawText(QRect(0, 30, width(), 22), Qt::AlignCenter, m_value);
        p.setFont(textFont(TextStyle::SmallBody));
        p.setPen(t.onSurface);
        p.drawText(QRect(0, 52, width(), 18), Qt::AlignCenter, m_label);
    }

private:
    QChar m_glyph;
    QString m_label;
    QColor m_color;
    QString m_value = QStringLiteral("0");
};

// Lays the four tiles out in a row inside a thin frame. The page fills them through the public
// pointers; the tiles themselves belong to this widget, which the layout makes their parent.
class HttpStatisticsBox final : public QWidget {
public:
    HttpStatisticsBox()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        total = add(materialIcon("swap_vert"), QStringLiteral("Total"), httpLogBlue, row);
        success = add(httpSuccessIcon(), QStringLiteral("Success"), httpLogGreen, row);
        errors = add(httpErrorIcon(), QStringLiteral("Errors"), httpLogRed, row);
        average = add(httpNeutralIcon(), QStringLiteral("Avg Time"), httpLogOrange, row);
    }
    HttpStatisticTile *total, *success, *errors, *average;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, Qt::transparent,
                        withOpacity(currentTheme().outline, 0.2), 1);
    }

private:
    static HttpStatisticTile *add(QChar glyph, const QString &label, QColor color, QHBoxLayout *row)
    {
        auto *tile = new HttpStatisticTile(glyph, label, color);
        // The equal stretch gives the tiles equal shares of the width, subject to their minimum
        // sizes.
        row->addWidget(tile, 1);
        return tile;
    }
};

} // namespace

// Picks the badge colour without regard to case; a method not named here, such as HEAD, is grey.
QColor httpMethodColor(const QString &method)
{
    const QString upper = method.toUpper();
    if (upper == QLatin1String("GET"))
        return httpLogBlue;
    if (upper == QLatin1String("POST"))
        return httpLogGreen;
    if (upper == QLatin1String("PUT"))
        return httpLogOrange;
    if (upper == QLatin1String("DELETE"))
        return httpLogRed;
    if (upper == QLatin1String("PATCH"))
        return QColor(0x9C, 0x27, 0xB0);
    return httpLogGrey;
}

// Builds the widgets first, connects the signals next and fills the page last, because
// refreshKitStyle and renderNow use nearly all the members set up before them. The log and the
// controller are held by reference and must outlive the page.
HttpLogsSettingsPage::HttpLogsSettingsPage(RequestLogProvider &log, HttpLogsController &controller, QWidget *parent)
    : QWidget(parent), m_log(log), m_controller(controller), m_model(new HttpLogListModel(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    m_title = new QLabel(QStringLiteral("HTTP Requests"));
    top->addWidget(m_title);
    top->addStretch(1);
    // No refresh is needed here: clearing emits logsChanged, which schedules one.
    m_clear = new ZavorizButtonDestructive(QStringLiteral("Clear All"), [this] { m_log.clearLogs(); });
    m_clear->setCustomLabelColor(QColor(Qt::white));
    top->addWidget(m_clear);
    column->addLayout(top);

    m_statistics = new HttpStatisticsBox;
    column->addWidget(m_statistics);

    ZavorizTextFieldOptions field;
    field.label = QStringLiteral("Filter by URL");
    field.hint = QStringLiteral("Enter URL to filter...");
    // Starts from the controller's text, so a page that is opened again shows the filter still in
    // force.
    field.text = controller.addressText();
    field.onChanged = [this](const QString &text) { m_controller.setAddressText(text); };
    m_addressField = new ZavorizDenseTextField(field);
    column->addWidget(m_addressField);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(12);
    ZavorizDropdownButton::Options status;
    // The dropdown's items are the raw filter values and itemLabel changes only what is displayed.
    // onChanged therefore passes on "errors", not "Errors Only", which setStatusFilter would
    // ignore.
    for (const QString &s : HttpLogsController::statusFilters())
        status.items << QVariant(s);
    status.itemLabel = [](const QVariant &item) {
        const QString s = item.toString();
        return s == QLatin1String("success") ? QStringLiteral("Success Only")
               : s == QLatin1String("errors") ? QStringLiteral("Errors Only")
                                              : QStringLiteral("All Status");
    };
    status.placeholder = QStringLiteral("Select Status");
    status.width = 140;
    status.value = QVariant(controller.statusFilter());
    status.onChanged = [this](const QVariant &item) { m_controller.setStatusFilter(item.toString()); };
    m_statusDropdown = new ZavorizDropdownButton(status);
    filters->addWidget(m_statusDropdown);
    ZavorizDropdownButton::Options method;
    for (const QString &m : HttpLogsController::methodFilters())
        method.items << QVariant(m);
    // Method names serve as their own labels; just "all" needs a readable one.
    method.itemLabel = [](const QVariant &item) {
        return item.toString() == QLatin1String("all") ? QStringLiteral("All Methods") : item.toString();
    };
    method.placeholder = QStringLiteral("Select Method");
    method.width = 140;
    method.value = QVariant(controller.methodFilter());
    method.onChanged = [this](const QVariant &item) { m_controller.setMethodFilter(item.toString()); };
    m_methodDropdown = new ZavorizDropdownButton(method);
    filters->addWidget(m_methodDropdown);
    filters->addStretch(1);
    column->addLayout(filters);

    m_body = new QStackedWidget;
    m_list = new QListView;
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is given as its parent to have
    // it deleted along with it.
    m_list->setItemDelegate(new HttpLogTileDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows are 72 or 90 pixels high, so scrolling by whole items would jump.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Lays the rows out again on a resize, since sizeHint takes its width from the view.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_emptyBox = new QWidget;
    auto *emptyColumn = new QVBoxLayout(m_emptyBox);
    emptyColumn->addStretch(1);
    m_emptyIcon = new QLabel(QString(materialIcon("description")));
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyIcon);
    m_empty = new QLabel;
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    emptyColumn->addWidget(m_empty);
    emptyColumn->addStretch(1);
    m_body->addWidget(m_list);
    m_body->addWidget(m_emptyBox);
    column->addWidget(m_body, 1);

    // Centred, at most 800 wide.
    auto *card = new ZavorizCard(content);
    card->setMaximumWidth(800);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *centred = new QHBoxLayout;
    // The 1 : 100 : 1 stretch gives the card nearly all the width until it reaches 800 pixels;
    // beyond that the two sides share the rest.
    centred->addStretch(1);
    centred->addWidget(card, 100);
    centred->addStretch(1);
    outer->addLayout(centred, 1);

    // All four signals go to scheduleRender, not renderNow, so several changes in a row cost one
    // redraw. Connections to a destroyed page are dropped by Qt.
    connect(&log, &RequestLogProvider::logsChanged, this, &HttpLogsSettingsPage::scheduleRender);
    connect(&controller, &HttpLogsController::addressFilterChanged, this, &HttpLogsSettingsPage::scheduleRender);
    connect(&controller, &HttpLogsController::statusFilterChanged, this, &HttpLogsSettingsPage::scheduleRender);
    connect(&controller, &HttpLogsController::methodFilterChanged, this, &HttpLogsSettingsPage::scheduleRender);
    refreshKitStyle();
    // Called directly so the page has its content at once, without waiting for the timer.
    renderNow();
}

// Makes the page from the registered services. Without a log it returns a plain label instead, so
// the caller always gets a widget but must not assume its type.
QWidget *HttpLogsSettingsPage::create()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    RequestLogProvider *log = registry.find<RequestLogProvider>();
    if (!log) {
        auto *missing = new QLabel(QStringLiteral("The HTTP request log is not available."));
        missing->setAlignment(Qt::AlignCenter);
        return missing;
    }
    // Registered on the first opening only; later pages get the same controller and with it the
    // earlier filters.
    if (!registry.isRegistered<HttpLogsController>())
        registry.registerLazy<HttpLogsController>([] { return std::make_shared<HttpLogsController>(); });
    return new HttpLogsSettingsPage(*log, registry.get<HttpLogsController>());
}

QString HttpLogsSettingsPage::emptyText() const
{
    // The message label keeps its last text while the list is showing, so the visible page of the
    // stack decides whether that text counts.
    return m_body->currentWidget() == m_emptyBox ? m_empty->text() : QString();
}

QString HttpLogsSettingsPage::statisticsText() const
{
    // The cast holds because the constructor puts an HttpStatisticsBox into this member. The
    // result reads like "Total 3 · Success 2 · Errors 1 · Avg Time 120ms".
    auto *box = static_cast<HttpStatisticsBox *>(m_statistics);
    return QStringList{box->total->text(), box->success->text(), box->errors->text(), box->average->text()}.join(
        QStringLiteral(" · "));
}

void HttpLogsSettingsPage::scheduleRender()
{
    // A render is already on its way and will read the latest state, so this change needs no timer
    // of its own.
    if (m_renderPending)
        return;
    m_renderPending = true;
    // A burst of requests is drawn once, at the next frame.
    QTimer::singleShot(16, this, [this] {
        // A direct renderNow in the meantime clears the flag, and the timer then has nothing left
        // to do. With the page as its context, the timer does not fire after the page is gone.
        if (m_renderPending)
            renderNow();
    });
}

// Brings the whole page in line with the log and the filters. The flag is cleared first, so a
// change that comes in from here on can schedule another render.
void HttpLogsSettingsPage::renderNow()
{
    m_renderPending = false;
    auto *box = static_cast<HttpStatisticsBox *>(m_statistics);
    box->total->setValue(QString::number(m_log.size()));
    box->success->setValue(QString::number(m_log.successLogs()));
    box->errors->setValue(QString::number(m_log.errorLogs()));
    // Rounds to whole milliseconds, halves upwards: 100 and 101 average 100.5 and show as "101ms".
    // An empty log shows "0ms".
    box->average->setValue(QString::number(std::llround(m_log.averageResponseTime())) + QStringLiteral("ms"));
    // The kit keeps destructive buttons enabled by itself: disable this one directly.
    m_clear->setEnabled(m_log.size() > 0);
    m_model->setEntries(m_controller.filteredLogs(m_log));
    if (m_model->rowCount() > 0) {
        m_body->setCurrentWidget(m_list);
        return;
    }
    // Tells an empty log from filters that hide everything in it.
    m_empty->setText(m_log.size() == 0 ? QStringLiteral("No HTTP requests logged yet")
                                       : QStringLiteral("No requests match the current filters"));
    m_body->setCurrentWidget(m_emptyBox);
}

// Copies the current theme's fonts and colours into the widgets, so it has to run again for a
// theme change to reach them. The cards and tiles read the theme while painting and need just a
// repaint.
void HttpLogsSettingsPage::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    m_title->setFont(textFont(TextStyle::LargeTitle, 0, 700));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.onSurface)));
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_emptyIcon->setFont(iconFont(64));
    m_emptyIcon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.outline)));
    m_empty->setFont(textFont(TextStyle::MediumBody));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.outline)));
    // Updates the viewport because that is the widget a list view paints its rows on.
    m_list->viewport()->update();
}

}  // namespace zavoriz

#include "moc_http_logs_settings_page.cpp"

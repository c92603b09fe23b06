/*
 * Builds the views for widgets that appear in chat answers and holds the records behind marker
 * widgets. A pushed widget goes through buildChatWidgetView, which tries a registered factory,
 * then reads the map as a dashboard record, and ends in an embedded widget or an error card. A
 * marker's widget goes through MarkdownWidgetRegistry: registerWidget stores its record, retain
 * counts a message view that shows it, and removeWidget counts back down and frees the controllers
 * at the end. Both paths rest on process-wide static maps without a lock, so calls have to stay on
 * the UI thread.
 */
#include "chat/views/chat_widget_views.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "chat/views/chat_view_support.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_icon.h"
#include "home/widgets/views/zavoriz_widget_widget.h"
#include "utils/logging/zavoriz_logger.h"

#include <QUuid>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <map>

namespace zavoriz {

namespace {

Logger widgetViewsLog()
{
    return getLogger(QStringLiteral("MarkdownWidgetRegistry"));
}

std::map<QString, ChatWidgetViewFactory> &viewFactories()
{
    static std::map<QString, ChatWidgetViewFactory> factories;
    return factories;
}

// One marker id can gather several record ids, because new JSON replaces the record while views
// made from the earlier one may still be open. Registering does not count as showing, so a fresh
// entry has no users.
struct RegisteredMarker {
    ZavorizWidget record;
    QString jsonText;
    QStringList recordIds;   // every record made for the marker: their controllers go with it
    int users = 0;           // message views holding the marker id
};

std::map<QString, RegisteredMarker> &markers()
{
    static std::map<QString, RegisteredMarker> registered;
    return registered;
}

void releaseController(const QString &recordId)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.find<AbstractZavorizWidgetController>(recordId)) {
        registry.unregister<AbstractZavorizWidgetController>(recordId);
        widgetViewsLog().debug(QStringLiteral("Cleaned up controllers for widget: ") + recordId);
    }
}

// A tinted card with an icon, a bold title and a smaller text.
QWidget *tintedCard(QRgb rgb, const char *icon, const QString &title, const QString &text, int padding, int gap)
{
    const QColor color = QColor::fromRgba(rgb);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ZavorizIcon(materialIcon(icon), 20, color), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(gap);
    QLabel *heading = chatLabel(title, TextStyle::MediumBody, 700, color);
    heading->setObjectName(QStringLiteral("widgetCardTitle"));
    column->addWidget(heading);
    QLabel *detail = chatLabel(text, TextStyle::SmallBody, 0, color);
    detail->setObjectName(QStringLiteral("widgetCardText"));
    detail->setWordWrap(true);
    column->addWidget(detail);
    row->addLayout(column, 1);
    auto *box = new ChatBox(inner, withOpacity(color, 0.1), Qt::transparent, 8, padding);
    // The outer widget carries the 8 pixel margins, which lie outside the tinted fill. It is
    // returned without a parent, so the caller has to place it.
    auto *outer = new QWidget;
    auto *margin = new QVBoxLayout(outer);
    margin->setContentsMargins(0, 8, 0, 8);
    margin->addWidget(box);
    return outer;
}

}  // namespace

int embeddedWidgetHeight(ZavorizWidgetType type)
{
    // No default case, so a compiler that checks enum switches can report a kind added without a
    // height.
    switch (type) {
    case ZavorizWidgetType::Graph: return 300;
    case ZavorizWidgetType::ProgressBar:
    case ZavorizWidgetType::CircularProgressBar: return 150;
    case ZavorizWidgetType::ProgressCalendar: return 250;
    case ZavorizWidgetType::QueryValue: return 120;
    case ZavorizWidgetType::SleepList:
    case ZavorizWidgetType::TrainingList: return 400;
    case ZavorizWidgetType::SessionMap: return 350;
    case ZavorizWidgetType::BasicCalendar: return 280;
    case ZavorizWidgetType::RecentSleep:
    case ZavorizWidgetType::RecentTraining:
    case ZavorizWidgetType::DragTarget:
    case ZavorizWidgetType::Onboarding:
    case ZavorizWidgetType::ClockGraph: return 200;
    }
    return 200;
}

int pushedWidgetHeight(ZavorizWidgetType type)
{
    return type == ZavorizWidgetType::BasicCalendar ? 200 : embeddedWidgetHeight(type);
}

QWidget *embeddedDashboardWidget(const ZavorizWidget &record, std::optional<int> height)
{
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("embeddedWidget"));
    auto *layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 8, 0, 8);
    auto *content = new ZavorizWidgetContent(record, false);
    // The content's height is fixed without the margins: a height of 300 takes 316 in the chat.
    content->setFixedHeight(height.value_or(embeddedWidgetHeight(record.type)));
    layout->addWidget(content);
    return outer;
}

QWidget *widgetParseErrorCard(const QString &widgetId, const QString &error)
{
    QWidget *card = tintedCard(0xFFF44336, "error_outline", QStringLiteral("Widget Parse Error: ") + widgetId, error, 12, 4);
    card->setObjectName(QStringLiteral("widgetParseError"));
    return card;
}

QWidget *widgetNotFoundCard(const QString &widgetId)
{
    QWidget *card = tintedCard(0xFFFF9800, "warning", QStringLiteral("Widget Not Found"),
                               QStringLiteral("Widget \"%1\" has not been registered.").arg(widgetId), 12, 0);
    card->setObjectName(QStringLiteral("widgetNotFound"));
    return card;
}

QWidget *widgetErrorCard(const QString &widgetId, const QString &error)
{
    QWidget *card = tintedCard(0xFFF44336, "error", QStringLiteral("Widget Error: ") + widgetId, error, 16, 8);
    card->setObjectName(QStringLiteral("widgetError"));
    return card;
}

QWidget *widgetBuildErrorCard(const Value &widgetJson, const QString &error)
{
    widgetViewsLog().error(QStringLiteral("Error building widget from ZavorizWidget JSON, raw json: ") +
                               widgetJson.toString(),
                           error);
    auto *text =
        new QLabel(QStringLiteral("Error: Unable to create widget from ZavorizWidget JSON\n") + error);
    text->setObjectName(QStringLiteral("widgetBuildErrorText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *card = new ZavorizPlatformCard(text, 0, 16);
    card->setObjectName(QStringLiteral("widgetBuildError"));
    return card;
}

void registerChatWidgetView(const QString &descriptorType, ChatWidgetViewFactory factory)
{
    viewFactories()[descriptorType] = std::move(factory);
}

QWidget *buildChatWidgetView(const AgentRenderedWidget &widget)
{
    const QString type = widget.widgetJson["type"].toQString();
    const auto it = viewFactories().find(type);
    // An empty factory is treated as unregistered, since calling an empty std::function throws.
    if (it != viewFactories().end() && it->second)
        return it->second(widget);
    // fromMap reports a failure through the record itself: a fallback record carries the error
    // text, so it has to be tested before the record is shown.
    ZavorizWidget record = ZavorizWidget::fromMap(widget.widgetJson);
    if (record.isFallback())
        return widgetBuildErrorCard(widget.widgetJson, record.readError());
    // A pushed widget gets an id of its own, and its graph no legend (the chat is narrow).
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (record.graphConfiguration)
        record.graphConfiguration->showLegend = false;
    // The height is passed explicitly because the default is the marker height: a BasicCalendar
    // would get 280 here and not 200.
    return embeddedDashboardWidget(record, pushedWidgetHeight(record.type));
}

// The marker's entry is touched only after the new config has been read, so a config that fails
// leaves the previous record, its text and its user count as they were. *error is written on
// failure alone, and the pointer may be null.
std::optional<ZavorizWidget> MarkdownWidgetRegistry::registerWidget(const QString &markerId, const Value &config,
                                                                    const QString &jsonText, QString *error)
{
    widgetViewsLog().debug(QStringLiteral("Registering widget with ID: ") + markerId);
    auto &registered = markers();
    // The raw text is compared, not the parsed config, so a change of spacing alone makes a new
    // record with a new id.
    if (const auto it = registered.find(markerId); it != registered.end() && it->second.jsonText == jsonText)
        return it->second.record;
    ZavorizWidget record = ZavorizWidget::fromMap(config);
    if (record.isFallback()) {
        widgetViewsLog().error(QStringLiteral("Error registering widget ") + markerId, record.readError());
        if (error)
            *error = record.readError();
        return std::nullopt;
    }
    record.id = QStringLiteral("%1_%2").arg(markerId).arg(QDateTime::currentMSecsSinceEpoch());
    RegisteredMarker &entry = registered[markerId];
    // Two replacements within one millisecond would otherwise share an id. With "m_1000" already
    // listed, the second becomes "m_1000_1" and a third, with two ids listed, "m_1000_2".
    if (entry.recordIds.contains(record.id))
        record.id += QStringLiteral("_%1").arg(entry.recordIds.size());
    // The user count stays, so views that retained the marker before the replacement still balance
    // their removals.
    entry.record = record;
    entry.jsonText = jsonText;
    entry.recordIds << record.id;
    widgetViewsLog().info(QStringLiteral("Widget registered successfully: ") + markerId);
    return record;
}

std::optional<ZavorizWidget> MarkdownWidgetRegistry::record(const QString &markerId)
{
    const auto it = markers().find(markerId);
    return it == markers().end() ? std::nullopt : std::optional<ZavorizWidget>(it->second.record);
}

// An unknown id is ignored, so the marker has to be registered before it is retained.
void MarkdownWidgetRegistry::retain(const QString &markerId)
{
    if (const auto it = markers().find(markerId); it != markers().end())
        ++it->second.users;
}

void MarkdownWidgetRegistry::removeWidget(const QString &markerId)
{
    widgetViewsLog().debug(QStringLiteral("Removing widget: ") + markerId);
    const auto it = markers().find(markerId);
    if (it == markers().end())
        return;
    // With two users the first removal leaves 1 and stops here; the second reaches 0 and goes on.
    // An entry that was never retained goes to -1 and is dropped as well.
    if (--it->second.users > 0)
        return;   // another message still shows it
    // Covers the replaced records too, not just the current one.
    for (const QString &recordId : it->second.recordIds)
        releaseController(recordId);
    // Erased last, because the loop reads the ids from this entry. Registering the marker
    // afterwards makes a new record even for the same text.
    markers().erase(it);
    widgetViewsLog().info(QStringLiteral("Widget removed: ") + markerId);
}

int MarkdownWidgetRegistry::size()
{
    return int(markers().size());
}

}  // namespace zavoriz

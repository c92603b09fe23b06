/*
 * Builds the column of cards that shows the results of a message's tool calls. The constructor
 * walks the results once, gives each card a header row, and adds the details panel only where the
 * card's key is in the expanded set. No open or closed state is kept here: a click on the chevron
 * hands the key to the toggle callback, and a card opens or closes when the widget is built again
 * with a changed set. Arguments and results reach the panel as text, and the comparison between
 * the two works on that text as well.
 */
#include "chat/views/tool_result_cards.h"

#include "common_components/theme/theme_colors.h"
#include "chat/views/chat_view_support.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "common_components/views/zavoriz_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

// Both colours are opaque, with the alpha byte first, and are read through QColor::fromRgba. The
// header icon and the "Status" row share them, so a change here keeps the two in step.
constexpr QRgb toolGreen = 0xFF4CAF50;
constexpr QRgb toolRed = 0xFFF44336;

// Puts the label at the left in its own width and gives the value the rest of the row, where it
// wraps and can be selected. Without a colour the value takes the plain on-surface colour.
QWidget *infoRow(const QString &label, const QString &value, std::optional<QColor> color = std::nullopt)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel *name = chatLabel(label + QLatin1Char(':'), TextStyle::SmallBody, 500, chatOnSurface(0.7));
    name->setMinimumWidth(80);   // a longer label ("Executed At:") widens its column
    layout->setSpacing(8);
    layout->addWidget(name, 0, Qt::AlignTop);
    QLabel *shown = chatLabel(value, TextStyle::SmallBody, 0, color.value_or(chatOnSurface()));
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown, 1, Qt::AlignTop);
    return row;
}

QWidget *details(const AgentToolResult &result)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("toolCallDetails"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    column->addWidget(chatLabel(QStringLiteral("Tool Call Information:"), TextStyle::SmallLabel, 600, chatOnSurface()));
    column->addSpacing(8);
    column->addWidget(infoRow(QStringLiteral("Tool Name"), result.toolName));
    column->addSpacing(4);
    column->addWidget(infoRow(QStringLiteral("Status"), result.success ? QStringLiteral("Success") : QStringLiteral("Failed"),
                              QColor::fromRgba(result.success ? toolGreen : toolRed)));
    column->addSpacing(4);
    column->addWidget(infoRow(QStringLiteral("Executed At"), result.timestamp.toString(Qt::ISODateWithMs)));
    // The arguments section needs a map with at least one entry; for absent arguments, an empty
    // map or another kind of value the heading is left out too.
    const bool hasArguments = result.arguments && result.arguments->isMap() && result.arguments->size() > 0;
    if (hasArguments) {
        column->addSpacing(8);
        auto *heading = new QWidget;
        auto *row = new QHBoxLayout(heading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(chatLabel(QStringLiteral("Tool Arguments:"), TextStyle::SmallLabel, 600, chatOnSurface()));
        auto *info = new ZavorizIcon(materialIcon("info_outline"), 14, chatOnSurface(0.6));
        info->setToolTip(QStringLiteral("The AI will have access to this data temporarily for this chat session. Chat sessions are active for one day."));
        row->addWidget(info);
        row->addStretch();
        column->addWidget(heading);
        column->addSpacing(4);
        auto *json = new JsonHighlightedWidget(QString::fromUtf8(result.arguments->toJsonText(2)), 200);
        json->setObjectName(QStringLiteral("toolArguments"));
        column->addWidget(json);
    }
    // A null result becomes "no result", so the section is dropped instead of showing the word
    // "null".
    const std::optional<Value> shownResult = result.result.isNull() ? std::nullopt : std::optional<Value>(result.result);
    // Compares the printed texts, not the values. A tool that returns its own arguments, say {"a":
    // 1} for {"a": 1}, therefore shows them once, under the arguments.
    const bool identical = result.arguments && shownResult && formatToolJsonData(result.arguments) == formatToolJsonData(shownResult);
    if (shownResult && !identical) {
        column->addSpacing(8);
        column->addWidget(chatLabel(QStringLiteral("Tool Result:"), TextStyle::SmallLabel, 600, chatOnSurface()));
        column->addSpacing(4);
        column->addWidget(chatMonoTextBox(formatToolJsonData(shownResult), QStringLiteral("toolResultText"), 200));
    }
    return panel;
}

}  // namespace

QString formatToolJsonData(const std::optional<Value> &value)
{
    if (!value || value->isNull())
        return QStringLiteral("null");
    // Strings leave before the JSON step, which would put them in quotes and escape their line
    // breaks.
    if (value->isString())
        return value->toQString();
    return QString::fromUtf8(value->toJsonText(2));
}

ToolResultCards::ToolResultCards(const QList<AgentToolResult> &results, const QSet<QString> &expanded,
                                 std::function<void(const QString &)> toggle, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const AgentToolResult &result : results) {
        if (result.toolName == QLatin1String("message"))
            continue;
        // The index counts the cards made so far, not the position in the results: "message",
        // "search", "search" give "search_0" and "search_1". It keeps two calls of one tool apart,
        // and whoever fills the expanded set has to use the same form. The increment also yields
        // cardCount().
        const QString key = QStringLiteral("%1_%2").arg(result.toolName).arg(m_cards++);
        const bool open = expanded.contains(key);
        auto *body = new QWidget;
        auto *inner = new QVBoxLayout(body);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        auto *header = new QWidget;
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        row->addWidget(new ZavorizIcon(materialIcon(result.success ? "check_circle" : "error"), 16,
                                       QColor::fromRgba(result.success ? toolGreen : toolRed)));
        QLabel *name = chatLabel(result.toolName, TextStyle::SmallBody, 500, chatOnSurface());
        name->setObjectName(QStringLiteral("toolName"));
        row->addWidget(name, 1);
        // The callback and the key are captured by value because the click comes after the
        // constructor has returned and its locals are gone.
        auto *chevron = new ZavorizIconButton(materialIcon(open ? "expand_less" : "expand_more"), [toggle, key] { toggle(key); }, 16);
        chevron->setObjectName(QStringLiteral("toolDetailsToggle"));
        chevron->setBorderless(true);
        chevron->setTooltipText(QStringLiteral("Tool call details"));
        row->addWidget(chevron);
        inner->addWidget(header);
        // The panel is built for open cards alone, so closed ones cost no JSON formatting.
        if (open) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(withOpacity(currentTheme().outline, 0.3))));
            inner->addWidget(divider);
            inner->addWidget(details(result));
        }
        auto *card = new ZavorizPlatformCard(body);
        card->setObjectName(QStringLiteral("toolResultCard"));
        column->addWidget(card);
    }
    // With no card left, for example when each call was named "message", the widget hides so that
    // a surrounding layout gives it no room.
    if (m_cards == 0)
        hide();
}

}  // namespace zavoriz

#include "moc_tool_result_cards.cpp"

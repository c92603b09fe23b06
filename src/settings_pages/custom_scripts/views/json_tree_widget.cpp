/*
 * Draws a Value as rows of labels under a heading, one row for each visible node. The constructor
 * makes the heading once and leaves the rows to rebuild(), which drops the old ones and walks the
 * data again. toggle() flips one flag and calls rebuild(), so the first drawing, a click and a
 * theme change take the same path. The walk also records each row's text, which is what rowTexts()
 * returns. The flags lie outside the rows, behind a shared pointer, so they outlast a redraw.
 */
#include "settings_pages/custom_scripts/views/json_tree_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <functional>

namespace zavoriz {
namespace {

constexpr int indentPerLevel = 16;

// A row that toggles its node when clicked.
class ToggleRow final : public QWidget {
public:
    ToggleRow(std::function<void()> onClick, QWidget *parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Counts as a click when the left button is let go inside the row, so dragging off the row
    // before release cancels it. The callback ends in rebuild(), which clears the layout holding
    // this row; do not touch the row after the call.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

struct Leaf {
    QString text;
    QColor color;
};

// Text and colour of a value that has no children. Strings are put in quotes, so the string "5"
// can be told from the number 5; quotes inside the string are not escaped. A kind that none of the
// tests match falls through to the last return.
Leaf leafOf(const Value &value)
{
    const ThemeColors &theme = currentTheme();
    if (value.isNull())
        return {QStringLiteral("null"), QColor(0x9E, 0x9E, 0x9E)};
    if (value.isBool())
        return {value.toBool() ? QStringLiteral("true") : QStringLiteral("false"), value.toBool() ? theme.green : theme.red};
    if (value.isNumber())
        return {value.toString(), QColor(0x21, 0x96, 0xF3)};
    if (value.isString())
        return {QLatin1Char('"') + value.toQString() + QLatin1Char('"'), QColor(0xFF, 0x98, 0x00)};
    return {value.toString(), QColor(0x9C, 0x27, 0xB0)};
}

QLabel *keyLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(key + QStringLiteral(": "), parent);
    label->setFont(textFont(TextStyle::SmallBody, 12, 500));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, currentTheme().onSurface);
    label->setPalette(p);
    return label;
}

}  // namespace

JsonTreeWidget::JsonTreeWidget(Value data, const QString &title, QWidget *parent)
    : JsonTreeWidget(std::move(data), title, std::make_shared<QHash<QString, bool>>(), parent)
{
}

// The flags must not be null, since rebuild() dereferences them at once. The other constructor
// passes a fresh empty table for that reason.
JsonTreeWidget::JsonTreeWidget(Value data, const QString &title, ExpandedNodes expanded, QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_title(title), m_expanded(std::move(expanded))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *heading = new QLabel(m_title, this);
    heading->setObjectName(QStringLiteral("jsonTreeTitle"));
    heading->setFont(textFont(TextStyle::SmallTitle, 0, 700));
    layout->addWidget(heading);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    layout->addLayout(m_rows);
    rebuild();
}

QStringList JsonTreeWidget::rowTexts() const
{
    return m_rowTexts;
}

// A node missing from the table counts as collapsed, so its first toggle stores true. An id that
// matches no node is stored too and just changes no row.
void JsonTreeWidget::toggle(const QString &nodeId)
{
    (*m_expanded)[nodeId] = !m_expanded->value(nodeId, false);
    rebuild();
}

void JsonTreeWidget::rebuild()
{
    // A click gets here from inside a row's own mouse handler, so that row must not be destroyed
    // before the handler has returned.
    clearLayoutLater(m_rows);
    m_rowTexts.clear();
    const ThemeColors &theme = currentTheme();
    struct Node {
        // Points into m_data, so the data must stay unchanged during the walk.
        const Value *value;
        QString key;
        int depth;
    };
    // Depth first with an explicit stack: only expanded nodes push their children.
    std::vector<Node> stack{{&m_data, QString(), 0}};
    while (!stack.empty()) {
        const Node node = stack.back();
        stack.pop_back();
        const Value &value = *node.value;
        const bool expandable = value.isList() || value.isMap();
        // The root, with no key and depth 0, is "_0". In {"x": {"a": []}, "y": {"a": []}} both
        // inner lists get "a_2" and so open and close together.
        const QString id = node.key + QLatin1Char('_') + QString::number(node.depth);
        QWidget *row = expandable ? new ToggleRow([this, id] { toggle(id); }, this) : new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(node.depth * indentPerLevel, 1, 0, 1);
        line->setSpacing(2);
        const QString prefix = node.key.isEmpty() ? QString() : node.key + QStringLiteral(": ");
        if (expandable) {
            const bool open = m_expanded->value(id, false);
            auto *arrow = new QLabel(QString(materialIcon(open ? "keyboard_arrow_down" : "keyboard_arrow_right")), row);
            arrow->setFont(iconFont(16));
            line->addWidget(arrow);
            if (!node.key.isEmpty())
                line->addWidget(keyLabel(node.key, row));
            const QString summary = value.isList() ? QStringLiteral("Array (%1)").arg(value.size())
                                                   : QStringLiteral("Object (%1)").arg(value.size());
            auto *text = new QLabel(summary, row);
            QFont italic = textFont(TextStyle::SmallBody, 12);
            italic.setItalic(true);
            text->setFont(italic);
            QPalette p = text->palette();
            p.setColor(QPalette::WindowText, withOpacity(theme.onSurface, 0.6));
            text->setPalette(p);
            line->addWidget(text);
            m_rowTexts.append(prefix + summary);
            if (open) {
                // Pushed in reverse so that they come off the stack in order.
                if (value.isList()) {
                    const ValueList &items = value.asList();
                    // The test runs before the decrement, so the unsigned index cannot wrap: three
                    // items give 2, 1, 0 and an empty list gives none. Item 0 is pushed last and
                    // drawn next.
                    for (size_t i = items.size(); i-- > 0;)
                        stack.push_back({&items[i], QString::number(i), node.depth + 1});
                } else {
                    const ValueMap &entries = value.asMap();
                    std::vector<const ValueMap::Entry *> ordered;
                    for (const auto &entry : entries)
                        ordered.push_back(&entry);
                    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
                        stack.push_back({&(*it)->second, (*it)->first, node.depth + 1});
                }
            }
        } else {
            // Takes the place of the arrow, 16 for its font size plus the line spacing of 2, so
            // that leaf keys line up with the keys of expandable rows.
            line->addSpacing(18);
            if (!node.key.isEmpty())
                line->addWidget(keyLabel(node.key, row));
            const Leaf leaf = leafOf(value);
            auto *text = new QLabel(row);
            text->setFont(monoFont(12));
            QPalette p = text->palette();
            p.setColor(QPalette::WindowText, leaf.color);
            text->setPalette(p);
            // Needs the font set above, because the cut at 600 pixels is measured with the label's
            // own metrics. m_rowTexts gets the full text.
            text->setText(text->fontMetrics().elidedText(leaf.text, Qt::ElideRight, 600));
            text->setToolTip(leaf.text.size() > 80 ? leaf.text : QString());
            line->addWidget(text);
            m_rowTexts.append(prefix + leaf.text);
        }
        line->addStretch(1);
        m_rows->addWidget(row);
    }
}

}  // namespace zavoriz

#include "moc_json_tree_widget.cpp"

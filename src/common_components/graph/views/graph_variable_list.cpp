/*
 * Reconciles a column of variable editors with the host's list of variables. The constructor and
 * setInputs() store the inputs and call render(), which reuses, creates or drops one block per key
 * and hands each row the result of rowInputs(). The callbacks set there build changed copies of
 * the list and pass them up, so a row's edit shows in m_inputs only once the host calls
 * setInputs() again. m_blocks and m_rows must keep the same keys, since render() looks in one and
 * then uses the other.
 */
#include "common_components/graph/views/graph_variable_list.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/views/kit_paint.h"
#include "utils/call_handler.h"

#include <QFrame>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The colour is written into the style sheet as text, so a divider keeps its old colour until this
// runs again.
void styleDivider(QFrame *line)
{
    line->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(withOpacity(currentTheme().onSurface, 0.12))));
}

} // namespace

GraphVariableList::GraphVariableList(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    render();
}

std::vector<GraphDataSelector *> GraphVariableList::rows() const
{
    std::vector<GraphDataSelector *> out;
    // Walks the list and not m_rows, because the map is sorted by key: for variables "b", "a" the
    // row of "b" comes first here.
    for (const ZavorizVariable &v : m_inputs.variables) {
        if (GraphDataSelector *row = rowOf(v.key))
            out.push_back(row);
    }
    return out;
}

GraphDataSelector *GraphVariableList::rowOf(const QString &key) const
{
    const auto found = m_rows.find(key);
    return found == m_rows.end() ? nullptr : found->second;
}

void GraphVariableList::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render();
}

GraphDataSelector::Inputs GraphVariableList::rowInputs(const ZavorizVariable &v) const
{
    GraphDataSelector::Inputs in;
    in.graphVariable = v;
    in.configuration = m_inputs.configuration;
    in.initialColor = v.color;
    in.limitLines = v.limits;
    in.isSubRangeVariable = false;
    in.globalTimeRange = m_inputs.globalTimeRange;
    // Data is matched by the variable itself, not by key, so two rows of the same variable get the
    // same data; the first match wins.
    for (const ZavorizVariableWithData &entry : m_inputs.data) {
        if (entry.variable.variable == v.variable) {
            in.variableRows = entry.rawData;
            break;
        }
    }
    const QString key = v.key;
    in.onChanged = [this, key](const ZavorizVariable &changed) {
        // Copied from m_inputs when the edit happens, so it builds on the latest list. A key no
        // longer in it changes nothing, yet the list is still handed up.
        std::vector<ZavorizVariable> next = m_inputs.variables;
        for (ZavorizVariable &entry : next) {
            if (entry.key == changed.key)
                entry = changed;
        }
        callHandler(m_inputs.onVariablesChanged, next);
    };
    in.onRemove = [this](const ZavorizVariable &removed) {
        std::vector<ZavorizVariable> next;
        for (const ZavorizVariable &entry : m_inputs.variables) {
            if (entry.key != removed.key)
                next.push_back(entry);
        }
        callHandler(m_inputs.onVariablesChanged, next);
    };
    in.onCopy = [this](const ZavorizVariable &copied) { callHandler(m_inputs.onCopy, copied); };
    in.onMoveUp = [this, v] { callHandler(m_inputs.onMoveUp, v); };
    in.onMoveDown = [this, v] { callHandler(m_inputs.onMoveDown, v); };
    in.onClearTimeRange = [this, key] { callHandler(m_inputs.onClearVariableTimeRange, key); };
    return in;
}

void GraphVariableList::refreshKitStyle()
{
    // The search is recursive and relies on the object name that render() gives each divider
    // inside its block.
    for (QFrame *line : findChildren<QFrame *>(QStringLiteral("variableDivider")))
        styleDivider(line);
}

void GraphVariableList::render()
{
    // Drop the rows of keys that left the list; keep the others with their state.
    QStringList keys;
    for (const ZavorizVariable &v : m_inputs.variables)
        keys << v.key;
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (!keys.contains(it->first)) {
            // The row is a child of the block and dies with it, so its pointer has to leave m_rows
            // too.
            m_rows.erase(it->first);
            // Deletion waits for the event loop; hidden, the block does not linger on screen until
            // then.
            it->second->hide();
            it->second->deleteLater(); // its remove button may be the sender
            it = m_blocks.erase(it);
        } else {
            ++it;
        }
    }
    // Deletes only the layout items, the old stretch included, not the widgets. Refilling then
    // gives the new order: from A, B, C to C, A, D, block B is dropped, C and A are reused and D
    // is created.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    for (const ZavorizVariable &v : m_inputs.variables) {
        if (m_rows.count(v.key)) {
            m_rows[v.key]->setInputs(rowInputs(v));
        } else {
            auto *block = new QWidget(this);
            auto *column = new QVBoxLayout(block);
            column->setContentsMargins(8, 8, 8, 8);
            column->setSpacing(0);
            auto *row = new GraphDataSelector(rowInputs(v), block);
            column->addWidget(row);
            column->addSpacing(10);
            auto *line = new QFrame(block);
            line->setObjectName(QStringLiteral("variableDivider"));
            line->setFrameShape(QFrame::HLine);
            styleDivider(line);
            column->addWidget(line);
            m_blocks[v.key] = block;
            m_rows[v.key] = row;
        }
        m_layout->addWidget(m_blocks[v.key]);
        m_blocks[v.key]->show();
    }
    // Rows keep the height they need at the list's width; spare height stays below them.
    m_layout->addStretch(1);
}

} // namespace zavoriz

#include "moc_graph_variable_list.cpp"

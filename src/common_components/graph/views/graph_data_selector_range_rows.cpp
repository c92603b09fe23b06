// The range rows of GraphDataSelector: in range mode the header with "add range metric" and
// one nested selector for each range variable, joined to the row above by a thin line.

#include "common_components/graph/views/graph_data_selector.h"

#include "common_components/material_icons.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/views/zavoriz_button.h"
#include "utils/call_handler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// The thin line joining nested range rows to their parent.
class RangeConnector final : public QWidget {
public:
    // The width of 56 indents the nested editor. The horizontal stroke ends at x = 50, so 6 px
    // stay free before the editor begins.
    explicit RangeConnector(QWidget *parent) : QWidget(parent) { setFixedWidth(56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor c = withOpacity(currentTheme().outline, 0.5);
        p.setPen(QPen(c, 1));
        // Runs over the full height of the widget, so it grows with the nested editor beside it,
        // while the branch to the right stays at y = 24, near the row's top.
        p.drawLine(QPointF(36, 0), QPointF(36, height()));
        p.drawLine(QPointF(36, 24), QPointF(50, 24));
    }
};

} // namespace

// Has to run once before renderRangeSection(), which fills m_rangeLayout and switches the
// visibility of the header and the add button. Rows are not made here.
void GraphDataSelector::buildRangeSection(QVBoxLayout *column)
{
    auto *range = new QWidget(this);
    m_rangeLayout = new QVBoxLayout(range);
    m_rangeLayout->setContentsMargins(0, 0, 0, 0);
    m_rangeLayout->setSpacing(6);
    m_rangeHeader = new QWidget(range);
    auto *header = new QHBoxLayout(m_rangeHeader);
    header->setContentsMargins(24, 0, 0, 0);
    header->addWidget(new QLabel(QStringLiteral("Range metrics"), m_rangeHeader));
    m_addRange = new ZavorizOutlinedIconButton(
        materialIcon(u"add"), QString(), [this] { addRangeVariable(); }, m_rangeHeader);
    m_addRange->setRequestedIconSize(16);
    m_addRange->setTooltipText(QStringLiteral("Add range metric"));
    header->addWidget(m_addRange);
    header->addStretch(1);
    m_rangeLayout->addWidget(m_rangeHeader);
    column->addWidget(range);
}

// Leaves m_inputs untouched: a copy of the list with one more entry goes up through
// handUpChanges(). The limit of two is checked here too, not only by hiding the button.
void GraphDataSelector::addRangeVariable()
{
    const ZavorizVariable &parent = m_inputs.graphVariable;
    if (parent.rangeVariables.size() >= 2)
        return;
    std::vector<ZavorizVariable> next = parent.rangeVariables;
    // The size is read before the push, so it equals the new entry's index: with one range
    // variable present, 1 is passed and the list grows to two.
    next.push_back(newRangeVariable(parent, qint64(next.size())));
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(next);
    handUpChanges(changes);
}

// Matches the rows to the variables by position: surplus rows go from the end, kept rows get new
// inputs, and missing ones are created.
void GraphDataSelector::renderRangeSection()
{
    const ZavorizVariable &parent = m_inputs.graphVariable;
    const bool rangeMode =
        m_inputs.configuration.baseGraphType == BaseGraphType::Range || parent.type == GraphType::Range;
    // A nested selector receives the same configuration, so in a range graph rangeMode holds for
    // it as well; isSubRangeVariable keeps its header hidden.
    m_rangeHeader->setVisible(rangeMode && !m_inputs.isSubRangeVariable);
    m_addRange->setVisible(parent.rangeVariables.size() < 2);
    // Outside range mode the count is 0, which removes the rows but leaves the range variables
    // themselves in the inputs.
    const size_t count = rangeMode ? parent.rangeVariables.size() : 0;
    // If the first of two variables was removed, it is the second row that goes here; the first
    // row is then refilled with the remaining variable.
    while (m_rangeRows.size() > count) {
        QWidget *holder = m_rangeRows.back()->parentWidget();
        m_rangeRows.pop_back();
        holder->hide();
        holder->deleteLater(); // its remove button may be the sender
    }
    for (size_t i = 0; i < count; ++i) {
        const int index = int(i);
        Inputs nested;
        nested.graphVariable = parent.rangeVariables[i];
        nested.configuration = m_inputs.configuration;
        nested.initialColor = parent.rangeVariables[i].color;
        nested.limitLines = m_inputs.limitLines;
        nested.isSubRangeVariable = true;
        // Capturing the index is enough, because every render gives row i new callbacks for
        // position i.
        nested.onChanged = [this, index](const ZavorizVariable &v) { updateRangeVariable(index, v); };
        nested.onRemove = [this, index](const ZavorizVariable &) { removeRangeVariable(index); };
        // Copying from a nested row copies the whole parent variable, not the single range
        // variable.
        nested.onCopy = [this](const ZavorizVariable &) {
            callHandler(m_inputs.onCopy, m_inputs.graphVariable);
        };
        nested.onMoveUp = [this, index] { moveRangeVariable(index, true); };
        nested.onMoveDown = [this, index] { moveRangeVariable(index, false); };
        nested.onClearTimeRange = [this] { callHandler(m_inputs.onClearTimeRange); };
        if (i < m_rangeRows.size()) {
            m_rangeRows[i]->setInputs(std::move(nested));
            continue;
        }
        auto *holder = new QWidget(m_rangeHeader->parentWidget());
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(new RangeConnector(holder));
        auto *rowEditor = new GraphDataSelector(std::move(nested), holder);
        line->addWidget(rowEditor, 1);
        m_rangeLayout->addWidget(holder);
        m_rangeRows.push_back(rowEditor);
    }
}

// The index dates from the last render, so it is checked against the current list and a call that
// no longer fits is dropped.
void GraphDataSelector::updateRangeVariable(int index, const ZavorizVariable &variable)
{
    std::vector<ZavorizVariable> next = m_inputs.graphVariable.rangeVariables;
    if (index < 0 || index >= int(next.size()))
        return;
    next[size_t(index)] = variable;
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(next);
    handUpChanges(changes);
}

void GraphDataSelector::removeRangeVariable(int index)
{
    std::vector<ZavorizVariable> next = m_inputs.graphVariable.rangeVariables;
    if (index < 0 || index >= int(next.size()))
        return;
    next.erase(next.begin() + index);
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(next);
    handUpChanges(changes);
}

void GraphDataSelector::moveRangeVariable(int index, bool up)
{
    // An empty result means there is no move to make, and nothing is handed up.
    auto moved = movedRangeVariable(m_inputs.graphVariable.rangeVariables, index, up);
    if (!moved)
        return;
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(*moved);
    handUpChanges(changes);
}
} // namespace zavoriz

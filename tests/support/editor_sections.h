#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QRect>
#include <QWidget>

namespace zavoriz::testing {

// The settings sections of a widget editor (header, filters and the editor's own) all stand at
// one inset and one width; an editor is expected to hold at least `atLeast` of them.
inline void expectSectionsShareOneInset(const QWidget *editor, int atLeast)
{
    const QList<QWidget *> panels = editor->findChildren<QWidget *>(QStringLiteral("sectionPanel"));
    ASSERT_GE(panels.size(), atLeast);
    const QRect first(panels.front()->mapTo(editor, QPoint(0, 0)), panels.front()->size());
    for (const QWidget *panel : panels) {
        const QRect r(panel->mapTo(editor, QPoint(0, 0)), panel->size());
        EXPECT_EQ(r.left(), first.left());
        EXPECT_EQ(r.width(), first.width());
    }
}

} // namespace zavoriz::testing

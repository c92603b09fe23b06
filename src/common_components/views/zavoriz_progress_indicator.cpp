/*
 * Builds a box whose layout centres a busy bar; the box belongs to the given parent, or to the
 * caller when that is null.
 */
#include "common_components/views/zavoriz_progress_indicator.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace zavoriz {

QWidget *centredProgressIndicator(QWidget *parent, int width)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    auto *bar = new QProgressBar(box);
    // A range of 0 to 0 puts the bar into Qt's busy mode.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(width);
    column->addWidget(bar, 0, Qt::AlignCenter);
    return box;
}

}  // namespace zavoriz

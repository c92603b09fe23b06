#include "common_components/widget_editor/views/widget_editor_form.h"

#include "app/theme/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

WidgetEditorForm::WidgetEditorForm(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    m_column->setMaximumWidth(600);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    m_layout->addStretch(1);
    setWidget(m_column);
    refreshKitStyle();
}

void WidgetEditorForm::refreshKitStyle()
{
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, currentTheme().surface);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    m_column->setAutoFillBackground(false);
}

void WidgetEditorForm::addBlock(QWidget *block)
{
    m_layout->insertWidget(m_layout->count() - 1, block);
}

QWidget *editorRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget;
    row->setMinimumHeight(44);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!label.isEmpty())
        layout->addWidget(new QLabel(label), 1);
    if (label.isEmpty())
        layout->addWidget(control, 1, Qt::AlignLeft | Qt::AlignVCenter);
    else
        layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

}  // namespace zavoriz

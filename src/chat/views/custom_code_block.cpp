#include "chat/views/custom_code_block.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "chat/views/chat_view_support.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

CustomCodeBlock::CustomCodeBlock(const QString &code, QWidget *parent) : QWidget(parent), m_code(code)
{
    const ThemeColors &t = currentTheme();
    m_label = new QLabel(code);
    m_label->setObjectName(QStringLiteral("codeText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(monoFont(13));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setWordWrap(true);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, t.onSurface);
    m_label->setPalette(palette);
    auto *box = new ChatBox(m_label, t.surface, withOpacity(t.outline, 0.2), 8, 16);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    m_copy = new ZavorizIconButton(materialIcon("content_copy"), [this] { QGuiApplication::clipboard()->setText(m_code); }, 16, this);
    m_copy->setTooltipText(QStringLiteral("Copy code"));
    m_copy->raise();
}

void CustomCodeBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize size = m_copy->sizeHint();
    m_copy->setGeometry(width() - 8 - size.width(), 8, size.width(), size.height());
}

}  // namespace zavoriz

#include "moc_custom_code_block.cpp"

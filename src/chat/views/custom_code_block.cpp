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

#include <algorithm>

namespace zavoriz {

namespace {

constexpr int kPadding = 16;  // the box's inner margin around the code
constexpr int kCopyInset = 8; // the copy button's distance from the box's top and right edges

} // namespace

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
    auto *box = new ChatBox(m_label, t.surface, withOpacity(t.outline, 0.2), 8, kPadding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    m_copy = new ZavorizIconButton(
        materialIcon("content_copy"), [this] { QGuiApplication::clipboard()->setText(m_code); }, 16, this);
    m_copy->setTooltipText(QStringLiteral("Copy code"));
    m_copy->raise();
    // The button lies over the box's top-right corner, kCopyInset from its edges: the code keeps
    // 4 pixels clear of it, so no line runs under the button (the box's own padding is 16).
    m_label->setContentsMargins(0, 0, std::max(0, kCopyInset + m_copy->sizeHint().width() + 4 - kPadding), 0);
}

void CustomCodeBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize size = m_copy->sizeHint();
    m_copy->setGeometry(width() - kCopyInset - size.width(), kCopyInset, size.width(), size.height());
}

} // namespace zavoriz

#include "moc_custom_code_block.cpp"

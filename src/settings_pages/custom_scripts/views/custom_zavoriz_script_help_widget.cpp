/*
 * Renders the script help markdown as a scrollable column of text labels and code blocks. The
 * constructor sets up the scroll area and the page's layout, then calls build(), which fills that
 * layout with one widget per markdown block, in order. The block lookups keep no list: they search
 * the child widgets, the text ones by the object name build() gives them.
 */
#include "settings_pages/custom_scripts/views/custom_zavoriz_script_help_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "chat/chat_markdown.h"
#include "chat/views/custom_code_block.h"
#include "common_components/views/flow_layout.h"
#include "settings_pages/custom_scripts/custom_zavoriz_script_help.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

CustomZavorizScriptHelpWidget::CustomZavorizScriptHelpWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomZavorizScriptHelpWidget"));
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page follows the viewport's width, so the word-wrapped labels wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("helpPage"));
    m_content = new QVBoxLayout(page);
    m_content->setContentsMargins(16, 16, 16, 16);
    m_content->setSpacing(8);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    build();
}

QList<QLabel *> CustomZavorizScriptHelpWidget::textBlocks() const
{
    return findChildren<QLabel *>(QStringLiteral("helpText"));
}

QList<CustomCodeBlock *> CustomZavorizScriptHelpWidget::codeBlocks() const
{
    return findChildren<CustomCodeBlock *>();
}

void CustomZavorizScriptHelpWidget::build()
{
    clearLayoutLater(m_content);
    const ThemeColors &t = currentTheme();
    // Selecting by object name keeps this background off the labels and code blocks inside; both
    // names must match those set in the constructor.
    setStyleSheet(QStringLiteral("#CustomZavorizScriptHelpWidget, #helpPage { background: %1; }").arg(t.kitBackground.name()));
    // The accent colour of chat answers is not the help's: its bold text keeps the text colour.
    ChatMarkdownStyle style{
        t.onSurface,      t.onSurface, t.outline, t.surface, textFont(TextStyle::SmallBody).family(),
        monospaceFamily()};
    // Level 1 in the medium title size, level 2 in the small title size, level 3 as body text.
    style.headingSizes = std::array<int, 6>{16, 13, 12, 12, 12, 12};
    // List items read as the paragraphs around them, tight lists or loose.
    style.listItemSize = 12;
    for (const ChatMarkdownBlock &block : renderChatMarkdown(customZavorizScriptHelpMarkdown(), style)) {
        if (block.kind == ChatMarkdownBlock::Kind::Code) {
            // Created without a parent: addWidget() hands it to the page, which then owns it and
            // makes it reachable for findChildren().
            m_content->addWidget(new CustomCodeBlock(block.text));
            continue;
        }
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("helpText"));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setFont(textFont(TextStyle::SmallBody));
        label->setText(block.text);
        m_content->addWidget(label);
    }
    // Takes up spare height, so short content stays at the top.
    m_content->addStretch(1);
}

}  // namespace zavoriz

#include "moc_custom_zavoriz_script_help_widget.cpp"

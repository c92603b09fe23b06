/*
 * Turns chat markdown into a column of widgets, a rich-text label for text and a CustomCodeBlock
 * for code, kept in m_blocks in the same order as in the layout. New text is rendered in full,
 * then either written into the existing widgets or, if the sequence of kinds differs, used to
 * rebuild them. A theme switch renders the stored text again. Clicked links go through one check
 * and then to an opener shared by all views.
 */
#include "chat/views/chat_markdown_view.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "chat/chat_markdown.h"
#include "chat/views/custom_code_block.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace zavoriz {

namespace {

std::function<void(const QUrl &)> &linkOpener()
{
    // Made on first use and shared by the whole process, so replacing it changes every existing
    // view too.
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

ChatMarkdownStyle themeMarkdownStyle()
{
    const ThemeColors &t = currentTheme();
    return ChatMarkdownStyle{t.onSurface, t.primary, t.outline, t.surface, monospaceFamily(), monospaceFamily()};
}

}  // namespace

ChatMarkdownView::ChatMarkdownView(const QString &markdown, QWidget *parent) : QWidget(parent), m_markdown(markdown)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    build(renderChatMarkdown(markdown, themeMarkdownStyle()));
}

void ChatMarkdownView::build(const QList<ChatMarkdownBlock> &blocks)
{
    m_builtDark = isDarkTheme();
    // Deleting a block also takes it out of the layout, so the new blocks start from an empty
    // column.
    qDeleteAll(m_blocks);
    m_blocks.clear();
    for (const ChatMarkdownBlock &block : blocks) {
        if (block.kind == ChatMarkdownBlock::Kind::Code) {
            m_blocks << new CustomCodeBlock(block.text);
        } else {
            auto *label = new QLabel;
            label->setObjectName(QStringLiteral("markdownText"));
            label->setTextFormat(Qt::RichText);
            label->setWordWrap(true);
            // With this on, QLabel would open links itself and not emit linkActivated, bypassing
            // the scheme check in activateLink.
            label->setOpenExternalLinks(false);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
            label->setFont(textFont(TextStyle::SmallBody));
            label->setText(block.text);
            connect(label, &QLabel::linkActivated, label, &ChatMarkdownView::activateLink);
            m_blocks << label;
        }
        layout()->addWidget(m_blocks.back());
    }
}

void ChatMarkdownView::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    const QList<ChatMarkdownBlock> blocks = renderChatMarkdown(markdown, themeMarkdownStyle());
    // Equal sizes come first, so m_blocks[i] stays in range. Text, code becoming text, code, text
    // is 2 against 3 blocks and rebuilds.
    bool sameShape = blocks.size() == m_blocks.size();
    for (qsizetype i = 0; sameShape && i < blocks.size(); ++i)
        sameShape = (blocks[i].kind == ChatMarkdownBlock::Kind::Code) == bool(qobject_cast<CustomCodeBlock *>(m_blocks[i]));
    if (!sameShape) {
        build(blocks);
        return;
    }
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(m_blocks[i])) {
            // Labels whose text is unchanged are left alone, which keeps the user's selection in
            // them.
            if (label->text() != blocks[i].text)
                label->setText(blocks[i].text);
        } else if (static_cast<CustomCodeBlock *>(m_blocks[i])->code() != blocks[i].text) {
            // A code block whose text changed is replaced in its place.
            auto *code = new CustomCodeBlock(blocks[i].text);
            // Inserting at i pushes the old block to i + 1, and deleting it closes the gap, so
            // layout and list indexes still agree.
            static_cast<QVBoxLayout *>(layout())->insertWidget(int(i), code);
            delete m_blocks[i];
            m_blocks[i] = code;
        }
    }
}

void ChatMarkdownView::refreshKitStyle()
{
    // The text and the code blocks carry the colours of the theme they were made in.
    if (m_builtDark != isDarkTheme())
        build(renderChatMarkdown(m_markdown, themeMarkdownStyle()));
}

QList<QLabel *> ChatMarkdownView::textBlocks() const
{
    return findChildren<QLabel *>(QStringLiteral("markdownText"));
}

void ChatMarkdownView::setLinkOpener(std::function<void(const QUrl &)> opener)
{
    // The opener must be callable: activateLink invokes it without testing for an empty function.
    linkOpener() = std::move(opener);
}

void ChatMarkdownView::activateLink(const QString &href)
{
    const QUrl url(href);
    if (!isSafeChatLink(url)) {
        getLogger(QStringLiteral("ChatMarkdownView")).warning(QStringLiteral("Refusing to open a chat link: ") + href.left(200));
        return;
    }
    linkOpener()(url);
}

}  // namespace zavoriz

#include "moc_chat_markdown_view.cpp"

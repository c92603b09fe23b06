#include "chat/views/chat_markdown_view.h"

#include "app/theme/theme_colors.h"
#include "app/theme/theme_fonts.h"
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
    for (const ChatMarkdownBlock &block : renderChatMarkdown(markdown, themeMarkdownStyle())) {
        if (block.kind == ChatMarkdownBlock::Kind::Code) {
            layout->addWidget(new CustomCodeBlock(block.text));
            continue;
        }
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("markdownText"));
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        label->setFont(textFont(TextStyle::SmallBody));
        label->setText(block.text);
        connect(label, &QLabel::linkActivated, label, &ChatMarkdownView::activateLink);
        layout->addWidget(label);
    }
}

QList<QLabel *> ChatMarkdownView::textBlocks() const
{
    return findChildren<QLabel *>(QStringLiteral("markdownText"));
}

void ChatMarkdownView::setLinkOpener(std::function<void(const QUrl &)> opener)
{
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

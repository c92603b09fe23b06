/*
 * Checks how the assistant's Markdown is turned into blocks for display. The renderer returns a
 * list in which rich text, held as HTML, alternates with fenced code, held as plain text, so a
 * text without fences gives a single block. Most tests search the HTML for what must or must not
 * be in it. The last one loads it into a QTextDocument and checks the formats that result.
 */
#include "chat/chat_markdown.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

namespace zavoriz {
namespace {

ChatMarkdownStyle style()
{
    return ChatMarkdownStyle{Qt::black, Qt::blue, Qt::gray, Qt::white, QStringLiteral("Sans"), QStringLiteral("Mono")};
}

// Joins the rich text only and leaves code blocks out, because their text is not HTML.
QString allHtml(const QList<ChatMarkdownBlock> &blocks)
{
    QString html;
    for (const ChatMarkdownBlock &b : blocks)
        if (b.kind == ChatMarkdownBlock::Kind::RichText)
            html += b.text;
    return html;
}

TEST(ChatMarkdown, RawHtmlFromTheModelStaysText)
{
    const QString html = allHtml(renderChatMarkdown(QStringLiteral("Hi <script>alert(1)</script> <b onclick=\"x\">b</b>\n\n<div>block</div>"), style()));
    EXPECT_FALSE(html.contains("<script")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b ")) << html.toStdString();
    EXPECT_FALSE(html.contains("<div>block")) << html.toStdString();
    // The tag is escaped and stays readable instead of being removed.
    EXPECT_TRUE(html.contains("&lt;script&gt;")) << html.toStdString();
}

TEST(ChatMarkdown, ImagesAreNeverLoadedAndUnsafeLinksHaveNoAddress)
{
    const QString html = allHtml(renderChatMarkdown(
        QStringLiteral("![tracker](http://evil.example/p.png) [run](javascript:alert(1)) [file](file:///etc/passwd) [ok](https://example.org/a?b=\"c\")"),
        style()));
    EXPECT_FALSE(html.contains("<img")) << html.toStdString();
    // The alternative text takes the place of the image.
    EXPECT_TRUE(html.contains("tracker"));
    EXPECT_FALSE(html.contains("javascript")) << html.toStdString();
    EXPECT_FALSE(html.contains("file:")) << html.toStdString();
    // Quotes in the address are percent-encoded; a raw one would end the href attribute early.
    EXPECT_TRUE(html.contains("href=\"https://example.org/a?b=%22c%22\"")) << html.toStdString();
    EXPECT_TRUE(isSafeChatLink(QUrl(QStringLiteral("mailto:a@b.c"))));
    // The scheme alone is not enough: this address has no host.
    EXPECT_FALSE(isSafeChatLink(QUrl(QStringLiteral("http:relative"))));
}

TEST(ChatMarkdown, FencedCodeBecomesACodeBlockWithoutItsTag)
{
    const auto blocks = renderChatMarkdown(QStringLiteral("Before\n\n```sql\nSELECT 1;\nSELECT 2;\n```\n\nAfter with `inline` code\nand a soft break"), style());
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[1].kind, ChatMarkdownBlock::Kind::Code);
    // Neither the sql tag nor the line break before the closing fence belongs to the code.
    EXPECT_EQ(blocks[1].text, "SELECT 1;\nSELECT 2;");
    EXPECT_TRUE(blocks[2].text.contains("inline"));
    // A single line break inside a paragraph becomes a space.
    EXPECT_TRUE(blocks[2].text.contains("code and a soft break")) << blocks[2].text.toStdString();
}

TEST(ChatMarkdown, CodeInsideAListKeepsTheListAroundIt)
{
    const auto blocks = renderChatMarkdown(QStringLiteral("- one\n\n  ```\n  x = 1\n  ```\n- two"), style());
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[1].text, "x = 1");
    // The list is closed before the code block, so the first block is complete HTML on its own;
    // the second item follows in the third block.
    EXPECT_TRUE(blocks[0].text.contains("</ul>"));
    EXPECT_TRUE(blocks[2].text.contains("two"));
}

// Paragraphs, list items and block quotes all read at the answer's line height of 1.6; a link
// keeps its regular weight inside the paragraph's light text.
TEST(ChatMarkdown, ListsAndQuotesKeepTheParagraphsLineHeight)
{
    const auto blocks = renderChatMarkdown(
        QStringLiteral("Text with [a link](https://example.org).\n\n- one\n- two\n\n> quoted"), style());
    ASSERT_EQ(blocks.size(), 1);
    QTextDocument document;
    document.setHtml(blocks[0].text);
    QStringList seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Blocks without text are skipped, as they would upset the list of seen texts.
        if (block.text().trimmed().isEmpty())
            continue;
        seen << block.text();
        EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight))
            << block.text().toStdString();
        // Proportional height is given in percent, so 1.6 reads as 160.
        EXPECT_EQ(block.blockFormat().lineHeight(), 160.0) << block.text().toStdString();
    }
    // Shows that the loop met all four kinds of text; with no blocks at all its checks would pass
    // unnoticed.
    EXPECT_EQ(seen, (QStringList{"Text with a link.", "one", "two", "quoted"}));
    bool sawLink = false;
    // Walks the fragments of the first block, the paragraph with the link. The flag makes the test
    // fail if no fragment is an anchor.
    for (auto it = document.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) {
            sawLink = true;
            EXPECT_EQ(it.fragment().charFormat().fontWeight(), 400);
        }
    EXPECT_TRUE(sawLink);
}

}  // namespace
}  // namespace zavoriz

/*
 * Turns Markdown into a list of blocks, alternating as needed between styled HTML and plain code.
 * md4c parses the text and calls the builder for every block, span and piece of text. The builder
 * appends HTML to one buffer and keeps a stack of open tags, so that a code block can cut the
 * buffer at any depth. finish must come after the parse, since it emits what the buffer still
 * holds.
 */
#include "chat/chat_markdown.h"

#include <QRegularExpression>

#include <md4c.h>

#include <algorithm>
#include <vector>

namespace zavoriz {

namespace {

QString cssColor(const QColor &color, double opacity = 1.0)
{
    // The opacity scales the colour's own alpha: an alpha of 0.5 with opacity 0.7 is written as
    // 0.35.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF() * opacity, 0, 'f', 2);
}

// Builds the blocks while md4c walks the document. Code blocks split the rich text: the open
// tags are closed before one and opened again after it.
class MarkdownBuilder {
public:
    // The style is kept by reference and must outlive the builder.
    explicit MarkdownBuilder(const ChatMarkdownStyle &style) : m_style(style) {}

    QList<ChatMarkdownBlock> finish()
    {
        flushRichText();
        return m_blocks;
    }

    // Every type that leaveBlock closes must push exactly one tag here, or the closing call would
    // pop the tag of an enclosing block. The document, rules and code blocks push none, and
    // leaveBlock handles them apart.
    void enterBlock(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE:
            open(QStringLiteral("<blockquote style=\"font-size:14px; font-style:italic; font-weight:300; "
                                "line-height:160%; color:%1;\">")
                     .arg(cssColor(m_style.onSurface, 0.7)),
                 QStringLiteral("</blockquote>"));
            break;
        case MD_BLOCK_UL: open(QStringLiteral("<ul>"), QStringLiteral("</ul>")); break;
        case MD_BLOCK_OL: {
            const auto *ol = static_cast<MD_BLOCK_OL_DETAIL *>(detail);
            open(QStringLiteral("<ol start=\"%1\">").arg(ol->start), QStringLiteral("</ol>"));
            break;
        }
        case MD_BLOCK_LI: {
            const auto *li = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
            open(QStringLiteral("<li style=\"font-size:%1px; font-weight:300; line-height:160%;\">")
                     .arg(m_style.listItemSize.value_or(14)),
                 QStringLiteral("</li>"));
            // The checkbox is complete in itself, so it bypasses the tag stack. A space as mark
            // means open; other marks show as ticked.
            if (li->is_task)
                m_html += QStringLiteral("<span style=\"color:%1;\">%2</span> ")
                              .arg(cssColor(m_style.primary), li->task_mark == ' ' ? QStringLiteral("☐") : QStringLiteral("☑"));
            break;
        }
        case MD_BLOCK_HR: m_html += QStringLiteral("<hr/>"); break;
        case MD_BLOCK_H: {
            static constexpr int sizes[] = {20, 16, 13, 16, 14, 12};
            // Keeps level - 1 within the six sizes. Level 2 reads index 1, which is 16px in the
            // built-in table.
            const unsigned level = std::clamp(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level, 1u, 6u);
            if (m_style.headingSizes) {
                open(QStringLiteral("<p style=\"font-size:%1px; font-weight:%2; line-height:140%; margin-top:12px;\">")
                         .arg((*m_style.headingSizes)[level - 1])
                         .arg(level <= 2 ? 400 : 500),
                     QStringLiteral("</p>"));
                break;
            }
            open(QStringLiteral("<h%1 style=\"font-size:%2px; font-weight:300; line-height:140%;\">").arg(level).arg(sizes[level - 1]),
                 QStringLiteral("</h%1>").arg(level));
            break;
        }
        // Text so far becomes a block of its own, while the tag stack stays as it is for reopen. A
        // code block within a list item gives a closed list, the code, then a fresh list and item
        // for what follows.
        case MD_BLOCK_CODE:
            flushRichText();
            m_inCode = true;
            m_code.clear();
            break;
        case MD_BLOCK_HTML: open(QStringLiteral("<p>"), QStringLiteral("</p>")); break;
        case MD_BLOCK_P:
            open(QStringLiteral("<p style=\"font-size:12px; font-weight:300; line-height:160%;\">"), QStringLiteral("</p>"));
            break;
        case MD_BLOCK_TABLE:
            open(QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"6\" style=\"border-color:%1; border-style:solid;\">")
                     .arg(cssColor(m_style.outline, 0.15)),
                 QStringLiteral("</table>"));
            break;
        case MD_BLOCK_THEAD: open(QStringLiteral("<thead>"), QStringLiteral("</thead>")); break;
        case MD_BLOCK_TBODY: open(QStringLiteral("<tbody>"), QStringLiteral("</tbody>")); break;
        case MD_BLOCK_TR: open(QStringLiteral("<tr>"), QStringLiteral("</tr>")); break;
        case MD_BLOCK_TH:
            open(QStringLiteral("<th style=\"font-size:14px; font-weight:400;\">"), QStringLiteral("</th>"));
            break;
        case MD_BLOCK_TD:
            open(QStringLiteral("<td style=\"font-size:14px; font-weight:300;\">"), QStringLiteral("</td>"));
            break;
        }
    }

    void leaveBlock(MD_BLOCKTYPE type)
    {
        if (type == MD_BLOCK_DOC || type == MD_BLOCK_HR)
            return;
        // Only the line break that ends the last line is cut: "x\n" becomes "x", but "x\n\n" keeps
        // one. The code is stored without HTML escaping, so it must be escaped before being placed
        // in markup.
        if (type == MD_BLOCK_CODE) {
            m_inCode = false;
            if (m_code.endsWith(QLatin1Char('\n')))
                m_code.chop(1);
            m_blocks.append(ChatMarkdownBlock{ChatMarkdownBlock::Kind::Code, m_code});
            reopen();
            return;
        }
        close();
    }

    // leaveSpan closes one tag without looking at the type, so each case has to open one; that is
    // why unhandled spans get a bare tag.
    void enterSpan(MD_SPANTYPE type, void *detail)
    {
        switch (type) {
        case MD_SPAN_EM: open(QStringLiteral("<i>"), QStringLiteral("</i>")); break;
        case MD_SPAN_STRONG:
            open(QStringLiteral("<span style=\"font-weight:600; color:%1;\">").arg(cssColor(m_style.primary)), QStringLiteral("</span>"));
            break;
        case MD_SPAN_DEL:
            open(QStringLiteral("<span style=\"text-decoration:line-through; color:%1;\">").arg(cssColor(m_style.onSurface, 0.6)),
                 QStringLiteral("</span>"));
            break;
        case MD_SPAN_A: {
            const auto *a = static_cast<MD_SPAN_A_DETAIL *>(detail);
            const QUrl url(QString::fromUtf8(a->href.text, int(a->href.size)));
            const QString style = QStringLiteral("font-weight:400; color:%1; text-decoration:underline;")
                                      .arg(cssColor(m_style.primary));
            // A link that isn't accepted keeps its look but gets no href. Both values go through a
            // single arg call because an encoded address can contain sequences such as %20, which
            // a second arg call would take for a placeholder.
            if (isSafeChatLink(url))
                open(QStringLiteral("<a href=\"%1\" style=\"%2\">").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), style),
                     QStringLiteral("</a>"));
            else
                open(QStringLiteral("<span style=\"%1\">").arg(style), QStringLiteral("</span>"));
            break;
        }
        case MD_SPAN_IMG:
            // Never loaded: the alternative text stands in its place.
            open(QStringLiteral("<span style=\"font-size:12px; color:%1;\">").arg(cssColor(m_style.onSurface)), QStringLiteral("</span>"));
            break;
        case MD_SPAN_CODE:
            open(QStringLiteral("<span style=\"font-family:'%1'; font-size:13px; background-color:%2;\">")
                     .arg(m_style.monoFamily, cssColor(m_style.surface, 0.8)),
                 QStringLiteral("</span>"));
            break;
        default: open(QStringLiteral("<span>"), QStringLiteral("</span>")); break;
        }
    }

    void leaveSpan() { close(); }

    void text(MD_TEXTTYPE type, const QString &text)
    {
        // Code takes the text as it comes, without the escaping and line-break handling below.
        if (m_inCode) {
            m_code += text;
            return;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR: m_html += QChar(0xFFFD); break;
        case MD_TEXT_BR: m_html += QStringLiteral("<br/>"); break;
        case MD_TEXT_SOFTBR: m_html += QLatin1Char(' '); break;
        // Well-formed entities pass unchanged so that the rich text display decodes them; escaping
        // "&amp;" would show its source and not an ampersand. Text of another shape is escaped
        // like the rest.
        case MD_TEXT_ENTITY: {
            static const QRegularExpression entity(QStringLiteral("^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{0,31});$"));
            m_html += entity.match(text).hasMatch() ? text : text.toHtmlEscaped();
            break;
        }
        default: m_html += text.toHtmlEscaped(); break;
        }
    }

private:
    // The opening tag is stored with its attributes so that reopen can write it again after a code
    // block.
    struct Tag {
        QString open;
        QString close;
    };

    void open(const QString &openTag, const QString &closeTag)
    {
        m_html += openTag;
        m_open.push_back(Tag{openTag, closeTag});
    }

    void close()
    {
        // Calling back() on an empty vector is undefined, so a surplus close is ignored.
        if (m_open.empty())
            return;
        m_html += m_open.back().close;
        m_open.pop_back();
    }

    void flushRichText()
    {
        if (m_html.isEmpty())
            return;
        // Works on a copy and closes the tags innermost first, without popping them: they are
        // still open in the document.
        QString html = m_html;
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
            html += it->close;
        // Reopened tags with nothing after them, such as an empty list item following a final code
        // block, would otherwise become a blank block.
        if (!html.trimmed().isEmpty() && hasText(html))
            m_blocks.append(ChatMarkdownBlock{ChatMarkdownBlock::Kind::RichText, wrap(html)});
        m_html.clear();
    }

    void reopen()
    {
        for (const Tag &tag : m_open)
            m_html += tag.open;
    }

    // Document text has its angle brackets escaped before it reaches the buffer, so the pattern
    // strips tags and not content. A rule has no text but is visible, so it counts.
    static bool hasText(const QString &html)
    {
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        return !QString(html).remove(tags).trimmed().isEmpty() || html.contains(QLatin1String("<hr/>"));
    }

    QString wrap(const QString &html) const
    {
        // One arg call with all three values again: a "%2" in the user's text stays as typed.
        return QStringLiteral("<div style=\"font-family:'%1'; color:%2;\">%3</div>").arg(m_style.fontFamily, cssColor(m_style.onSurface), html);
    }

    const ChatMarkdownStyle &m_style;
    QList<ChatMarkdownBlock> m_blocks;
    QString m_html;
    std::vector<Tag> m_open;
    QString m_code;
    bool m_inCode = false;
};

}  // namespace

QList<ChatMarkdownBlock> renderChatMarkdown(const QString &markdown, const ChatMarkdownStyle &style)
{
    MarkdownBuilder builder(style);
    MD_PARSER parser{};
    // With NOHTML, md4c reports raw HTML as ordinary text, which the builder escapes, so a typed
    // <b> appears literally.
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;
    // md4c takes plain function pointers, so the lambdas capture nothing and get the builder
    // through the user pointer. Returning 0 continues the parse; another value would abort it.
    parser.enter_block = [](MD_BLOCKTYPE type, void *detail, void *user) {
        static_cast<MarkdownBuilder *>(user)->enterBlock(type, detail);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void *, void *user) {
        static_cast<MarkdownBuilder *>(user)->leaveBlock(type);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void *detail, void *user) {
        static_cast<MarkdownBuilder *>(user)->enterSpan(type, detail);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void *, void *user) {
        static_cast<MarkdownBuilder *>(user)->leaveSpan();
        return 0;
    };
    // The text is not null-terminated, and its size counts UTF-8 bytes.
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *user) {
        static_cast<MarkdownBuilder *>(user)->text(type, QString::fromUtf8(text, qsizetype(size)));
        return 0;
    };
    // Named so that the bytes stay alive during md_parse, which works on them directly.
    const QByteArray utf8 = markdown.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &builder);
    return builder.finish();
}

// Accepts mailto with an address part, and http or https with a host. Relative links have no
// scheme and are refused, as are other schemes such as file or javascript.
bool isSafeChatLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

}  // namespace zavoriz

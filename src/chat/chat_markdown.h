#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace zavoriz {

// Colours and fonts of chat markdown, taken from the current theme by the view.
struct ChatMarkdownStyle {
    QColor onSurface;
    QColor primary;
    QColor outline;
    QColor surface;
    QString fontFamily;
    QString monoFamily;
    // When set, headings of levels 1 to 6 are drawn at these pixel sizes (as paragraphs: Qt's
    // rich text keeps its own sizes for <h1>..<h6> whatever their style says).
    std::optional<std::array<int, 6>> headingSizes;
    // When set, the text of list items is drawn at this pixel size (else 14).
    std::optional<int> listItemSize;
};

// One block of rendered chat markdown: rich text (Qt's HTML subset, built here from the parsed
// markdown only) or the text of a fenced or indented code block.
struct ChatMarkdownBlock {
    enum class Kind { RichText, Code };
    Kind kind = Kind::RichText;
    QString text;   // RichText: HTML; Code: the code as written, without fences or language tag
    bool operator==(const ChatMarkdownBlock &) const = default;
};

// Parses markdown that comes from a remote model. Raw HTML is kept as visible text, images show
// their alternative text and are never loaded, a link carries an address only when its scheme
// is safe (isSafeChatLink); every text reaches the HTML escaped. A single line break inside a
// paragraph is a blank. Any thread.
QList<ChatMarkdownBlock> renderChatMarkdown(const QString &markdown, const ChatMarkdownStyle &style);

// http, https and mailto links may be opened (on the user's click); anything else never.
bool isSafeChatLink(const QUrl &url);

}  // namespace zavoriz

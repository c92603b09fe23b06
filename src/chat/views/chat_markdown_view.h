#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QUrl;

namespace zavoriz {

struct ChatMarkdownBlock;

// Markdown of chat text: rich-text blocks (selectable, styled by the chat's style sheet) and code
// blocks with a copy button, with a padding of 16, as tall as its content. Links open in the
// browser only when the user clicks one with a safe scheme. Its rich text carries the theme's
// colours, so a theme switch renders it again. UI thread.
class ChatMarkdownView final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit ChatMarkdownView(const QString &markdown, QWidget *parent = nullptr);

    const QString &markdown() const { return m_markdown; }
    // Shows other text. Blocks of the same kinds in the same order keep their widgets and only
    // change their text (a streamed answer grows this way); otherwise the blocks are made anew.
    void setMarkdown(const QString &markdown);
    QList<QLabel *> textBlocks() const;
    void refreshKitStyle() override;

    // What a click on a link does (tests replace it); the default opens safe links.
    static void setLinkOpener(std::function<void(const QUrl &)> opener);
    static void activateLink(const QString &href);

private:
    void build(const QList<ChatMarkdownBlock> &blocks);
    QString m_markdown;
    bool m_builtDark = true;
    QList<QWidget *> m_blocks;
};

}  // namespace zavoriz

#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/value.h"
#include "tags/tag_model.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace zavoriz {

// The chip of one tag: a small rounded box tinted with the tag colour (fill at 20 %, border at
// 50 %), an optional colour dot, the name, and a close icon when a remove action is given. Every
// size is multiplied by the scale. The colour text is read by the chip's rule (readChipColor).
// UI thread.
class TagChipSquared final : public QWidget, public KitControl {
    Q_OBJECT
public:
    TagChipSquared(const QString &color, const QString &name, double scale = 1.0, bool showDot = false,
                   std::function<void()> onRemove = {}, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    const QString &name() const { return m_name; }
    double scale() const { return m_scale; }
    bool showsDot() const { return m_showDot; }
    double dotDiameter() const { return 8.0 * m_scale; }
    bool hasCloseIcon() const { return bool(m_onRemove); }
    QRect closeIconRect() const; // empty without a remove action

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont nameFont() const;

    QColor m_color;
    QString m_name;
    double m_scale;
    bool m_showDot;
    std::function<void()> m_onRemove;
};

// Chips of tag maps ("color", "customName", "tagTypeCode"), wrapped onto as many lines as needed:
// each with its dot, named by the custom name, else the type code, else "Unknown", coloured by
// "color" (black when absent).
class TagChipList final : public QWidget {
    Q_OBJECT
public:
    explicit TagChipList(const ValueList &tags, QWidget *parent = nullptr);

    QList<TagChipSquared *> chips() const;
};

// The one-line label of a tag: a dot in its colour (readLabelColor), its name and, when it has a
// comment, a short divider and the comment.
class TagDisplaySimple final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TagDisplaySimple(TagModel tag, QWidget *parent = nullptr);

    QColor dotColor() const;
    bool showsDivider() const { return m_tag.comment.has_value(); }

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TagModel m_tag;
};

// The floating card that lists hidden tags: the title "Hidden Tags (n)" above their chips (scale
// 0.63, with dots), at most 300 wide, placed on the anchor's window with its left edge at
// `anchorRect`'s and just below it (`anchorRect` in the anchor's coordinates). Placed once: it
// does not follow later scrolling. It belongs to the window; deleting it removes it.
QWidget *showHiddenTagsCard(QWidget *anchor, const QRect &anchorRect, const std::vector<TagModel> &tags);

// The counter that stands for the tags that did not fit into a calendar day's row of chips: a
// small box with the tag icon and a badge with their number; while the pointer is over it, a card
// below it lists them ("Hidden Tags (n)"). Nothing, and no space, without hidden tags.
class OverflowedTagWidget final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit OverflowedTagWidget(std::vector<TagModel> hiddenTags, double scale = 1.0, QWidget *parent = nullptr);
    ~OverflowedTagWidget() override;

    bool isHovered() const { return m_hovered; }
    // The floating card while shown, else nullptr.
    QWidget *card() const { return m_card; }
    int count() const { return int(m_hidden.size()); }

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showCard();
    void removeCard();

    std::vector<TagModel> m_hidden;
    double m_scale;
    bool m_hovered = false;
    QPointer<QWidget> m_card;
};

} // namespace zavoriz

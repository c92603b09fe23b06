#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/sidebar/views/sidebar_style.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QSpacerItem;
class QVariantAnimation;
class QVBoxLayout;

namespace zavoriz {

// The sidebar family: FSidebar (a fixed-width column of header, scrolling content and footer),
// FSidebarGroup (a padded column of items) and FSidebarItem (a selectable row of icon and label
// that can unfold child items). The sidebar and the group hand their styles down: an item takes
// the style of its nearest group, else of its sidebar, else the theme's. UI thread.

class FSidebar final : public QWidget, public KitControl {
    Q_OBJECT
public:
    FSidebar(FSidebarStyle style, QWidget *header, const QList<QWidget *> &content, QWidget *footer, int width,
             QWidget *parent = nullptr);

    const FSidebarStyle &sidebarStyle() const { return m_style; }
    QScrollArea *contentArea() const { return m_scroll; }
    void refreshKitStyle() override { update(); }

private:
    FSidebarStyle m_style;
    QScrollArea *m_scroll = nullptr;
};

class FSidebarGroup final : public QWidget {
    Q_OBJECT
public:
    explicit FSidebarGroup(const QList<QWidget *> &children, QWidget *parent = nullptr);

    // The style of the nearest sidebar, else the theme's.
    FSidebarGroupStyle groupStyle() const;

protected:
    bool event(QEvent *event) override;

private:
    void applyStyle();
    QVBoxLayout *m_layout = nullptr;
    QList<QSpacerItem *> m_gaps; // after each item, owned by the layout
};

class FSidebarItem final : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        QChar icon;
        QString label;
        bool selected = false;
        bool initiallyUnfolded = false;
        std::function<void()> onPress;
        QList<QWidget *> children;
        std::optional<FSidebarItemStyle> style;   // replaces the style from above
    };

    explicit FSidebarItem(Options options, QWidget *parent = nullptr);

    bool isSelected() const { return m_options.selected; }
    bool isUnfolded() const { return m_unfolded; }
    bool isHovered() const { return m_states.hovered; }
    bool hasChildren() const { return !m_options.children.isEmpty(); }
    const QString &label() const { return m_options.label; }
    double unfoldValue() const { return m_value; }
    FSidebarItemStates states() const;
    FSidebarItemStyle itemStyle() const;
    QWidget *row() const { return m_row; }
    QWidget *childrenBox() const { return m_childrenBox; }

    void setSelected(bool selected);
    // Folds or unfolds the children with the animation.
    void toggle();
    void tap();

    QSize sizeHint() const override;
    void refreshKitStyle() override;

signals:
    void unfoldedChanged(bool unfolded);

protected:
    bool event(QEvent *event) override;

private:
    friend class FSidebarItemRow;
    void layoutChildren();

    Options m_options;
    FSidebarItemStates m_states;
    bool m_unfolded = false;
    double m_value = 0;
    QWidget *m_row = nullptr;
    QWidget *m_childrenBox = nullptr;
    QVBoxLayout *m_childrenLayout = nullptr;
    QList<QSpacerItem *> m_childGaps; // after each child, owned by the layout
    QVariantAnimation *m_animation = nullptr;
};

} // namespace zavoriz

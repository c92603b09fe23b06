#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QWidget>

#include <optional>

namespace zavoriz {

// The kit's card around a content widget: inner padding, optional width, a margin around it.
// The border is 1 wide on desktop and 2 on mobile; its colour is the outline-variant colour
// while hovered (with highlight-on-hover), the primary colour when selected, else the kit
// border. UI thread.
class ZavorizCard : public QWidget, public KitControl {
    Q_OBJECT
public:
    struct Options {
        std::optional<int> width;
        int margin = 0;
        int padding = 16;
        bool selected = false;
        bool highlightOnHover = false;
    };

    explicit ZavorizCard(QWidget *content, Options options, QWidget *parent = nullptr);
    explicit ZavorizCard(QWidget *content, QWidget *parent = nullptr) : ZavorizCard(content, Options{}, parent) {}

    QWidget *content() const { return m_content; }
    bool isPointerOver() const { return m_pointerOver; }
    QColor borderColor() const;
    int borderWidth() const;

    void setSelected(bool selected);
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_content;
    Options m_options;
    bool m_pointerOver = false;
};

// A card with padding 0 by default, never selected.
class ZavorizPlatformCard final : public ZavorizCard {
    Q_OBJECT
public:
    ZavorizPlatformCard(QWidget *content, int margin = 0, int padding = 0, bool highlightOnHover = false,
                        QWidget *parent = nullptr)
        : ZavorizCard(content, Options{std::nullopt, margin, padding, false, highlightOnHover}, parent) {}
};

}  // namespace zavoriz

#pragma once

#include <QLayout>
#include <QList>

namespace zavoriz {

// Lays its items out left to right and starts a new line when the next one does not fit in the
// width, like words of a text. Used for groups of tag chips. UI thread.
class WrapLayout final : public QLayout {
public:
    explicit WrapLayout(QWidget *parent = nullptr, int spacing = 4);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace zavoriz

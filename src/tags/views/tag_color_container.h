#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace zavoriz {

// The swatch of a kind of tag: a small circle filled with its colour text read by the swatch's
// rule (readSwatchColor: grey for a text that is no number). UI thread.
class TagColorContainer final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TagColorContainer(const QString &color, int diameter = 16, QWidget *parent = nullptr);

    QColor color() const { return m_color; }

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_diameter;
};

} // namespace zavoriz

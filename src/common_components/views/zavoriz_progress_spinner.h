#pragma once

#include <QColor>
#include <QWidget>

namespace zavoriz {

// A small circular progress indicator: an arc of three quarters that turns, in the current
// theme's primary colour (read at each paint, so it follows a theme switch) unless given one. It
// turns only while shown. UI thread.
class ZavorizProgressSpinner final : public QWidget {
    Q_OBJECT
public:
    ZavorizProgressSpinner(int size, qreal strokeWidth, QColor color = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(m_size, m_size); }
    qreal strokeWidth() const { return m_stroke; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_size;
    qreal m_stroke;
    QColor m_color; // invalid: the theme's primary colour
    int m_angle = 0;
};

} // namespace zavoriz

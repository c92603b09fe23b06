#pragma once

#include "common_components/theme/views/application_theme.h"
#include "core/workout_type.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace zavoriz {

// One Material icon glyph at a size and colour (the theme's on-surface colour when none).
class ZavorizIcon : public QWidget, public KitControl {
    Q_OBJECT
public:
    ZavorizIcon(QChar glyph, int size = 16, std::optional<QColor> color = {}, QWidget *parent = nullptr);

    QChar glyph() const { return m_glyph; }
    int iconSize() const { return m_size; }
    QColor color() const;

    void setGlyph(QChar glyph);
    void setIconSize(int size);
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override { return QSize(m_size, m_size); }
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QChar m_glyph;
    int m_size;
    std::optional<QColor> m_color;
};

// The sport of a workout type as a glyph in the sport's colour.
class SportTypeIcon final : public ZavorizIcon {
    Q_OBJECT
public:
    explicit SportTypeIcon(WorkoutType workoutType, int size = 16, QWidget *parent = nullptr);

    static QColor getDefaultColor(WorkoutType workoutType);
    static QChar glyphFor(WorkoutType workoutType);
};

// A help icon: a tooltip on desktop; on a mobile-size window a tap opens a "Help" alert.
class ZavorizHelpIcon final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit ZavorizHelpIcon(const QString &helpText, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_helpText;
    bool m_mobile = false;
};

}  // namespace zavoriz

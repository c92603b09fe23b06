#pragma once

#include "common_components/theme/views/application_theme.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;
class QSvgRenderer;

namespace zavoriz {

enum class ZavorizSvgVariant { Bike, AiAssistant };

// The application's own pictures, drawn for the current theme (black bike on light, white on
// dark); the assistant picture is tinted (#FECACA on dark, #C2185B on light, unless given).
class ZavorizIconSvg : public QWidget, public KitControl {
    Q_OBJECT
public:
    ZavorizIconSvg(ZavorizSvgVariant variant, std::optional<QColor> tint = {}, QWidget *parent = nullptr);

    // The SVG document drawn now (its name in the application bundle's icons).
    QString assetName() const;
    QColor tintColor() const;   // invalid for the untinted bike
    double opacity() const { return m_opacity; }

    QSize sizeHint() const override { return QSize(48, 48); }
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    double m_opacity = 1.0;
    double m_rotation = 0.0;   // turns
    double m_scale = 1.0;

private:
    ZavorizSvgVariant m_variant;
    std::optional<QColor> m_tint;
};

// Pulsing form: opacity from 0 to 1 and back, 600 ms each way, for as long as it exists.
class ZavorizIconSvgAnimated final : public ZavorizIconSvg {
    Q_OBJECT
public:
    ZavorizIconSvgAnimated(ZavorizSvgVariant variant, std::optional<QColor> tint = {}, QWidget *parent = nullptr);

    QVariantAnimation *animation() const { return m_animation; }

private:
    QVariantAnimation *m_animation;
};

// Busy form: a 2 s elastic spin with a bounce from 0.8 to 1.2, a 200 ms pause, repeated.
class ZavorizIconSvgBouncySpinAnimated final : public ZavorizIconSvg {
    Q_OBJECT
public:
    explicit ZavorizIconSvgBouncySpinAnimated(ZavorizSvgVariant variant = ZavorizSvgVariant::Bike, QWidget *parent = nullptr);

private:
    void runCycle();
    QVariantAnimation *m_animation;
};

}  // namespace zavoriz

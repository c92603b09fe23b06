#pragma once

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/kit_paint.h"

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

using PressHandler = std::function<void()>;

// The kit's buttons, drawn by the application. Each takes its height, text size and padding
// from the mobile-size rule of its window, and restyles when the theme or window width changes.
// A button without a press handler ignores clicks. UI thread.
class KitButton : public QAbstractButton, public KitControl {
    Q_OBJECT
public:
    enum class Kind { Primary, Destructive, Outlined, OutlinedIcon, Ghost, GhostIcon, Icon };

    KitButton(Kind kind, const QString &label, PressHandler onPressed, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    bool hasPressHandler() const { return bool(m_onPressed); }
    bool isMobile() const { return m_mobile; }
    QChar glyph() const { return m_glyph; }
    int iconPixelSize() const;           // the size the icon is drawn at
    QColor borderColor() const;          // the border drawn now (transparent when none)
    QColor iconColor() const;            // the icon colour drawn now
    double glyphRotation() const { return m_glyphRotation; }
    bool showsFocusRing() const { return m_focusRing.shows(*this); }

    void setPressHandler(PressHandler onPressed);
    void setGlyph(QChar glyph);
    // Turns an icon button's glyph clockwise about its centre, in degrees.
    void setGlyphRotation(double degrees);
    // A labelled button draws its glyph after its label (a "Show More ›") instead of before it.
    void setGlyphAfterLabel(bool after);
    void setBackgroundColor(const std::optional<QColor> &color);
    void setCustomBorderColor(const std::optional<QColor> &color);
    void setCustomIconColor(const std::optional<QColor> &color);
    void setCustomLabelColor(const std::optional<QColor> &color);
    // The label's font weight (CSS-like, 100..900); none: the kit's 600.
    void setCustomLabelWeight(std::optional<int> weight);
    int labelWeight() const; // the weight the label is drawn at
    // The label's font size on every window size; none: the kit's size for the kind and window.
    void setCustomLabelSize(std::optional<int> size);
    int labelSize() const; // the size the label is drawn at
    void setTooltipText(const QString &text);
    void setEnabledFlag(bool enabled);
    void setCustomPadding(const std::optional<QMargins> &padding);
    void setRequestedIconSize(int size);
    void setBorderless(bool borderless);
    // An icon button drawn as a circle and filled with its background colour, when one is set.
    void setCircular(bool circular);
    void setDestructive(bool destructive);
    // A button whose label may be shortened with "…" where it has less room than its text
    // needs (the whole text is then its tooltip, on every window size); others keep their text.
    void setShortenable(bool shortenable);
    // A button of a desktop-only part (the title bar of an in-app window) keeps its desktop size
    // when its window becomes mobile size.
    void setKeepsDesktopSize(bool keeps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void refreshKitStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    struct Metrics {
        int height = 30;
        int fontSize = 11;
        int iconSize = 16;
        QMargins padding;
        int box = 0;   // icon button side
    };
    Metrics metrics() const;
    QFont labelFont() const;
    QColor labelColor() const;
    QColor fillColor() const;

    Kind m_kind;
    PressHandler m_onPressed;
    QChar m_glyph;
    std::optional<QColor> m_background;
    std::optional<QColor> m_customBorder;
    std::optional<QColor> m_customIconColor;
    std::optional<QColor> m_customLabelColor;
    std::optional<int> m_customLabelWeight;
    std::optional<int> m_customLabelSize;
    std::optional<QMargins> m_customPadding;
    QString m_tooltipText;
    bool m_shortenable = false;
    bool m_glyphAfterLabel = false;
    bool m_enabledFlag = true;
    bool m_borderless = false;
    bool m_circular = false;
    bool m_destructive = false;
    bool m_mobile = false;
    bool m_keepsDesktopSize = false;
    bool m_hovered = false;
    int m_requestedIconSize = 16;
    double m_glyphRotation = 0;
    FocusRingState m_focusRing;
};

// Primary kit button; enabled exactly when a press handler is given and the flag is on.
class ZavorizButton final : public KitButton {
    Q_OBJECT
public:
    explicit ZavorizButton(const QString &label, PressHandler onPressed = {}, QWidget *parent = nullptr)
        : KitButton(Kind::Primary, label, std::move(onPressed), parent) {}
};

class ZavorizButtonDestructive final : public KitButton {
    Q_OBJECT
public:
    explicit ZavorizButtonDestructive(const QString &label, PressHandler onPressed = {}, QWidget *parent = nullptr)
        : KitButton(Kind::Destructive, label, std::move(onPressed), parent) {}
};

class ZavorizOutlinedButton final : public KitButton {
    Q_OBJECT
public:
    explicit ZavorizOutlinedButton(const QString &label, PressHandler onPressed = {}, QWidget *parent = nullptr)
        : KitButton(Kind::Outlined, label, std::move(onPressed), parent) {}
};

class ZavorizOutlinedIconButton final : public KitButton {
    Q_OBJECT
public:
    ZavorizOutlinedIconButton(QChar glyph, const QString &label, PressHandler onPressed = {}, QWidget *parent = nullptr)
        : KitButton(Kind::OutlinedIcon, label, std::move(onPressed), parent) { setGlyph(glyph); }
};

class ZavorizTextButton final : public KitButton {
    Q_OBJECT
public:
    explicit ZavorizTextButton(const QString &label, PressHandler onPressed = {}, QWidget *parent = nullptr)
        : KitButton(Kind::Ghost, label, std::move(onPressed), parent) {}
};

class ZavorizTextIconButton final : public KitButton {
    Q_OBJECT
public:
    ZavorizTextIconButton(QChar glyph, const QString &label, PressHandler onPressed = {}, QWidget *parent = nullptr)
        : KitButton(Kind::GhostIcon, label, std::move(onPressed), parent) { setGlyph(glyph); }
};

// Square icon button with a hand cursor; bordered unless setBorderless(true).
class ZavorizIconButton final : public KitButton {
    Q_OBJECT
public:
    ZavorizIconButton(QChar glyph, PressHandler onPressed = {}, int iconSize = 16, QWidget *parent = nullptr)
        : KitButton(Kind::Icon, QString(), std::move(onPressed), parent)
    {
        setGlyph(glyph);
        setRequestedIconSize(iconSize);
    }
};

// The kit's checkbox with an optional label; a click calls the handler with the new state.
// The state itself is the caller's: setState() shows it.
class ZavorizCheckbox final : public QAbstractButton, public KitControl {
    Q_OBJECT
public:
    ZavorizCheckbox(bool state, std::function<void(bool)> onChanged, const QString &label = {}, QWidget *parent = nullptr);

    bool state() const { return m_state; }
    void setState(bool state);
    bool showsFocusRing() const { return m_focusRing.shows(*this); }

    QSize sizeHint() const override;
    void refreshKitStyle() override { update(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_state;
    std::function<void(bool)> m_onChanged;
    FocusRingState m_focusRing;
};

}  // namespace zavoriz

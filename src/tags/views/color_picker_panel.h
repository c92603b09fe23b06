#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

class QColorDialog;
class QLabel;

namespace zavoriz {

// An embedded colour picker without alpha: the platform's colour chooser inside the view (no
// buttons of its own), with the chosen colour's values as RGB, HSV and HSL labels below it.
// UI thread.
class ColorPickerPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerPanel(const QColor &initial, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // "RGB 33, 150, 243", "HSV 207°, 86%, 95%", "HSL 207°, 90%, 54%".
    QString rgbText() const;
    QString hsvText() const;
    QString hslText() const;

signals:
    void colorChanged(const QColor &color);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showValues();
    // On a phone-sized window the chooser keeps its palette, hue and values and leaves out its
    // wells of basic and custom colours and their buttons, which need more width than a phone has.
    void fitWindow();

    QColor m_color;
    QColorDialog *m_chooser;
    QLabel *m_rgb;
    QLabel *m_hsv;
    QLabel *m_hsl;
    int m_compact = -1;   // the wells are hidden (1), shown (0), not decided yet (-1)
    std::optional<QMargins> m_margins;   // the chooser's own margins, kept while compact
};

} // namespace zavoriz

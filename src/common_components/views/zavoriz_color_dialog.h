#pragma once

#include <QColor>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QColorDialog;
class QLabel;

namespace zavoriz {

// The body of the "Select a color" dialog: an embedded colour picker (HSV area with a hue
// slider, an alpha slider, RGB and HSV entries; no buttons of its own, never the platform's)
// and a line with the colour's HSL values. Each change is reported at once. UI thread.
class ZavorizColorPicker final : public QWidget {
    Q_OBJECT
public:
    ZavorizColorPicker(const QColor &initial, std::function<void(const QColor &)> onChanged, QWidget *parent = nullptr);

    QColor color() const;
    QColorDialog *picker() const { return m_picker; }
    QString hslText() const;

    void setColor(const QColor &color);

private:
    QColorDialog *m_picker = nullptr;
    QLabel *m_hsl = nullptr;
    std::function<void(const QColor &)> m_onChanged;
};

// Opens the "Select a color" dialog over the context's window, 400 to 800 wide, with "Cancel"
// and "Save". onChanged hears every change in the picker. The future ends with true for "Save"
// and false for "Cancel" or any other way of closing.
QFuture<bool> showZavorizColorDialog(QWidget *context, const QColor &initial, std::function<void(const QColor &)> onChanged);

}  // namespace zavoriz

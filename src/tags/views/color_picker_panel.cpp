/*
 * Hosts Qt's own QColorDialog as a plain child widget and repeats its colour in three text labels.
 * User changes arrive through currentColorChanged, are compared with m_color and leave as
 * colorChanged; setColor goes the other way and stores the colour before it touches the chooser.
 * Both ways and the constructor force alpha to 255, so m_color stays opaque. Show and resize
 * events lead to fitWindow, which switches the chooser between its full and its compact form.
 */
#include "tags/views/color_picker_panel.h"

#include "common_components/theme/views/application_theme.h"
#include "common_components/views/flow_layout.h"

#include "common_components/theme/theme_fonts.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {
namespace {

// Rounds to the nearest whole number instead of cutting off: 0.864 gives 86 and 0.897 gives 90.
int percent(double fraction)
{
    return int(std::lround(fraction * 100.0));
}

// A colour without alpha: what the picker edits.
QColor opaque(QColor color)
{
    color.setAlpha(255);
    return color;
}

} // namespace

ColorPickerPanel::ColorPickerPanel(const QColor &initial, QWidget *parent)
    : QWidget(parent), m_color(opaque(initial)), m_chooser(new QColorDialog(m_color, this))
{
    // A QColorDialog is a top-level window by default; this flag makes it an ordinary child that
    // the layout can place.
    m_chooser->setWindowFlags(Qt::Widget);
    // A native dialog could not be embedded, and fitWindow needs the Qt-drawn parts as child
    // widgets.
    m_chooser->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    m_chooser->setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_chooser);
    // The values wrap onto further lines where the panel is narrow.
    auto *valuesBox = new QWidget(this);
    auto *values = new FlowLayout(valuesBox, 16, 4);
    m_rgb = new QLabel(this);
    m_hsv = new QLabel(this);
    m_hsl = new QLabel(this);
    for (QLabel *label : {m_rgb, m_hsv, m_hsl}) {
        label->setFont(textFont(TextStyle::MediumLabel));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        values->addWidget(label);
    }
    layout->addWidget(valuesBox);
    connect(m_chooser, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
        // Drops the chooser's echo of a colour already held, such as the one setColor has just
        // stored.
        if (opaque(color) == m_color)
            return;
        m_color = opaque(color);
        showValues();
        emit colorChanged(m_color);
    });
    showValues();
}

void ColorPickerPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitWindow();
}

void ColorPickerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWindow();
}

void ColorPickerPanel::fitWindow()
{
    const int compact = isMobileSize(this) ? 1 : 0;
    // m_compact starts at -1, so the first call does the work; later calls pass only when the size
    // class changes.
    if (compact == m_compact)
        return;
    m_compact = compact;
    // Read once, before the first change below, so the way back from compact restores the
    // chooser's original margins.
    if (!m_margins)
        m_margins = m_chooser->layout() ? m_chooser->layout()->contentsMargins() : QMargins();
    if (m_chooser->layout())
        m_chooser->layout()->setContentsMargins(compact ? QMargins() : *m_margins);
    for (QWidget *part : m_chooser->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(part);
        // The well class is private to Qt, hence the match by class name, with and without its
        // namespace. A well's caption is found through its buddy.
        auto isWell = [](const QWidget *w) { return w && (w->inherits("QWellArray") || w->inherits("QtPrivate::QWellArray")); };
        const bool well = isWell(part);
        const bool wellLabel = label && isWell(label->buddy());
        if (well || wellLabel || qobject_cast<QPushButton *>(part))
            part->setVisible(!compact);
    }
}

void ColorPickerPanel::setColor(const QColor &color)
{
    m_color = opaque(color);
    m_chooser->setCurrentColor(m_color);
    showValues();
}

QString ColorPickerPanel::rgbText() const
{
    return QStringLiteral("RGB %1, %2, %3").arg(m_color.red()).arg(m_color.green()).arg(m_color.blue());
}

QString ColorPickerPanel::hsvText() const
{
    const QColor hsv = m_color.toHsv();
    return QStringLiteral("HSV %1°, %2%, %3%")
        .arg(std::max(0, hsv.hsvHue()))
        .arg(percent(hsv.hsvSaturationF()))
        .arg(percent(hsv.valueF()));
}

QString ColorPickerPanel::hslText() const
{
    const QColor hsl = m_color.toHsl();
    return QStringLiteral("HSL %1°, %2%, %3%")
        .arg(std::max(0, hsl.hslHue()))
        .arg(percent(hsl.hslSaturationF()))
        .arg(percent(hsl.lightnessF()));
}

void ColorPickerPanel::showValues()
{
    m_rgb->setText(rgbText());
    m_hsv->setText(hsvText());
    m_hsl->setText(hslText());
}

} // namespace zavoriz

#include "moc_color_picker_panel.cpp"

/*
 * Embeds Qt's colour dialog as a plain child widget with an HSL line below it, and shows both in a
 * dialog with Cancel and Save. A colour change, by the user or through setColor, makes the picker
 * signal, which rewrites the HSL line and then calls onChanged. Cancel only makes the future false
 * and takes nothing back, so a caller that applies changes as they come must restore the old
 * colour itself.
 */
#include "common_components/views/zavoriz_color_dialog.h"

#include "common_components/theme/theme_fonts.h"
#include "common_components/views/zavoriz_dialog.h"
#include "utils/then_in.h"

#include <QColorDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

ZavorizColorPicker::ZavorizColorPicker(const QColor &initial, std::function<void(const QColor &)> onChanged, QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_picker = new QColorDialog(this);
    // A QDialog is a window of its own even with a parent; this flag turns it into a child the
    // layout can place.
    m_picker->setWindowFlags(Qt::Widget);
    m_picker->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    m_picker->setCurrentColor(initial);
    m_picker->setMinimumWidth(300);
    layout->addWidget(m_picker);
    m_hsl = new QLabel(this);
    m_hsl->setFont(textFont(TextStyle::SmallBody));
    layout->addWidget(m_hsl);
    // The initial colour was set before the signal is connected, so onChanged does not hear it and
    // the text must be filled here.
    m_hsl->setText(hslText());
    connect(m_picker, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
        m_hsl->setText(hslText());
        if (m_onChanged)
            m_onChanged(color);
    });
}

QColor ZavorizColorPicker::color() const
{
    return m_picker->currentColor();
}

QString ZavorizColorPicker::hslText() const
{
    const QColor c = m_picker->currentColor().toHsl();
    // Qt reports hue -1 for greys, which is shown as 0; pure red gives 0°, 100% and 50%.
    return QStringLiteral("HSL  %1°  %2%  %3%")
        .arg(qMax(0, c.hslHue()))
        .arg(qRound(c.hslSaturationF() * 100))
        .arg(qRound(c.lightnessF() * 100));
}

void ZavorizColorPicker::setColor(const QColor &color)
{
    m_picker->setCurrentColor(color);
}

QFuture<bool> showZavorizColorDialog(QWidget *context, const QColor &initial, std::function<void(const QColor &)> onChanged)
{
    auto *picker = new ZavorizColorPicker(initial, std::move(onChanged));
    picker->setMinimumWidth(400);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Select a color");
    options.maxWidth = 800;
    options.actions = {{QStringLiteral("Cancel"), QVariant(false), ZavorizDialogActionStyle::Cancel, {}},
                       {QStringLiteral("Save"), QVariant(true), ZavorizDialogActionStyle::Primary, {}}};
    return andThen(ZavorizDialog::show(picker, context, std::move(options)),
                   [](const ZavorizDialog::Result &result) { return result && result->toBool(); });
}

}  // namespace zavoriz

#include "moc_zavoriz_color_dialog.cpp"

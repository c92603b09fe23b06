/*
 * Shows a controller's result as a large number over a count, or an error page in its place. Each
 * stateChanged leads to render, which picks the page, formats the final text into m_valueText and
 * lets animateValue bring it to the label. The last number is remembered across fetches, so a new
 * result counts on from the old one although the value is blank in between.
 */
#include "common_components/query/views/text_query_widget.h"

#include "common_components/views/eliding_label.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/query/text_query_widget_controller.h"
#include "common_components/value_formatting.h"
#include "common_components/views/kit_themed.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace zavoriz {

namespace {

// HexArgb keeps the alpha channel: opaque red becomes "#ffff0000".
QString colorCss(const QColor &c)
{
    return QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb));
}

} // namespace

TextQueryWidget::TextQueryWidget(TextQueryWidgetController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("textQueryWidget"));
    auto *valuePage = new QWidget;
    auto *valueLayout = new QVBoxLayout(valuePage);
    valueLayout->setContentsMargins(4, 4, 4, 4);
    // This stretch and the equal one at the end centre the two labels vertically.
    valueLayout->addStretch(1);
    // A long value is drawn smaller until it fits: a number is never cut at either end.
    m_value = new KitThemed<ElidingLabel>([](ElidingLabel *l) {
        l->setFont(textFont(TextStyle::LargeTitle, 28));
        l->setStyleSheet(colorCss(currentTheme().onSurface));
    });
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setShrinkToFit(0.35, 1);
    m_count = new KitThemed<ElidingLabel>([](ElidingLabel *l) {
        l->setFont(textFont(TextStyle::SmallLabel));
        l->setStyleSheet(colorCss(currentTheme().onSurface));
    });
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setShrinkToFit(0.6, 1);
    valueLayout->addWidget(m_value);
    valueLayout->setSpacing(0);
    valueLayout->addSpacing(8);
    valueLayout->addWidget(m_count);
    valueLayout->addStretch(1);

    auto *errorPage = new QWidget;
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->addStretch(1);
    m_errorIcon = new KitThemed<QLabel>([](QLabel *l) {
        l->setFont(iconFont(48));
        l->setStyleSheet(colorCss(currentTheme().error));
    });
    m_errorIcon->setText(QString(materialIcon("error")));
    m_errorIcon->setAlignment(Qt::AlignCenter);
    m_error = new KitThemed<QLabel>([](QLabel *l) {
        l->setFont(textFont(TextStyle::SmallTitle));
        l->setStyleSheet(colorCss(currentTheme().error));
    });
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_errorIcon);
    errorLayout->addSpacing(8);
    errorLayout->addWidget(m_error);
    errorLayout->addStretch(1);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    m_stack = new QStackedLayout(this);
    // The order matters: render and isShowingError take index 0 as the value page and 1 as the
    // error page.
    m_stack->addWidget(valuePage);
    m_stack->addWidget(errorPage);
    if (m_controller)
        connect(m_controller, &TextQueryWidgetController::stateChanged, this, &TextQueryWidget::render);
    // The controller may already hold a result or an error, so the first drawing does not wait for
    // a signal.
    render();
}

QString TextQueryWidget::valueText() const
{
    // The final text, not the label's, which shows passing numbers while the animation runs.
    return m_valueText;
}
QString TextQueryWidget::countText() const
{
    return m_count->text();
}
QString TextQueryWidget::errorText() const
{
    return m_error->text();
}
bool TextQueryWidget::isShowingError() const
{
    return m_stack->currentIndex() == 1;
}

void TextQueryWidget::render()
{
    if (m_controller && m_controller->hasError()) {
        m_error->setText(m_controller->errorMessage());
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(0);
    const std::optional<TextQueryVariableResult> result =
        m_controller ? m_controller->result() : std::nullopt;
    // Set before animateValue, which reads it both for showing at once and for the end of the
    // count.
    m_valueText = result ? attemptToFormatVariableData(m_controller->query().variable, result->value)
                         : QStringLiteral("-");
    animateValue(result && result->value.isNumber() ? std::optional<double>(result->value.number())
                                                    : std::nullopt,
                 result && result->value.isInt());
    m_count->setFullText(QStringLiteral("%1 data points").arg(result ? result->count : 0));
}

// A number that changes counts to the new one in 200 ms; anything else is shown at once.
void TextQueryWidget::animateValue(std::optional<double> target, bool whole)
{
    // Stopped first, so that a running count does not write over the text set below.
    m_animation->stop();
    // The last number shown stays the start while a new fetch shows no result.
    const std::optional<double> from = m_shownNumber;
    if (target)
        m_shownNumber = target;
    if (!target || !from || *from == *target) {
        m_value->setFullText(m_valueText);
        return;
    }
    const QString variable = m_controller ? m_controller->query().variable : QString();
    // Removes the handlers of the previous count, which hold that count's variable and whole flag
    // and would otherwise run beside the new ones.
    m_animation->disconnect(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this, variable, whole](const QVariant &v) {
        const double x = v.toDouble();
        // A whole value stays whole on the way: between 10 and 13, a step of 11.4 is shown as 11.
        m_value->setFullText(
            attemptToFormatVariableData(variable, whole ? Value(qint64(std::llround(x))) : Value(x)));
    });
    // The last text comes from the result itself, not from the interpolated double.
    connect(m_animation, &QVariantAnimation::finished, this, [this] { m_value->setFullText(m_valueText); });
    m_animation->setStartValue(*from);
    m_animation->setEndValue(*target);
    m_animation->start();
}

} // namespace zavoriz

#include "moc_text_query_widget.cpp"

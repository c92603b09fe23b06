/*
 * Builds the controls for limiting and ordering a result, and a filter chip that can be selected.
 * The selector hands each choice to the callbacks in its options: the two dropdowns report at
 * once, while typed limits wait in m_pendingText until the debounce timer calls
 * flushPendingReport. The chip reports a click but leaves its own state alone; setSelectedChip
 * changes the state and starts the animation that paintEvent reads through m_scale.
 */
#include "common_components/views/ordering_selector.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <QVariantAnimation>

#include <climits>

namespace zavoriz {

namespace {

// Refuses a keystroke or paste that would bring in anything but 0 to 9, signs and spaces included.
// Empty text passes, as the loop finds nothing to refuse; it stands for no limit.
class DigitsOnly final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        return Acceptable;
    }
};

QString orderTypeName(OrderType type)
{
    return type == OrderType::Ascending ? QStringLiteral("ascending") : QStringLiteral("descending");
}

}  // namespace

OrderingSelector::OrderingSelector(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_debounce(new QTimer(this))
{
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(500);
    connect(m_debounce, &QTimer::timeout, this, &OrderingSelector::flushPendingReport);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ZavorizTextFieldOptions field;
    field.label = QStringLiteral("Max items");
    field.numberKeyboard = true;
    field.width = 200;
    field.text = m_options.maxItems ? QString::number(*m_options.maxItems) : QString();
    field.onChanged = [this](const QString &text) { onMaxItemsChanged(text); };
    m_maxField = new ZavorizDenseTextField(field, this);
    m_maxField->setValidator(new DigitsOnly);
    layout->addWidget(m_maxField);
    layout->addSpacing(16);

    QuerableMetricsDropdown2::Options picker;
    picker.label = QStringLiteral("Order by");
    picker.showLabel = true;
    picker.width = QuerableMetricsDropdown2::fillWidth;
    picker.onSelected = [this](const ZavorizQuerableMetric &metric) {
        if (m_options.onOrderByChanged)
            m_options.onOrderByChanged(metric.variable);
    };
    m_orderBy = new QuerableMetricsDropdown2(std::move(picker), this);
    // The caller's metrics come before those the dropdown offers, so on an equal variable the
    // caller's entry wins. With "none", or a variable found in neither, nothing is preselected.
    if (m_options.orderBy && *m_options.orderBy != QLatin1String("none")) {
        std::vector<ZavorizQuerableMetric> candidates = m_options.metrics;
        for (const ZavorizQuerableMetric &m : m_orderBy->offeredItems())
            candidates.push_back(m);
        for (const ZavorizQuerableMetric &metric : candidates) {
            if (metric.variable == *m_options.orderBy) {
                m_orderBy->setSelectedMetric(metric);
                break;
            }
        }
    }
    layout->addWidget(m_orderBy);
    layout->addSpacing(16);

    // Without a given order the dropdown shows ascending, and no callback is made here to report
    // that.
    const OrderType type = m_options.orderType.value_or(OrderType::Ascending);
    m_orderType = new ZavorizDropdownButton(
        {{QVariant::fromValue(int(OrderType::Ascending)), QVariant::fromValue(int(OrderType::Descending))},
         QVariant::fromValue(int(type)),
         [this](const QVariant &v) {
             if (m_options.onOrderTypeChanged)
                 m_options.onOrderTypeChanged(OrderType(v.toInt()));
         },
         [](const QVariant &v) { return orderTypeName(OrderType(v.toInt())); }, QStringLiteral("Order type"),
         QStringLiteral("Order type"), ZavorizDropdownButton::fillWidth, true},
        this);
    layout->addWidget(m_orderType);
}

OrderingSelector::~OrderingSelector()
{
    m_debounce->stop();   // a pending report is dropped
}

bool OrderingSelector::isReportPending() const
{
    return m_debounce->isActive();
}

void OrderingSelector::onMaxItemsChanged(const QString &text)
{
    m_pendingText = text;
    // Typing 1 and then 2 within half a second leads to one report, of 12.
    m_debounce->start();   // restarts the wait on every keystroke
}

void OrderingSelector::flushPendingReport()
{
    // Has no effect when the timer itself got here, but on a direct call it prevents a second
    // report of the same text.
    m_debounce->stop();
    if (!m_options.onMaxItemsChanged)
        return;
    // An emptied field is reported as no limit, not as 0.
    if (m_pendingText.isEmpty()) {
        m_options.onMaxItemsChanged(std::nullopt);
        return;
    }
    // A number too large for an int is clamped to the largest int.
    bool ok = false;
    // 2147483648 parses but exceeds an int, and a number of 30 digits does not parse at all; both
    // give the largest int. Treating a failed parse as too large relies on DigitsOnly keeping
    // other characters out.
    const qulonglong value = m_pendingText.toULongLong(&ok);
    m_options.onMaxItemsChanged(ok && value <= qulonglong(INT_MAX) ? int(value) : INT_MAX);
}

ZavorizTextFilterChip::ZavorizTextFilterChip(const QString &label, bool selected, std::function<void(bool)> onSelected,
                                             QWidget *parent)
    : QAbstractButton(parent), m_selected(selected), m_scale(selected ? 1.1 : 1.0), m_onSelected(std::move(onSelected)),
      m_animation(new QVariantAnimation(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_animation->setDuration(200);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(1.1);
    // This curve swings past its end value before settling, so the scale is briefly above 1.1.
    m_animation->setEasingCurve(QEasingCurve::OutElastic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // A value arriving while the chip is not selected must not disturb its scale of 1.
        if (m_selected) {
            m_scale = v.toDouble();
            update();
        }
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onSelected)
            m_onSelected(!m_selected);
    });
}

bool ZavorizTextFilterChip::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ZavorizTextFilterChip::setSelectedChip(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    if (selected) {
        // Growth starts from 1 again, in line with the animation's start value.
        m_scale = 1.0;
        m_animation->start();
    } else {
        m_scale = 1.0;   // back to 1 at once
    }
    update();
}

QSize ZavorizTextFilterChip::sizeHint() const
{
    const QFontMetrics fm(monoFont(10, 700));
    // Measured in the bold font of the selected state, so selecting does not change the size. Of
    // the extra width, 24 is space around the text and 8 stays free beside the chip; the extra 6
    // in height leaves room for the shadow.
    return QSize(fm.horizontalAdvance(text()) + 24 + 8, 32 + 6);
}

void ZavorizTextFilterChip::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    const bool dark = t.dark;
    // A selected chip contrasts with the theme: white with black text in the dark theme, black
    // with white text in the light one. An unselected chip has the opposite pair.
    const QColor textColor = (dark == m_selected) ? QColor(Qt::black) : QColor(Qt::white);
    const QColor background = (dark == m_selected) ? QColor(Qt::white) : QColor(Qt::black);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin in the centre, scaling grows the chip evenly to all sides.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    // Divided by 1.1 so that the selected chip, once scaled, fills its space. At a width of 118
    // the box is 100 wide, and 110 when scaled, which leaves 4 on either side.
    const QRectF chip(-(width() - 8) / 2.0 / 1.1, -16 / 1.1 * 1.0, (width() - 8) / 1.1, 32 / 1.1);
    if (m_selected) {
        const QColor shadow = withOpacity(dark ? QColor(Qt::white) : QColor(Qt::black), 0.3);
        // Three faint boxes, each 1 larger all round than the last and all moved down by 2,
        // overlap into a soft shadow edge.
        for (int i = 1; i <= 3; ++i)
            paintRoundedBox(p, chip.adjusted(-i, -i + 2, i, i + 2), 16 + i, withOpacity(shadow, 0.1), Qt::transparent, 0);
    }
    paintRoundedBox(p, chip, 16, background, withOpacity(t.outline, 0.5), m_selected ? 0 : 1.0);
    p.setFont(monoFont(10, m_selected ? 700 : 400));
    p.setPen(textColor);
    p.drawText(chip, Qt::AlignCenter, text());
}

}  // namespace zavoriz

#include "moc_ordering_selector.cpp"

/*
 * Lets the user edit one zone in a strip whose content widget slides sideways to uncover a delete
 * background. Typing and picking update m_texts and then hand out the whole of it; a long enough
 * swipe calls onDelete. The pointer arrives by two routes, eventFilter for the name field and the
 * mouse handlers for the rest, and both feed pressAt, moveTo and endSwipe, in that order. The
 * shift they produce is shared with placeContent and paintEvent through m_offset.
 */
#include "settings_pages/mobile/zone_editors/zone_input_row.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_dialog.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zavoriz {
namespace {

// In pixels, compared with a strict greater-than: a press that wanders 8 sideways still counts as
// a tap, 9 turns it into a drag.
constexpr int kDragThreshold = 8;
constexpr double kDeleteFraction = 0.4; // of the row's width

bool narrowWindow(const QWidget *widget)
{
    return widget->window()->width() < 600;
}

} // namespace

ZoneInputRow::ZoneInputRow(ZoneRowTexts texts, Changed onChanged, std::function<void()> onDelete,
                           ZoneInputType inputType, std::optional<QString> unit, int /*minValue: pickers start at 0*/,
                           int maxValue, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_onChanged(std::move(onChanged)), m_onDelete(std::move(onDelete)),
      m_type(inputType), m_unit(std::move(unit)), m_maxValue(maxValue)
{
    setObjectName(QStringLiteral("ZoneInputRow"));
    m_content = new QWidget(this);
    auto *layout = new QHBoxLayout(m_content);
    m_name = new QLineEdit(m_texts.name, m_content);
    m_name->setFrame(false);
    m_name->setPlaceholderText(QStringLiteral("Zone name"));
    // The name takes most of the row: a swipe may start on it as well.
    m_name->installEventFilter(this);
    layout->addWidget(m_name, 1);
    m_lower = new QLabel(m_content);
    m_dash = new QLabel(QStringLiteral("–"), m_content);
    m_upper = new QLabel(m_content);
    for (QLabel *label : {m_lower, m_upper})
        label->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_lower);
    layout->addWidget(m_dash);
    layout->addWidget(m_upper);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_texts.name = text;
        if (m_onChanged)
            m_onChanged(m_texts);
    });
    render();
    refreshKitStyle();
}

int ZoneInputRow::pickerStart(ZoneInputType type, const QString &text)
{
    switch (type) {
    case ZoneInputType::Integer:
        return int(tryParseInteger(text).value_or(0));
    case ZoneInputType::Decimal: {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? int(std::trunc(std::clamp(value, -1e9, 1e9))) : 0;
    }
    case ZoneInputType::Pace:
        break;
    }
    if (text.isEmpty() || !text.contains(QLatin1Char(':')))
        return 5;
    // "6:45" opens at 6, the seconds being dropped; a minutes part that does not parse falls back
    // to 5, like text without a colon.
    return int(tryParseInteger(text.section(QLatin1Char(':'), 0, 0)).value_or(5));
}

QString ZoneInputRow::pickedText(ZoneInputType type, int value)
{
    switch (type) {
    case ZoneInputType::Integer:
        return QString::number(value);
    case ZoneInputType::Decimal:
        return formatReal(double(value));
    case ZoneInputType::Pace:
        break;
    }
    return QStringLiteral("%1:00").arg(value);
}

void ZoneInputRow::pickLower()
{
    pick(true);
}

void ZoneInputRow::pickUpper()
{
    pick(false);
}

void ZoneInputRow::pick(bool lower)
{
    const QString &text = lower ? m_texts.lowerBound : m_texts.upperBound;
    const bool pace = m_type == ZoneInputType::Pace;
    QFuture<std::optional<int>> picked = ZavorizDialog::showNumberPicker(
        this, pickerStart(m_type, text), pace ? 60 : m_maxValue, 0,
        pace ? QStringLiteral("min") : m_unit.value_or(QString()),
        pace ? QStringLiteral("Enter Pace (Minutes)") : QStringLiteral("Enter Value"));
    // A dismissed picker gives no value and leaves the bound as it was. The change callback runs
    // last, since its receiver may rebuild the list this row belongs to.
    whenDone(picked, this, [this, lower](const std::optional<int> &value) {
        if (!value)
            return;
        (lower ? m_texts.lowerBound : m_texts.upperBound) = pickedText(m_type, *value);
        render();
        if (m_onChanged)
            m_onChanged(m_texts);
    });
}

void ZoneInputRow::render()
{
    m_lower->setText(m_texts.lowerBound);
    m_upper->setText(m_texts.upperBound);
}

QSize ZoneInputRow::sizeHint() const
{
    return m_content->sizeHint();
}

QSize ZoneInputRow::minimumSizeHint() const
{
    return m_content->minimumSizeHint();
}

void ZoneInputRow::refreshKitStyle()
{
    const ThemeColors &t = currentTheme();
    const bool narrow = narrowWindow(this);
    // Stored before setFixedHeight below, which can send a resizeEvent at once: with the old value
    // still in place, that event would see a difference and restyle again.
    m_narrow = narrow;
    m_content->layout()->setContentsMargins(narrow ? QMargins(16, 14, 16, 14) : QMargins(12, 10, 12, 10));
    m_name->setFont(textFont(TextStyle::MediumBody, narrow ? 16 : 14));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }")
                              .arg(cssColor(t.onSurface)));
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::PlaceholderText, withOpacity(t.onSurface, 0.4));
    m_name->setPalette(palette);
    for (QLabel *label : {m_lower, m_dash, m_upper}) {
        label->setFont(textFont(TextStyle::MediumBody, narrow ? 15 : 13, 500));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(label == m_dash ? t.onSurface : t.primary)));
    }
    // The content is placed by hand (it slides with a swipe), so the row sizes itself from the
    // type and padding rather than from a layout.
    const int vertical = narrow ? 14 : 10;
    // With heights of 24 and 18, a narrow window gives 24 + 2 * 14 = 52. The padding equals the
    // top and bottom margins set above, so the two must change together.
    setFixedHeight(std::max(m_name->sizeHint().height(), QFontMetrics(m_lower->font()).height()) + 2 * vertical);
    placeContent();
    update();
}

void ZoneInputRow::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    if (m_offset < 0) {
        // An offset of -50 in a row 400 wide tints x from 350 to 399, the part the content has
        // left.
        const QRect exposed(width() + m_offset, 0, -m_offset, height());
        p.fillRect(exposed, withOpacity(t.error, 0.1));
        p.setFont(iconFont(20));
        p.setPen(withOpacity(t.error, 0.7));
        p.drawText(QRect(width() - 16 - 20, 0, 20, height()), Qt::AlignCenter, QString(materialIcon("delete")));
    }
    p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(t.onSurface, 0.08));
}

void ZoneInputRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The row spans the window: a window made narrower or wider than 600 resizes it too.
    if (narrowWindow(this) != m_narrow) {
        refreshKitStyle();
        return;
    }
    placeContent();
}

// A row built without a parent is its own window, so the constructor may have chosen sizes from
// the wrong width; here the real window is known.
void ZoneInputRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshKitStyle();
}

// The content keeps the full width and moves left past the row's edge, where the row clips it.
void ZoneInputRow::placeContent()
{
    m_content->setGeometry(m_offset, 0, width(), height());
}

bool ZoneInputRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_name)
        return QWidget::eventFilter(watched, event);
    // The field keeps its clicks (focus, cursor) until the pointer moves sideways: then the
    // row slides and the field selects no text.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Global coordinates are mapped to the row because the field moves with the content: its
        // own coordinates would shift under a still pointer and spoil the distance.
        if (mouse->button() == Qt::LeftButton)
            pressAt(mapFromGlobal(mouse->globalPosition().toPoint()));
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!moveTo(mapFromGlobal(mouse->globalPosition().toPoint())))
            return false;
        m_name->deselect();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            return false;
        // Read first, since endSwipe clears the flag; a release that ended a drag is kept from the
        // field.
        const bool dragging = m_dragging;
        // The field is still inside its own event: the row goes away after it.
        endSwipe(true);
        m_pressed = false;
        return dragging;
    }
    default:
        return false;
    }
}

void ZoneInputRow::pressAt(QPoint at)
{
    m_pressAt = at;
    m_pressed = true;
    m_dragging = false;
}

bool ZoneInputRow::moveTo(QPoint at)
{
    if (!m_pressed)
        return false;
    const int dx = at.x() - m_pressAt.x();
    // A drag stays a drag until release. Pressed at 300 and moved to 290, the row shifts by -10;
    // back at 305 the shift is 0, yet letting go opens no picker.
    if (!m_dragging && std::abs(dx) > kDragThreshold)
        m_dragging = true;
    if (!m_dragging)
        return false;
    // Only from the end towards the start.
    m_offset = std::min(0, dx);
    placeContent();
    update();
    return true;
}

void ZoneInputRow::endSwipe(bool later)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // In a row 400 wide the shift must exceed 160: -161 deletes, -160 slides back. Taken before
    // m_offset is reset.
    const bool away = -m_offset > width() * kDeleteFraction;
    m_offset = 0;
    placeContent();
    update();
    if (!away || !m_onDelete)
        return;
    const auto onDelete = m_onDelete; // may delete this row
    if (later)
        QMetaObject::invokeMethod(
            this, [onDelete] { onDelete(); }, Qt::QueuedConnection);
    else
        onDelete();
}

void ZoneInputRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressAt(event->position().toPoint());
    event->accept();
}

void ZoneInputRow::mouseMoveEvent(QMouseEvent *event)
{
    moveTo(event->position().toPoint());
}

void ZoneInputRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // Cleared before endSwipe, after which the row may no longer exist.
    m_pressed = false;
    if (m_dragging) {
        endSwipe(false);
        return;
    }
    // The labels' geometry is relative to m_content, not to the row. A tap on the dash or the
    // padding matches neither label and does nothing.
    const QPoint at = m_content->mapFrom(this, event->position().toPoint());
    if (m_lower->geometry().contains(at))
        pickLower();
    else if (m_upper->geometry().contains(at))
        pickUpper();
}

} // namespace zavoriz

#include "moc_zone_input_row.cpp"

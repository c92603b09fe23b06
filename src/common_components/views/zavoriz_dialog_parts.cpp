#include "common_components/views/zavoriz_dialog_parts.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/kit_themed.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>

namespace zavoriz::dialog_parts {

namespace {

// The body of a dialog around its content: the content scrolls when the window has less room
// than it asks for, so a tall form keeps its title and buttons in view instead of squeezing its
// fields. Its size hint is the content's whole size (a plain scroll area caps its hint), so the
// panel grows with the content up to the window's limit and only then scrolls.
class DialogBody final : public QScrollArea {
public:
    DialogBody(QWidget *content, QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("dialogBody"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
        // A scroll area fills its content with the palette's window colour; the panel paints the
        // dialog's own colour behind it (a plain label as content was a box of another colour).
        content->setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        return content ? content->sizeHint()
                             .expandedTo(content->minimumSizeHint())
                             .expandedTo(content->minimumSize())
                       : QSize();
    }
    // As narrow and as low as a few lines: below its content's size the body scrolls.
    QSize minimumSizeHint() const override
    {
        const QWidget *content = widget();
        const QSize least = content ? content->minimumSizeHint() : QSize();
        return {std::min(least.width(), 200), std::min(least.height(), 120)};
    }
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    // The content's layout answers for its lines alone: a content of a fixed or least height (a
    // form with a wrapped label) still asks for that height.
    int heightForWidth(int width) const override
    {
        const QWidget *content = widget();
        const int height = content ? content->heightForWidth(width) : -1;
        return height < 0 ? height : std::clamp(height, content->minimumHeight(), content->maximumHeight());
    }
};

} // namespace

QWidget *bodyOf(QWidget *content, QWidget *panel)
{
    if (qobject_cast<QAbstractScrollArea *>(content))
        return content;
    return new DialogBody(content, panel);
}

DialogPanel::DialogPanel(bool sheet, std::function<void()> onDragAway, QWidget *parent)
    : QWidget(parent), m_sheet(sheet), m_onDragAway(std::move(onDragAway))
{
}

void DialogPanel::mousePressEvent(QMouseEvent *event)
{
    if (!m_sheet || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragFrom = event->globalPosition().y();
    m_restingTop = y();
    m_dragging = true;
    event->accept();
}

void DialogPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(x(), m_restingTop + std::max(0, int(event->globalPosition().y() - m_dragFrom)));
    event->accept();
}

void DialogPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    const int dragged = y() - m_restingTop;
    move(x(), m_restingTop);
    event->accept();
    if (dragged > std::min(120, height() / 4) && m_onDragAway)
        m_onDragAway();
}

void DialogPanel::paintEvent(QPaintEvent *)
{
    const ThemeColors &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_sheet) {
        // Top corners rounded 16; the bottom runs off the window edge.
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
        p.fillPath(path, t.card);
        return;
    }
    paintRoundedBox(p, rect(), 8, t.dark ? t.card : t.kitBackground, t.kitBorder, 1.0);
}

DragHandle::DragHandle(QWidget *parent, std::function<void(int)> onDrag)
    : QWidget(parent), m_onDrag(std::move(onDrag))
{
    setFixedHeight(m_onDrag ? 16 : 4);
    if (m_onDrag)
        setCursor(Qt::SizeVerCursor);
}

// A handle that only shows leaves the pointer to the sheet below it: grabbing the handle and
// pulling it down is how a sheet is most often dragged away.
void DragHandle::mousePressEvent(QMouseEvent *event)
{
    if (!m_onDrag) {
        event->ignore();
        return;
    }
    m_last = event->globalPosition().toPoint().y();
}

void DragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_onDrag) {
        event->ignore();
        return;
    }
    const int y = event->globalPosition().toPoint().y();
    if (m_onDrag && m_last)
        m_onDrag(y - *m_last);
    m_last = y;
}

void DragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_onDrag) {
        event->ignore();
        return;
    }
    m_last.reset();
}

void DragHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(currentTheme().onSurface, 0.3));
    p.drawRoundedRect(QRectF((width() - 40) / 2.0, (height() - 4) / 2.0, 40, 4), 2, 2);
}

QLabel *makeLabel(const QString &text, const QFont &font, QColor ThemeColors::*role, QWidget *parent)
{
    auto *label = new KitThemed<QLabel>(
        [role](QLabel *l) {
            l->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(cssColor(currentTheme().*role)));
        },
        text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

} // namespace zavoriz::dialog_parts

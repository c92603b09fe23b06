#include "support/layout_audit.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPolygonF>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSizeGrip>
#include <QTextEdit>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zavoriz::testing {

namespace {

// How far a text may reach past its box before it counts as cut: anti-aliasing and glyphs'
// side bearings reach a pixel or two out; a line's ascent and descent are taller than its ink.
constexpr double kHorizontalSlack = 2.0;
constexpr double kVerticalSlackShare = 0.25;
// Two texts overlap when their ink (the middle part of their line boxes) shares this much.
constexpr double kOverlapSlack = 1.5;

struct DrawnText {
    QWidget *widget = nullptr;
    QString text;
    QRectF box;       // root coordinates: the advance by ascent + descent
    QRectF ink;       // root coordinates: the glyphs' tight bounds
    QRectF allowed;   // root coordinates: where the text may be drawn (its widget, its painter's clip)
    QRectF visible;   // root coordinates: the part of `allowed` that the widget's ancestors show
    QRectF reach;     // the same with scrolled content counted whole: what scrolling brings into view
    QColor color;     // the pen's colour, its alpha times the painter's opacity
    // A text drawn turned (a chart's slanted axis labels): the middle of its line box as it
    // stands, in root coordinates; its box above is the rectangle around that.
    QPolygonF turnedInk;
};

bool isViewport(const QWidget *widget)
{
    const auto *area = widget->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget;
}

// Text editors scroll their text; their texts are not judged.
bool isTextEditor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
            qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
            w->inherits("QsciScintillaBase"))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

bool isQtInternal(const QWidget *widget)
{
    return widget->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QScrollBar *>(widget) ||
           qobject_cast<const QSizeGrip *>(widget) || qobject_cast<const QFocusFrame *>(widget) ||
           qobject_cast<const QRubberBand *>(widget) ||
           // A line edit places and sizes its icons itself, below their size hints.
           widget->inherits("QLineEditIconButton");
}

bool isInside(const QWidget *widget, const QWidget *focus)
{
    return !focus || widget == focus || focus->isAncestorOf(widget);
}

QString pathOf(const QWidget *widget, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            part += QLatin1Char('#') + w->objectName();
        parts.prepend(part);
        if (w == root || w->isWindow())
            break;
    }
    // The outermost two and the innermost four say where it is without a wall of names.
    if (parts.size() > 6)
        parts = parts.mid(0, 2) + QStringList{QStringLiteral("…")} + parts.mid(parts.size() - 4);
    return parts.join(QStringLiteral(" > "));
}

// The viewport of the innermost scroll area holding the widget; nullptr when none does.
const QWidget *nearestViewport(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (isViewport(w))
            return w;
    return nullptr;
}

QRectF rectInRoot(const QWidget *widget, const QWidget *root)
{
    if (widget == root)
        return QRectF(root->rect());
    return QRectF(QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()));
}

// The part of a widget inside all its ancestors up to the root, in root coordinates.
// With `throughScrolling`, nothing from the nearest viewport up cuts: the part that scrolling
// brings into view.
QRectF shownPartOf(const QWidget *widget, const QWidget *root, bool throughScrolling = false)
{
    QRectF shown = rectInRoot(widget, root);
    for (const QWidget *w = widget->parentWidget(); w && widget != root; w = w->parentWidget()) {
        // Scrolling brings the content into the viewport, wherever it lies.
        if (throughScrolling && isViewport(w))
            break;
        shown = shown.intersected(rectInRoot(w, root));
        if (w == root)
            break;
    }
    return shown;
}

// A paint engine that draws nothing and keeps every text item with its place, its clip and
// its pen. The widget being painted comes from the paint events (see PaintWatcher).
class TextRecorder final : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(AllFeatures) {}

    QWidget *current = nullptr;
    const QWidget *root = nullptr;
    std::vector<DrawnText> texts;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        if (!current || item.text().trimmed().isEmpty())
            return;
        QPainter *painter = this->painter();
        const QTransform toRoot = painter->deviceTransform();
        DrawnText drawn;
        drawn.widget = current;
        drawn.text = item.text();
        const QRectF line(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        drawn.box = toRoot.mapRect(line);
        if (toRoot.isRotating())
            drawn.turnedInk =
                toRoot.map(QPolygonF(line.adjusted(0, line.height() * 0.25, 0, -line.height() * 0.25)));
        const QRectF tight = QFontMetricsF(item.font()).tightBoundingRect(item.text());
        drawn.ink = toRoot.mapRect(tight.translated(p));
        QRectF allowed = rectInRoot(current, root);
        if (isViewport(current))
            allowed = QRectF(-1e6, -1e6, 2e6, 2e6);   // scrolled content is cut by the viewport on purpose
        if (painter->hasClipping()) {
            const QRectF clip = toRoot.mapRect(painter->clipBoundingRect());
            allowed = allowed.intersected(clip);
        }
        drawn.allowed = allowed;
        drawn.visible = allowed.intersected(shownPartOf(current, root));
        drawn.reach = allowed.intersected(shownPartOf(current, root, true));
        QColor color = painter->pen().color();
        color.setAlphaF(float(color.alphaF() * painter->opacity()));
        drawn.color = color;
        texts.push_back(std::move(drawn));
    }
};

class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    TextRecorder &recorder() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecorder m_engine;
};

// Tells the recorder which widget paints: a widget's paint event comes just before its drawing.
class PaintWatcher final : public QObject {
public:
    explicit PaintWatcher(TextRecorder &recorder) : m_recorder(recorder) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            m_recorder.current = static_cast<QWidget *>(watched);
        return false;
    }

private:
    TextRecorder &m_recorder;
};

std::vector<DrawnText> recordTexts(QWidget &root)
{
    // Large enough for scrolled content drawn where it lies (the recorder keeps no pixels).
    RecordingDevice device(QSize(20000, 20000));
    TextRecorder &recorder = device.recorder();
    recorder.root = &root;
    {
        PaintWatcher watcher(recorder);
        qApp->installEventFilter(&watcher);
        root.render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        // The content of scroll areas once more, whole: what lies outside the viewport is
        // judged as what scrolling shows (texts drawn twice in one place count once).
        for (QScrollArea *area : root.findChildren<QScrollArea *>()) {
            QWidget *content = area->widget();
            if (!content || !content->isVisible() || content->window() != root.window() ||
                area->viewport()->rect().contains(QRect(content->pos(), content->size())))
                continue;
            content->render(&device, content->mapTo(&root, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
        }
        qApp->removeEventFilter(&watcher);
    }
    // QCustomPlot paints a picture it drew earlier: draw each shown plot once more, for the record.
    for (QCustomPlot *plot : root.findChildren<QCustomPlot *>()) {
        if (!plot->isVisible() || plot->window() != root.window() || plot->size().isEmpty())
            continue;
        recorder.current = plot;
        QCPPainter painter(&device);
        painter.translate(plot->mapTo(&root, QPoint(0, 0)));
        painter.setClipRect(QRect(QPoint(0, 0), plot->size()));
        plot->toPainter(&painter, plot->width(), plot->height());
        painter.end();
    }
    recorder.current = nullptr;
    return std::move(recorder.texts);
}

// The topmost widget at the text's middle: a text is seen when it is its own widget's, or lies
// on a child or an ancestor of it (an ancestor when its widget lets the mouse through).
bool isCovered(const DrawnText &text, QWidget &root)
{
    const QPoint middle = text.box.intersected(text.visible).center().toPoint();
    QWidget *top = root.childAt(middle);
    if (!top)
        top = &root;
    return top != text.widget && !text.widget->isAncestorOf(top) && !top->isAncestorOf(text.widget);
}

bool isEnabledControl(const QWidget *widget)
{
    return widget->isEnabled();
}

double relativeLuminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The colour most often seen on the rim of the box (just outside the text's line box).
std::optional<QRgb> backgroundAround(const QImage &image, const QRectF &box)
{
    const QRect rim = box.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(image.rect());
    if (rim.width() < 3 || rim.height() < 3)
        return std::nullopt;
    QHash<QRgb, int> counts;
    auto count = [&](int x, int y) { ++counts[image.pixel(x, y) | 0xff000000u]; };
    for (int x = rim.left(); x <= rim.right(); ++x) {
        count(x, rim.top());
        count(x, rim.bottom());
    }
    for (int y = rim.top() + 1; y < rim.bottom(); ++y) {
        count(rim.left(), y);
        count(rim.right(), y);
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

QRgb blend(const QColor &over, QRgb under)
{
    const double a = over.alphaF();
    auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1.0 - a))); };
    return qRgb(mix(over.red(), qRed(under)), mix(over.green(), qGreen(under)), mix(over.blue(), qBlue(under)));
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString rectText(const QRectF &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x(), 0, 'f', 0).arg(rect.y(), 0, 'f', 0).arg(rect.width(), 0, 'f', 0).arg(rect.height(), 0, 'f', 0);
}

// The least size a widget asks for, as a layout grants it: its minimum size where set, else
// its minimum size hint (the size hint for a direction it may not shrink in), within its
// maximum size; the height its width needs for a widget whose height depends on its width.
QSize leastSize(const QWidget *widget)
{
    // A scrolling area needs no more than a line of its text (an editor) or nothing (it scrolls);
    // its own hint is that of its scroll bars.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget)) {
        if (qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget))
            return {0, std::min(widget->fontMetrics().height() + 2 * area->frameWidth(), widget->maximumHeight())};
        return {0, 0};
    }
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize minimumHint = widget->minimumSizeHint();
    QSize least(0, 0);
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        least.setWidth((policy.horizontalPolicy() & QSizePolicy::ShrinkFlag) ? minimumHint.width()
                                                                                : std::max(hint.width(), minimumHint.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored) {
        if (widget->hasHeightForWidth() && widget->heightForWidth(widget->width()) > 0)
            least.setHeight(widget->heightForWidth(widget->width()));
        else
            least.setHeight((policy.verticalPolicy() & QSizePolicy::ShrinkFlag) ? minimumHint.height()
                                                                                 : std::max(hint.height(), minimumHint.height()));
    }
    least = least.boundedTo(widget->maximumSize());
    if (widget->minimumWidth() > 0)
        least.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0)
        least.setHeight(widget->minimumHeight());
    return least.expandedTo(QSize(0, 0));
}

// The text a label or button holds, when it shows a text of its own.
std::optional<QString> ownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return std::nullopt;
}

bool hasTooltipNear(const QWidget *widget)
{
    int level = 0;
    for (const QWidget *w = widget; w && level < 3; w = w->parentWidget(), ++level) {
        // A painted list that shows each row's whole text as the tooltip of the row under the
        // pointer says so with the property "rowTooltips".
        if (!w->toolTip().isEmpty() || w->property("rowTooltips").toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

void judgeWidgets(QWidget &root, const LayoutAuditOptions &options, QList<LayoutFinding> &findings)
{
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(&root);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->window() != root.window() || !isInside(widget, options.focus) ||
            isQtInternal(widget))
            continue;
        // A container squeezed below its children's needs squeezes them: they are the ones named.
        const QSize least = widget->layout() ? QSize(0, 0) : leastSize(widget);
        if (widget != &root && (widget->width() + 1 < least.width() || widget->height() + 1 < least.height()))
            findings << LayoutFinding{LayoutFindingKind::TooSmall, pathOf(widget, &root), ownText(widget).value_or(QString()),
                                      QStringLiteral("%1, needs %2").arg(sizeText(widget->size()), sizeText(least))};
        // A form or page that the user must scroll sideways to read (tables and strips that
        // scroll only sideways are made for it).
        if (const auto *area = qobject_cast<const QScrollArea *>(widget)) {
            const QScrollBar *sideways = area->horizontalScrollBar();
            if (sideways->maximum() > 0 && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
                // The innermost part that asks for more than the area has makes it scroll.
                QString widest;
                if (QWidget *content = area->widget()) {
                    int depth = -1;
                    for (QWidget *part : content->findChildren<QWidget *>()) {
                        if (!part->isVisible() || part->minimumSizeHint().expandedTo(part->minimumSize()).width() <= area->viewport()->width())
                            continue;
                        int level = 0;
                        for (QWidget *w = part; w && w != content; w = w->parentWidget())
                            ++level;
                        if (level > depth) {
                            depth = level;
                            widest = pathOf(part, content) + QStringLiteral(" needs ") +
                                     QString::number(part->minimumSizeHint().expandedTo(part->minimumSize()).width());
                        }
                    }
                }
                findings << LayoutFinding{LayoutFindingKind::ScrollsSideways, pathOf(widget, &root), QString(),
                                          QStringLiteral("%1 wide, its content %2; %3").arg(area->viewport()->width())
                                              .arg(area->widget() ? area->widget()->width() : 0).arg(widest)};
            }
        }
        QWidget *parent = widget->parentWidget();
        if (widget == &root || !parent || widget->isWindow() || isViewport(parent) ||
            qobject_cast<QAbstractScrollArea *>(parent))
            continue;
        const QRect geometry = widget->geometry();
        // (A widget of no size shows nothing anywhere; squeezed to nothing, it is too small.)
        if (!geometry.isEmpty() && !parent->rect().adjusted(-1, -1, 1, 1).contains(geometry))
            findings << LayoutFinding{LayoutFindingKind::OutsideParent, pathOf(widget, &root), ownText(widget).value_or(QString()),
                                      QStringLiteral("at %1 in a parent of %2").arg(rectText(geometry), sizeText(parent->size()))};
    }
}

bool isShown(const DrawnText &text)
{
    const QRectF seen = text.box.intersected(text.visible);
    return seen.width() >= 2 && seen.height() >= 2;
}

// Texts in reach (on screen, or in view after scrolling) of the focus, not in editors and not
// under another widget, are judged; their contrast only where they are on screen.
bool judged(const DrawnText &text, QWidget &root, const LayoutAuditOptions &options)
{
    const QRectF reached = text.box.intersected(text.reach);
    if (reached.width() < 2 || reached.height() < 2)
        return false;   // outside the window, or in a part its parent hides
    if (!isInside(text.widget, options.focus) || isTextEditor(text.widget))
        return false;
    return !isShown(text) || !isCovered(text, root);
}

void judgeTexts(QWidget &root, const std::vector<DrawnText> &texts, const LayoutAuditOptions &options,
                QList<LayoutFinding> &findings)
{
    const QImage picture = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<const DrawnText *> seen;
    for (const DrawnText &text : texts) {
        if (!judged(text, root, options))
            continue;
        seen.push_back(&text);
        const QRectF &box = text.box;
        const QRectF &allowed = text.allowed;
        const double left = allowed.left() - box.left();
        const double right = box.right() - allowed.right();
        const double verticalSlack = box.height() * kVerticalSlackShare;
        const double top = allowed.top() - box.top();
        const double bottom = box.bottom() - allowed.bottom();
        if (allowed.isEmpty() || left > kHorizontalSlack || right > kHorizontalSlack || top > verticalSlack ||
            bottom > verticalSlack) {
            findings << LayoutFinding{LayoutFindingKind::CutText, pathOf(text.widget, &root), text.text,
                                      QStringLiteral("drawn at %1, seen in %2").arg(rectText(box), rectText(allowed))};
            continue;
        }
        // Shortened by a label or button that keeps its whole text, or painted shortened by a
        // widget of ours: the whole text belongs in a tooltip.
        if (text.text.contains(QChar(0x2026)) && !isViewport(text.widget) && !hasTooltipNear(text.widget)) {
            const std::optional<QString> own = ownText(text.widget);
            if (!own || !own->contains(QChar(0x2026)))
                findings << LayoutFinding{LayoutFindingKind::ElidedWithoutTooltip, pathOf(text.widget, &root), text.text,
                                          own ? QStringLiteral("of \"%1\"").arg(*own) : QString()};
        }
        if (!isEnabledControl(text.widget) || text.color.alpha() == 0 || !isShown(text))
            continue;
        // The colour around the glyphs themselves (an icon's line box is far larger than its ink).
        const QRectF inkBox = text.ink.isValid() && !text.ink.isEmpty() ? text.ink : box;
        const std::optional<QRgb> background = backgroundAround(picture, inkBox.intersected(text.visible));
        if (!background)
            continue;
        const QRgb foreground = blend(text.color, *background);
        const double ratio = contrastRatio(foreground, *background);
        if (ratio < options.minimumContrast)
            findings << LayoutFinding{LayoutFindingKind::LowContrast, pathOf(text.widget, &root), text.text,
                                      QStringLiteral("%1 on %2: %3:1").arg(QColor(foreground).name(), QColor(*background).name())
                                          .arg(ratio, 0, 'f', 2)};
    }
    // Texts over texts: their ink (the middle of the line boxes) meets.
    auto ink = [](const QRectF &box) { return box.adjusted(0, box.height() * 0.25, 0, -box.height() * 0.25); };
    std::sort(seen.begin(), seen.end(), [](const DrawnText *a, const DrawnText *b) { return a->box.left() < b->box.left(); });
    QSet<QPair<const QWidget *, const QWidget *>> reported;   // one finding per pair of widgets
    for (size_t i = 0; i < seen.size(); ++i) {
        const QRectF reachA = ink(seen[i]->box.intersected(seen[i]->reach));
        for (size_t j = i + 1; j < seen.size() && seen[j]->box.left() < reachA.right() - kOverlapSlack; ++j) {
            // Scrolling moves the texts of one scrolled content together: beyond the viewport
            // they meet only each other, and what lies outside that content only where it shows.
            const bool scrolledTogether =
                nearestViewport(seen[i]->widget) == nearestViewport(seen[j]->widget);
            const QRectF a = scrolledTogether ? reachA : ink(seen[i]->box.intersected(seen[i]->visible));
            const QRectF b =
                ink(seen[j]->box.intersected(scrolledTogether ? seen[j]->reach : seen[j]->visible));
            const QRectF both = a.intersected(b);
            if (both.width() <= kOverlapSlack || both.height() <= kOverlapSlack)
                continue;
            // Turned texts meet only where their slanted strips do: parallel labels side by
            // side share much of their boxes and none of their ink.
            if (!seen[i]->turnedInk.isEmpty() || !seen[j]->turnedInk.isEmpty()) {
                QPainterPath inkA, inkB, within;
                inkA.addPolygon(seen[i]->turnedInk.isEmpty() ? QPolygonF(a) : seen[i]->turnedInk);
                inkB.addPolygon(seen[j]->turnedInk.isEmpty() ? QPolygonF(b) : seen[j]->turnedInk);
                within.addRect(both);
                const QRectF met = inkA.intersected(inkB).intersected(within).boundingRect();
                if (met.width() <= kOverlapSlack || met.height() <= kOverlapSlack)
                    continue;
            }
            // The same text drawn twice in one place (a shadow, a second pass) is one text.
            if (seen[i]->text == seen[j]->text && std::abs(a.left() - b.left()) < 3 && std::abs(a.top() - b.top()) < 3)
                continue;
            const QPair<const QWidget *, const QWidget *> pair(std::min(seen[i]->widget, seen[j]->widget),
                                                                std::max(seen[i]->widget, seen[j]->widget));
            if (reported.contains(pair))
                continue;
            reported.insert(pair);
            findings << LayoutFinding{LayoutFindingKind::OverlappingText, pathOf(seen[i]->widget, &root),
                                      seen[i]->text + QStringLiteral(" / ") + seen[j]->text,
                                      QStringLiteral("%1 and %2 (%3)").arg(rectText(seen[i]->box), rectText(seen[j]->box),
                                                                         pathOf(seen[j]->widget, &root))};
        }
    }
}

}  // namespace

double contrastRatio(unsigned int rgb1, unsigned int rgb2)
{
    const double l1 = relativeLuminance(rgb1);
    const double l2 = relativeLuminance(rgb2);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

QList<LayoutFinding> auditLayout(QWidget &root, const LayoutAuditOptions &options)
{
    QList<LayoutFinding> findings;
    judgeWidgets(root, options, findings);
    judgeTexts(root, recordTexts(root), options, findings);
    // One finding per widget, kind and text: a table row cut in the same way many times is one.
    QList<LayoutFinding> unique;
    QSet<QString> keys;
    for (const LayoutFinding &finding : findings) {
        const QString key = QString::number(int(finding.kind)) + finding.widget + QLatin1Char('\n') + finding.text;
        if (!keys.contains(key)) {
            keys.insert(key);
            unique << finding;
        }
    }
    return unique;
}

QList<LayoutFinding> auditPlacement(const QWidget &popup, const QWidget &mainWindow)
{
    const QRect inside = mainWindow.geometry().adjusted(-1, -1, 1, 1);
    const QRect placed = popup.frameGeometry();
    if (inside.contains(placed))
        return {};
    return {LayoutFinding{LayoutFindingKind::OutsideWindow, pathOf(&popup, &popup), QString(),
                          QStringLiteral("at %1, the window at %2").arg(rectText(placed), rectText(mainWindow.geometry()))}};
}

const char *layoutFindingKindName(LayoutFindingKind kind)
{
    switch (kind) {
    case LayoutFindingKind::CutText:
        return "cut text";
    case LayoutFindingKind::ElidedWithoutTooltip:
        return "shortened without a tooltip";
    case LayoutFindingKind::OverlappingText:
        return "texts over each other";
    case LayoutFindingKind::TooSmall:
        return "smaller than it needs";
    case LayoutFindingKind::OutsideParent:
        return "outside its parent";
    case LayoutFindingKind::LowContrast:
        return "low contrast";
    case LayoutFindingKind::OutsideWindow:
        return "outside the window";
    case LayoutFindingKind::ScrollsSideways:
        return "scrolls sideways";
    }
    return "?";
}

QString describeLayoutFindings(const QList<LayoutFinding> &findings)
{
    constexpr int shown = 30;
    QStringList lines;
    for (const LayoutFinding &finding : findings.mid(0, shown)) {
        QString line = QStringLiteral("  %1: %2").arg(QLatin1String(layoutFindingKindName(finding.kind)), finding.widget);
        if (!finding.text.isEmpty())
            line += QStringLiteral(" \"%1\"").arg(finding.text.left(80));
        if (!finding.detail.isEmpty())
            line += QStringLiteral(" (%1)").arg(finding.detail);
        lines << line;
    }
    if (findings.size() > shown)
        lines << QStringLiteral("  and %1 more").arg(findings.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace zavoriz::testing

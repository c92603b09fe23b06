/*
 * Shows a spinning badge while a synchronisation runs and, while the pointer is on it, fades in a
 * card with the progress of each integration. The source's signals drive it: a change of the
 * syncing state goes through render(), which shows or removes badge and card, and new progress is
 * handed to an open card, which is then placed again. One animation serves both directions,
 * forward to show and backward to hide, and its value sets the card's opacity and scale.
 */
#include "common_components/top_bar/views/on_hover_context_menu.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/kit_paint.h"
#include "navigation/sync_progress_source.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace zavoriz {

namespace {

QString integrationDisplayName(const QString &name)
{
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

// A running entry outweighs a failed one, so a list with one of each reads "Syncing..." and the
// error is told once nothing runs any more. An empty list counts as completed.
QString statusLine(const QList<SyncProgressEntry> &entries)
{
    bool syncing = false;
    bool failed = false;
    for (const SyncProgressEntry &entry : entries) {
        syncing |= entry.status == SyncProgressEntry::Status::Syncing;
        failed |= entry.status == SyncProgressEntry::Status::Failed;
    }
    if (syncing)
        return QStringLiteral("Syncing...");
    return failed ? QStringLiteral("Finished with errors") : QStringLiteral("Completed");
}

// The card's content, drawn from the progress at the time it is shown.
class SyncProgressCard final : public QWidget {
public:
    explicit SyncProgressCard(const QMap<QString, QList<SyncProgressEntry>> &progress, QWidget *parent)
        : QWidget(parent)
    {
        // The card lies above other widgets of the window, so it lets the mouse through to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setProgress(progress);
    }
    // The card follows the running synchronisation while it is shown.
    void setProgress(const QMap<QString, QList<SyncProgressEntry>> &progress)
    {
        m_progress = progress;
        // The heights repeat the steps of paintEvent and must change together with them: 48 for
        // the header, then 68 plus 16 per entry for each integration. One integration with two
        // entries gives 48 + 100 = 148; with the 4 below and the shadow room of 8 and 20 the
        // widget is 180 high.
        int h = 16 + 20 + 12;
        for (auto it = progress.cbegin(); it != progress.cend(); ++it)
            h += 10 + 18 + 4 + 14 + int(it.value().size()) * 16 + 10 + 12;
        resize(kShadowRoom.left() + 320 + kShadowRoom.right(),
               kShadowRoom.top() + h + 4 + kShadowRoom.bottom());
        update();
    }
    double opacity = 0;
    double scale = 0.9;

    // The room around the card for its shadow (black at 15 %, 6 down, blur 12, spread 2).
    static constexpr QMargins kShadowRoom{14, 8, 14, 20};
    // These three make up kShadowRoom: blur and spread reach 14 out at the left and right, 14 - 6
    // = 8 at the top and 14 + 6 = 20 at the bottom. A larger shadow needs more room there or it is
    // cut off at the widget's edge.
    static constexpr int kShadowOffset = 6;
    static constexpr int kShadowBlur = 12;
    static constexpr int kShadowSpread = 2;
    QRect box() const { return rect().marginsRemoved(kShadowRoom); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        // It grows about its centre as it fades in.
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre);
        p.scale(scale, scale);
        p.translate(-centre);
        const ThemeColors &t = currentTheme();
        // paintShadow works in widget coordinates through box(), so it has to run before the
        // origin moves to the card's corner.
        paintShadow(p);
        p.translate(box().topLeft());
        const QRect card(QPoint(0, 0), box().size());
        paintRoundedBox(p, QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, t.surface,
                        withOpacity(t.outline, 0.3), 1);
        int y = 16;
        p.setPen(QPen(t.primary, 2));
        // Angles are in sixteenths of a degree and positive ones run counter-clockwise: the arc
        // starts at twelve o'clock and covers three quarters of a circle clockwise.
        p.drawArc(QRectF(16, y + 2, 16, 16), 90 * 16, -270 * 16);
        p.setPen(t.onSurface);
        p.setFont(textFont(TextStyle::SmallTitle, 0, 700));
        p.drawText(QRect(16 + 16 + 8, y, card.width() - 56, 20), Qt::AlignVCenter,
                   QStringLiteral("Sync in Progress"));
        y += 20 + 12;
        for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it) {
            const int blockHeight = 10 + 18 + 4 + 14 + int(it.value().size()) * 16 + 10;
            const QRectF block(16, y, card.width() - 32, blockHeight);
            paintRoundedBox(p, block, 8, withOpacity(t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface, 0.3),
                            Qt::transparent, 0);
            int by = y + 10;
            p.setBrush(t.primary);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(block.left() + 10, by + 4, 10, 10));
            p.setPen(t.onSurface);
            p.setFont(textFont(TextStyle::LargeLabel, 0, 600));
            p.drawText(QRect(int(block.left()) + 28, by, int(block.width()) - 38, 18), Qt::AlignVCenter,
                       integrationDisplayName(it.key()));
            by += 18 + 4;
            QFont status = textFont(TextStyle::MediumLabel);
            status.setItalic(true);
            p.setFont(status);
            p.setPen(withOpacity(t.onSurface, 0.8));
            p.drawText(QRect(int(block.left()) + 28, by, int(block.width()) - 38, 14), Qt::AlignVCenter, statusLine(it.value()));
            by += 14;
            p.setFont(textFont(TextStyle::MediumLabel));
            for (const SyncProgressEntry &entry : it.value()) {
                p.drawText(QRect(int(block.left()) + 28, by, int(block.width()) - 38, 16), Qt::AlignVCenter, entry.displayText);
                by += 16;
            }
            y += blockHeight + 12;
        }
    }

private:
    // Under the card: the spread in the full shadow colour, then rings fading out over the blur.
    void paintShadow(QPainter &p) const
    {
        const QColor colour(0, 0, 0, int(0.15 * 255));
        const QRectF shadow = QRectF(box())
                                  .translated(0, kShadowOffset)
                                  .adjusted(-kShadowSpread, -kShadowSpread, kShadowSpread, kShadowSpread);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(shadow, 12 + kShadowSpread, 12 + kShadowSpread);
        p.setBrush(Qt::NoBrush);
        const double sigma = kShadowBlur / 2.0;
        // The strength of the rings follows a bell curve with sigma 6: the innermost has about
        // 99.7 % of the shadow colour's alpha, the twelfth about 16 %. The corner radius grows
        // with the distance so that the rings stay parallel.
        for (int i = 0; i < kShadowBlur; ++i) {
            const double fade = std::exp(-(i + 0.5) * (i + 0.5) / (2 * sigma * sigma));
            p.setPen(QPen(withOpacity(colour, colour.alphaF() * fade), 1.0));
            const double out = i + 0.5;
            p.drawRoundedRect(shadow.adjusted(-out, -out, out, out), 12 + kShadowSpread + out,
                              12 + kShadowSpread + out);
        }
    }

    QMap<QString, QList<SyncProgressEntry>> m_progress;
};

} // namespace

OnHoverContextMenu::OnHoverContextMenu(SyncProgressSource *source, QWidget *parent)
    : QWidget(parent), m_source(source), m_animation(new QVariantAnimation(this)), m_spin(new QTimer(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The cast holds because showTooltip puts nothing but a SyncProgressCard into m_card;
        // without a card it yields null and the tick does nothing.
        if (auto *card = static_cast<SyncProgressCard *>(m_card.data())) {
            card->opacity = value.toDouble();
            card->scale = 0.9 + 0.1 * value.toDouble();
            card->update();
        }
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // Only the end of a fade-out removes the card. m_card is cleared at once while the
        // deletion waits for the event loop, so the next showTooltip builds a fresh card.
        if (m_animation->direction() == QAbstractAnimation::Backward) {
            m_cardShown = false;
            if (m_card)
                m_card->deleteLater();
            m_card = nullptr;
        }
    });
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms make a full turn in 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    if (source) {
        connect(source, &SyncProgressSource::isSyncingChanged, this, &OnHoverContextMenu::render);
        connect(source, &SyncProgressSource::progressChanged, this, [this] {
            if (auto *card = static_cast<SyncProgressCard *>(m_card.data())) {
                card->setProgress(m_source->getAllSyncProgress());
                placeCard();
            }
        });
    }
    render();
}

OnHoverContextMenu::~OnHoverContextMenu()
{
    // The card is a child of the window, not of the badge, so it would outlive the badge. If the
    // window has deleted it first, the QPointer is null and the delete does nothing.
    delete m_card.data();
}

double OnHoverContextMenu::cardOpacity() const
{
    auto *card = static_cast<SyncProgressCard *>(m_card.data());
    return card ? card->opacity : 0.0;
}

QRect OnHoverContextMenu::cardBox() const
{
    auto *card = static_cast<SyncProgressCard *>(m_card.data());
    return card ? card->box().translated(card->pos()) : QRect();
}

double OnHoverContextMenu::cardScale() const
{
    auto *card = static_cast<SyncProgressCard *>(m_card.data());
    return card ? card->scale : 0.9;
}

double OnHoverContextMenu::calculateTooltipPosition(double windowWidth)
{
    // Above a width of 1050 this is 40 % of the width less 400, so 1200 gives 80; narrower windows
    // get the minimum of 20.
    return std::max(20.0, windowWidth - 0.6 * windowWidth - 400);
}

void OnHoverContextMenu::showTooltip()
{
    if (!m_source || !m_source->isSyncing())
        return;
    if (!m_card) {
        QWidget *host = window();
        auto *card = new SyncProgressCard(m_source->getAllSyncProgress(), host);
        m_card = card;
        placeCard();
        card->show();
        card->raise();
    }
    m_cardShown = true;
    m_animation->setDirection(QAbstractAnimation::Forward);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // start() does nothing while a fade-out still runs; with the direction already changed, the
    // fade then turns round at its present value instead of beginning again at 0.
    m_animation->start();
}

void OnHoverContextMenu::hideTooltip()
{
    if (!m_card) {
        m_cardShown = false;
        return;
    }
    m_animation->setDirection(QAbstractAnimation::Backward);
    // A fade-in that still runs just turns back from where it is; a finished one has to be started
    // again, from its end.
    if (m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
}

QSize OnHoverContextMenu::sizeHint() const
{
    return QSize(20, 20);
}

void OnHoverContextMenu::paintEvent(QPaintEvent *)
{
    if (!m_source || !m_source->isSyncing())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &t = currentTheme();
    paintRoundedBox(p, QRectF(rect()), 6, withOpacity(t.primary, 0.1), Qt::transparent, 0);
    p.setPen(QPen(t.primary, 2));
    p.drawArc(QRectF(4, 4, 12, 12), -m_angle * 16, 270 * 16);
}

void OnHoverContextMenu::enterEvent(QEnterEvent *event)
{
    showTooltip();
    QWidget::enterEvent(event);
}

void OnHoverContextMenu::leaveEvent(QEvent *event)
{
    hideTooltip();
    QWidget::leaveEvent(event);
}

void OnHoverContextMenu::render()
{
    const bool syncing = m_source && m_source->isSyncing();
    setFixedSize(syncing ? QSize(20, 20) : QSize(0, 0));
    setVisible(syncing);
    if (syncing) {
        m_spin->start();
    } else {
        m_spin->stop();
        // The badge and its card go as soon as the synchronisation ends.
        m_animation->stop();
        // stop() does not emit finished(), so the card has to be deleted here and not by the
        // handler of the fade-out.
        delete m_card.data();
        m_card = nullptr;
        m_cardShown = false;
    }
    update();
}

void OnHoverContextMenu::placeCard()
{
    if (!m_card || !window())
        return;
    const QPoint badge = mapTo(window(), QPoint(0, 0));
    // For a badge at x 1000 in a window 1200 wide the right edge is 1000 + 20 - 80 = 940, so the
    // box starts at 620 and the widget, with its shadow room, at 606.
    const double right = badge.x() + width() - calculateTooltipPosition(window()->width());
    // The card's box, not its shadow, keeps the distances.
    const QMargins room = SyncProgressCard::kShadowRoom;
    const int boxWidth = m_card->width() - room.left() - room.right();
    m_card->move(int(right - boxWidth) - room.left(), badge.y() + 30 - room.top());
}

} // namespace zavoriz

#include "moc_on_hover_context_menu.cpp"

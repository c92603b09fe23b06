/*
 * Lays a column of notification cards over a content widget. The content fills the widget through
 * its layout, while the column stays outside that layout and is placed by hand. Each change of the
 * controller's list runs render(), which throws the cards away, builds new ones from the list and
 * calls placeCards(); a resize only places the column again. A card's close button asks the
 * controller to dismiss the item, so the list stays the one source of what is shown.
 */
#include "common_components/views/floating_notifications.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/material_icons.h"
#include "common_components/notification_controller.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// One notification: surface colour, 0.5 outline border, corners of 4, a soft shadow. Its kind's
// icon takes the primary colour of the theme shown (restyled on a theme switch).
class NotificationCard final : public QWidget, public KitControl {
public:
    NotificationCard(const NotificationItem &item, NotificationController &controller, QWidget *parent)
        : QWidget(parent)
    {
        const ThemeColors &t = currentTheme();
        setObjectName(QStringLiteral("notificationCard"));
        setMaximumWidth(400);
        setMinimumWidth(320);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(0);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        m_icon =
            new ZavorizIcon(materialIcon(item.type == NotificationType::Notice ? u"info" : u"system_update"),
                            16, t.primary, this);
        top->addWidget(m_icon);
        auto *title = new QLabel(item.title, this);
        title->setFont(textFont(TextStyle::SmallTitle));
        // The stretch gives the title the spare width, which pushes the close button to the right
        // edge.
        top->addWidget(title, 1);
        // Copied because the button's handler runs long after `item`, a reference, has gone. The
        // controller is captured by reference and has to outlive the card.
        const QString id = item.id;
        auto *close = new ZavorizIconButton(materialIcon(u"close"), [&controller, id] { controller.dismiss(id); }, 16, this);
        close->setObjectName(QStringLiteral("closeNotification"));
        top->addWidget(close);
        layout->addLayout(top);
        layout->addSpacing(8);
        auto *message = new QLabel(item.message, this);
        message->setWordWrap(true);
        message->setFont(textFont(TextStyle::SmallBody));
        layout->addWidget(message);
        if (!item.actions.isEmpty()) {
            layout->addSpacing(16);
            auto *actions = new QHBoxLayout;
            // The stretch before the buttons keeps them at the right.
            actions->addStretch(1);
            for (const NotificationAction &action : item.actions) {
                actions->addSpacing(8);
                actions->addWidget(new ZavorizTextButton(action.label, action.onPressed, this));
            }
            layout->addLayout(actions);
        }
    }

    void refreshKitStyle() override
    {
        m_icon->setColor(currentTheme().primary);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shadow is four faint boxes on top of each other, 2 pixels lower than the card. They
        // grow from an inset of 3 with corners of 5 to an inset of 0 with corners of 8, so the
        // overlap is darkest near the card and fades outwards.
        for (int i = 1; i <= 4; ++i)
            paintRoundedBox(p, QRectF(rect()).adjusted(4 - i, 4 - i + 2, i - 4, i - 4 + 2), 4 + i, QColor(0, 0, 0, 10), Qt::transparent, 0);
        // The card's own box is 3 pixels inside the widget, which leaves the shadow its room;
        // placeCards() counts on this 3.
        paintRoundedBox(p, QRectF(rect()).adjusted(3, 3, -3, -3), 4, t.surface, t.outline, 0.5);
    }

private:
    ZavorizIcon *m_icon = nullptr;
};

}  // namespace

FloatingNotifications::FloatingNotifications(NotificationController &controller, QWidget *content, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    // A child of this widget but not in its layout, so it floats over the content instead of
    // taking space from it.
    m_column = new QWidget(this);
    m_column->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    connect(&controller, &NotificationController::itemsChanged, this, &FloatingNotifications::render);
    // Shows what the list holds already, for which no signal comes.
    render();
}

void FloatingNotifications::render()
{
    // Deleting a card also takes it out of the column's layout, so only the list of pointers is
    // left to clear.
    qDeleteAll(m_cards);
    m_cards.clear();
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    for (const NotificationItem &item : m_controller.items()) {
        auto *card = new NotificationCard(item, m_controller, m_column);
        column->addWidget(card, 0, Qt::AlignRight);
        m_cards.append(card);
    }
    // An empty column is hidden, so it does not lie over the content and catch its clicks.
    m_column->setVisible(!m_cards.isEmpty());
    placeCards();
}

void FloatingNotifications::placeCards()
{
    m_column->adjustSize();
    const QSize size = m_column->sizeHint();
    // The 3 makes up for the card's inset, so the painted box, not the widget, ends 16 from the
    // edges. At a width of 800 a column of 320 starts at 467 and ends at 787; the box ends at 784.
    m_column->setGeometry(width() - 16 - size.width() + 3, height() - 16 - size.height() + 3, size.width(), size.height());
    // Keeps the column above the content, its sibling.
    m_column->raise();
}

void FloatingNotifications::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the column, so it has to follow the corner from here.
    placeCards();
}

}  // namespace zavoriz

#include "moc_floating_notifications.cpp"

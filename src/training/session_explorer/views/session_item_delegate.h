#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTimer>

#include <vector>

namespace zavoriz {

class SessionExplorerListModel;
class TrainingSessionSearchTag;

// Paints the rows of the explorer's month list: a month header (icon, "2024 May", the count and
// a turning chevron) and a session card (date, a "more" button, the type with its icon, the
// metrics line and the tag chips, wrapped onto as many lines as they need), framed in the session's workbench
// colour while it is in the workbench; the frame fades in and out over 300 ms and the hovered card is tinted
// and grows a little (to 1.02 over 150 ms). A header changes its colours and shape over 150 ms and turns its
// chevron over 200 ms; the cards of a month opening or closing show as much of the month's body
// as the model gives, from its top edge, fading with it. Nothing is a widget: every row is
// painted. UI thread.
class SessionItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    SessionItemDelegate(SessionExplorerListModel &model, QObject *parent = nullptr);

    // The user's date pattern for the session dates.
    void setDatePattern(const QString &pattern) { m_datePattern = pattern; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The "more" button of a session card drawn in `rowRect`.
    static QRect moreButtonRect(const QRect &rowRect);
    // The card of a session row (the row without its margins).
    static QRect cardRect(const QRect &rowRect);
    // One tag chip of a session card: its place, from the top left of the chips' area, and the
    // name it shows (shortened only when it is too long for a line of its own).
    struct TagChipPlace {
        QRect rect;
        QString name;
    };
    // The chips of a card's tags, wrapped onto as many lines as `width` needs.
    static std::vector<TagChipPlace> layoutTagChips(const std::vector<TrainingSessionSearchTag> &tags,
                                                    int width);
    // The type icon's name: the bike for every cycling type ("cycling", a bike profile such as
    // "road", "ROAD_BIKING"), the dumbbell for strength training, and one common glyph, a
    // stopwatch, for every other type, runs and swims included.
    static const char *sessionTypeIcon(const QString &type);
    // The scale of a card `elapsedMs` after the pointer entered it (or left it): from 1.0 to 1.02
    // (or back) with an ease-out curve over 150 ms.
    static double hoverScaleAt(bool entering, qint64 elapsedMs);
    static constexpr int hoverMs = 150;
    // The scale the session's card is drawn at now.
    double hoverScale(const QString &sessionId) const;
    // The pointer is over that session's card now (empty: over none); paint calls it.
    void setHoveredSession(const QString &sessionId) const;
    static constexpr int headerMs = 150;
    static constexpr int chevronMs = 200;
    // How far a month header has gone towards its highlighted colours (hovered or expanded),
    // towards its expanded shape, and how far its chevron has turned towards pointing down; each
    // 0 to 1, as last painted.
    double headerHighlight(const QString &monthKey) const { return rampNow(QLatin1Char('h') + monthKey); }
    double headerShape(const QString &monthKey) const { return rampNow(QLatin1Char('s') + monthKey); }
    double chevronTurn(const QString &monthKey) const { return rampNow(QLatin1Char('c') + monthKey); }

signals:
    // A fade is running: the rows must be painted again.
    void repaintNeeded();

private:
    struct Fade {
        QColor from;
        QColor to;
        QElapsedTimer clock;
    };
    // A value easing from `from` to `to` over `ms` from `start` (model clock).
    struct Ramp {
        double from;
        double to;
        qint64 start;
        int ms;
    };
    double rampNow(const QString &key) const;
    // The ramp's value now, turned towards `target` when that changed; a ramp first asked for
    // starts at its target.
    double ramp(const QString &key, double target, int ms) const;
    bool rampsRunning() const;
    // The width of the chips' area of the cards: the list's row width without the card's margins
    // and padding.
    int chipsWidth() const;
    int fullSessionHeight(int row) const;
    // The height of a session row now: its part of the month body that shows.
    int sessionRowHeight(int row) const;
    void paintMonth(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintSession(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QColor frameColor(const QString &sessionId, const QColor &target) const;

    SessionExplorerListModel &m_model;
    QString m_datePattern = QStringLiteral("yyyy-MM-dd");
    mutable QHash<QString, Fade> m_fades;   // session id to its frame colour's change
    mutable QTimer m_fadeTimer;
    mutable QString m_hoveredId;   // the card growing or grown
    mutable QString m_leavingId;   // the card shrinking back
    mutable QElapsedTimer m_hoverClock;
    mutable QHash<QString, Ramp> m_ramps; // a kind letter and the month key to its ramp
    // Month key to the running sums of its cards' full heights (from 0), for months opening or
    // closing; dropped at every reset of the rows.
    mutable QHash<QString, std::vector<int>> m_bodyOffsets;
    // The row width the cards are laid out for: the list's viewport width, as last asked.
    mutable int m_rowWidth = 280;
};

} // namespace zavoriz

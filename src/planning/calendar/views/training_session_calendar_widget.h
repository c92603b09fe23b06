#pragma once

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace zavoriz {

// What a session block shows of one recorded session.
struct SessionBlockContent {
    QString type;
    QDateTime startTime;
    qint64 durationSeconds = 0;
    std::optional<qint64> heartRate;
    std::optional<double> distance;   // in distanceUnit
    QString distanceUnit = QStringLiteral("km");
};

// Draws a session block into rect: the sport's colour at 10 % with a 60 % border; the full form
// has the type line above the detail line, the compact form one coloured detail line after an
// icon. UI thread.
void paintSessionBlock(QPainter &painter, const QRectF &rect, const SessionBlockContent &content, bool isCompact,
                       const QFont &baseFont);
// "07:30 (1h 5m, 12.3km, 145 bpm)".
QString sessionBlockDetail(const SessionBlockContent &content);

// One recorded session as a small block of the planning calendar's week and month views; a tap
// runs onTap. Keeps no state. UI thread.
class TrainingSessionCalendarWidget final : public QWidget {
    Q_OBJECT
public:
    TrainingSessionCalendarWidget(SessionBlockContent content, bool isCompact, std::function<void()> onTap = {},
                                  QWidget *parent = nullptr);

    const SessionBlockContent &content() const { return m_content; }
    bool isCompact() const { return m_compact; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SessionBlockContent m_content;
    bool m_compact = false;
    std::function<void()> m_onTap;
};

}  // namespace zavoriz

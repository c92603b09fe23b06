#pragma once

#include "core/calculation_type.h"
#include "core/progress_target.h"
#include "common_components/theme/views/application_theme.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;

namespace zavoriz {

class ProgressBarController;

// The segmented bar of a progress target: green segments for the part reached, a percentage
// badge on top and, under it, how long ago the current period began. UI thread.
class TargetProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit TargetProgressBar(QWidget *parent = nullptr);

    void setProgress(double target, double value, std::optional<ProgressTargetGranularity> granularity,
                     const QDateTime &now);

    int segmentCount() const;
    int filledCount() const;
    QString badgeText() const;
    QString relativeText() const;
    // Whether the row of the period's start and "now" fits under the track in the height the
    // bar has; a bar without it (a card of one slot) gives both texts in its tooltip.
    bool showsPeriodRow() const;
    // The track and its segments, in the bar's coordinates: each segment at least 2 wide and
    // no narrower than the space after it, where the width allows.
    QRectF trackRect() const;
    QList<QRectF> segmentRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double ratio() const;
    int periodRowHeight() const;
    // The track's top: 14 where the whole bar fits, less down to 0 where the height is short,
    // and centred where not even the period row fits.
    double trackTop() const;
    void updatePeriodTooltip();

    double m_target = 0;
    double m_value = 0;
    std::optional<ProgressTargetGranularity> m_granularity;
    QDateTime m_now;
};

// The ring of a progress target with its percentage in the centre. UI thread.
class ProgressRing final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget *parent = nullptr);

    void setProgress(double progress);
    QColor ringColor() const;
    QString centreText() const;

    QSize sizeHint() const override { return {140, 140}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
};

// The content of a progress-bar widget: the linear bar or the ring with "<value> / <target>"
// beside it, by the controller's widget type; follows the controller and the theme. UI thread.
class ProgressBar final : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit ProgressBar(ProgressBarController *controller, QWidget *parent = nullptr);

    bool isCircular() const;
    TargetProgressBar *linear() const { return m_linear; }
    ProgressRing *ring() const { return m_ring; }
    QString valueText() const;
    // The prompt shown instead of the ring while no calculation type is set ("" otherwise).
    QString promptText() const;

    // The value box and the prompt take the colours of the theme switched to.
    void refreshKitStyle() override { render(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void fitValue();

    QPointer<ProgressBarController> m_controller;
    QStackedLayout *m_stack = nullptr;
    TargetProgressBar *m_linear = nullptr;
    QWidget *m_circular = nullptr;
    ProgressRing *m_ring = nullptr;
    QLabel *m_value = nullptr;
    bool m_showsValue = false;
    QLabel *m_prompt = nullptr;
};

} // namespace zavoriz

#pragma once

#include <QWidget>

class QVariantAnimation;

namespace zavoriz {

// Three jumping dots (cyan accent, radius 4) in a 40 x 32 box, shown in place of a button while
// work runs: a dot rises 10 pixels in 200 ms and sinks in 200 ms, the next starts as it reaches
// the top, and the first starts again when the third is down. UI thread.
class ZavorizLoadingDots final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cycleMs = 800;

    explicit ZavorizLoadingDots(QWidget *parent = nullptr);

    // How high dot `index` (0..2) is lifted at `elapsedMs` into the cycle, in pixels.
    static double dotLift(int index, int elapsedMs);

    QSize sizeHint() const override { return {40, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_animation = nullptr;
    int m_elapsed = 0;
};

} // namespace zavoriz

#pragma once

// What a person would find wrong in a shown window, found by walking its widgets and by
// recording every text its widgets draw:
// - a text that does not fit where it is drawn (cut by its widget's edge or by the box it was
//   drawn into), or that was shortened with "…" by a label or button without a tooltip that
//   shows it whole;
// - two texts drawn over each other;
// - a visible widget smaller than the least size it asks for (its minimum size, else its
//   minimum size hint, or the height its width needs);
// - a child reaching outside its parent without a scroll area between them, and a form or page
//   that scrolls sideways;
// - a text whose colour is too close to the colour behind it (contrast under 3:1);
// - a pop-up window that reaches outside the main window.
// Texts that scrolling brings into view are judged as if shown (their contrast only where they
// are on screen). Texts hidden under another widget (a dialog's barrier, an in-app window) are
// not judged, nor the contrast of disabled controls (they may be faint), nor text editors (they
// scroll).
// Charts drawn by QCustomPlot are drawn once more for the record, since they paint from a
// buffer. UI thread; cheap enough to run on every view of a journey.

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace zavoriz::testing {

enum class LayoutFindingKind {
    CutText,
    ElidedWithoutTooltip,
    OverlappingText,
    TooSmall,
    OutsideParent,
    ScrollsSideways,
    LowContrast,
    OutsideWindow,
};

struct LayoutFinding {
    LayoutFindingKind kind;
    QString widget;   // the widget's path, as class names and object names from the outermost
    QString text;     // the text concerned, when there is one
    QString detail;   // what was measured
};

struct LayoutAuditOptions {
    // Only the widgets inside this one (it included) and their texts are judged; the whole root
    // when null. A dialog or in-app window is judged alone, the window around it for the picture.
    const QWidget *focus = nullptr;
    double minimumContrast = 3.0;
};

// Judges the shown window (or pop-up) `root`.
QList<LayoutFinding> auditLayout(QWidget &root, const LayoutAuditOptions &options = {});

// A pop-up or other window of its own that must lie inside the main window.
QList<LayoutFinding> auditPlacement(const QWidget &popup, const QWidget &mainWindow);

const char *layoutFindingKindName(LayoutFindingKind kind);
// One finding a line, for a failure message.
QString describeLayoutFindings(const QList<LayoutFinding> &findings);

// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(unsigned int rgb1, unsigned int rgb2);

}  // namespace zavoriz::testing

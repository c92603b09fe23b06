// The layout check finds each kind of fault on a small window made for it, and nothing on the
// same window laid out well.

#include "support/layout_audit.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace zavoriz::testing {
namespace {

// A window of 300 x 200 with a light background and a column layout; shown offscreen.
struct AuditWindow {
    // Declared before `column`, whose initialiser calls `window.get()`. The window is the Qt
    // parent of its layout and of the widgets added to it, so they go when this pointer deletes
    // it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *column = new QVBoxLayout(window.get());

    AuditWindow()
    {
        // `show()` still lays out the children and marks them visible, but no window appears on
        // the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(0xfa, 0xfa, 0xfa));
        palette.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        window->resize(300, 200);
    }
    // Call it after the case has added its widgets: `show()` and the event pass give them their
    // final geometry, which the audit then measures.
    QList<LayoutFinding> audit()
    {
        window->show();
        QCoreApplication::processEvents();
        return auditLayout(*window);
    }
};

int countOf(const QList<LayoutFinding> &findings, LayoutFindingKind kind)
{
    return int(std::count_if(findings.begin(), findings.end(), [kind](const LayoutFinding &f) { return f.kind == kind; }));
}

// A widget that paints one text at a place of its choosing.
class PaintedText final : public QWidget {
public:
    // `at` is the left end of the text's baseline, not the top of its box, so a y of 20 stands the
    // text inside the 30 pixel height.
    PaintedText(QString text, QPoint at, QColor color = QColor(0x20, 0x20, 0x20))
        : m_text(std::move(text)), m_at(at), m_color(color)
    {
        // The fixed size stops the layout from stretching the widget, so the room right of `at` is
        // known: a text that starts at x = 40 has 80 pixels.
        setFixedSize(120, 30);
    }
    QString m_text;
    QPoint m_at;
    QColor m_color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.drawText(m_at, m_text);
    }
};

// A widget that paints texts turned up by 45 degrees, `spacing` pixels apart along its width,
// as a chart's turned axis labels stand.
class TurnedTexts final : public QWidget {
public:
    TurnedTexts(int count, int spacing) : m_count(count), m_spacing(spacing) { setFixedSize(280, 120); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QColor(0x20, 0x20, 0x20));
        for (int i = 0; i < m_count; ++i) {
            painter.save();
            // Moving before turning keeps the spacing along the widget's own width. With a spacing
            // of 40 the texts start at x = 20, 60, 100 and 140. Turned by 45 degrees, neighbouring
            // baselines then lie about 28 pixels apart, while a spacing of 6 leaves only about 4,
            // less than the height of a line.
            painter.translate(20 + i * m_spacing, 100);
            // A negative angle turns counter-clockwise, so the text climbs to the right from y =
            // 100 and needs the height above it.
            painter.rotate(-45);
            // One `arg` call fills both places marked %1: for i = 0 the text is "10:00
            // (07:10:00)".
            painter.drawText(QPointF(0, 0), QStringLiteral("%1:00 (07:%1:00)").arg(10 + i));
            painter.restore();
        }
    }

private:
    int m_count;
    int m_spacing;
};

struct AuditCase {
    const char *name;
    // Runs before the window is shown. Widgets it creates must end up under the window, through
    // the column or as direct children, or the audit will not meet them.
    std::function<void(AuditWindow &)> build;
    LayoutFindingKind kind;
    // Zero asks for more than a missing `kind`: the test then wants no findings of any kind.
    int expected;   // findings of that kind
};

class LayoutAuditCases : public ::testing::TestWithParam<AuditCase> {};

TEST_P(LayoutAuditCases, FindsWhatIsWrongAndNothingElse)
{
    const AuditCase &c = GetParam();
    AuditWindow w;
    c.build(w);
    const QList<LayoutFinding> findings = w.audit();
    // Where a fault is expected, only findings of `c.kind` are counted, so a side effect of
    // another kind does not fail the case. The whole list is printed on failure to show such
    // extras.
    EXPECT_EQ(countOf(findings, c.kind), c.expected) << describeLayoutFindings(findings).toStdString();
    if (c.expected == 0)
        EXPECT_TRUE(findings.isEmpty()) << describeLayoutFindings(findings).toStdString();
}

// Only the width is fixed; the height is left to the layout. The label has no parent until the
// caller puts it into a layout.
QLabel *fixedLabel(const QString &text, int width)
{
    auto *label = new QLabel(text);
    label->setFixedWidth(width);
    return label;
}

// A scroll area over a column of `rows` labels "Row 0", "Row 1", ... and then `last`, if any.
QScrollArea *scrolledRows(int rows, QWidget *last = nullptr)
{
    auto *area = new QScrollArea;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (int i = 0; i < rows; ++i)
        column->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
    // Placed after the rows, so with enough of them it starts out below the visible part.
    if (last)
        column->addWidget(last);
    area->setWidget(content);
    // The content follows the width of the viewport but is not squeezed below its minimum size, so
    // a tall column scrolls instead of being pressed together.
    area->setWidgetResizable(true);
    return area;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LayoutAuditCases,
    ::testing::Values(
        AuditCase{"label_cut",
                  [](AuditWindow &w) {
                      w.column->addWidget(
                          fixedLabel(QStringLiteral("A label far too long for its place"), 60));
                  },
                  LayoutFindingKind::CutText, 1},
        // Turned texts side by side are parallel strips: their boxes across the axes meet,
        // the texts do not; only strips that cross one another are texts over each other.
        AuditCase{"turned_texts_apart", [](AuditWindow &w) { w.column->addWidget(new TurnedTexts(4, 40)); },
                  LayoutFindingKind::OverlappingText, 0},
        AuditCase{"turned_texts_over_each_other",
                  [](AuditWindow &w) { w.column->addWidget(new TurnedTexts(2, 6)); },
                  LayoutFindingKind::OverlappingText, 1},
        AuditCase{"label_fits",
                  [](AuditWindow &w) { w.column->addWidget(fixedLabel(QStringLiteral("Short"), 120)); },
                  LayoutFindingKind::CutText, 0},
        AuditCase{"button_cut",
                  [](AuditWindow &w) {
                      auto *button = new QPushButton(QStringLiteral("+ Add Metric to the list"));
                      button->setFixedWidth(70);
                      w.column->addWidget(button);
                  },
                  LayoutFindingKind::CutText, 1},
        AuditCase{"elided_with_tooltip",
                  [](AuditWindow &w) {
                      // The "…" is already in the string, since QLabel does not shorten text
                      // itself. The width of 120 is there so that the text fits and only the
                      // tooltip decides.
                      QLabel *label = fixedLabel(QStringLiteral("A long na…"), 120);
                      label->setToolTip(QStringLiteral("A long name"));
                      w.column->addWidget(label);
                  },
                  LayoutFindingKind::ElidedWithoutTooltip, 0},
        AuditCase{"painted_elided_without_tooltip",
                  [](AuditWindow &w) {
                      w.column->addWidget(new PaintedText(QStringLiteral("00:47…"), QPoint(4, 20)));
                  },
                  LayoutFindingKind::ElidedWithoutTooltip, 1},
        AuditCase{"painted_past_its_edge",
                  [](AuditWindow &w) {
                      // The text starts at x = 40 in a widget 120 pixels wide, so it has 80 pixels
                      // before the widget's edge clips it.
                      w.column->addWidget(
                          new PaintedText(QStringLiteral("2026-10-01 Morning run"), QPoint(40, 20)));
                  },
                  LayoutFindingKind::CutText, 1},
        AuditCase{"painted_over_each_other",
                  [](AuditWindow &w) {
                      auto *painted = new PaintedText(QStringLiteral("00:00:00"), QPoint(4, 20));
                      w.column->addWidget(painted);
                      auto *second = new PaintedText(QStringLiteral("00:00:10"), QPoint(24, 20), QColor(0x20, 0x20, 0x20));
                      // As a child without a background of its own, it is drawn after `painted`
                      // and lets that text show through. Both baselines lie at y = 20 and the
                      // starts are 20 pixels apart, less than the width of the first text.
                      second->setParent(painted);
                      // Replaces the 120 pixels set by the constructor, so the child stays within
                      // its parent.
                      second->setFixedSize(100, 30);
                      second->move(0, 0);
                      second->setAttribute(Qt::WA_TransparentForMouseEvents);
                  },
                  LayoutFindingKind::OverlappingText, 1},
        AuditCase{"squeezed_field",
                  [](AuditWindow &w) {
                      // Placed by hand, lower than a line of text.
                      auto *field = new QLineEdit(w.window.get());
                      // The field is a child of the window but not in the column, so no layout
                      // restores its height.
                      field->setGeometry(10, 10, 200, 4);
                  },
                  LayoutFindingKind::TooSmall, 1},
        AuditCase{"child_outside",
                  [](AuditWindow &w) {
                      auto *box = new QWidget;
                      box->setFixedSize(100, 40);
                      w.column->addWidget(box);
                      auto *child = new QLabel(QStringLiteral("x"), box);
                      // The child spans x = 80 to 140 in a box 100 pixels wide, so 40 pixels reach
                      // outside; its height fits. The box has no layout that would move it back.
                      child->setGeometry(80, 10, 60, 20);
                  },
                  LayoutFindingKind::OutsideParent, 1},
        AuditCase{"child_in_a_scroll_area", [](AuditWindow &w) { w.column->addWidget(scrolledRows(20)); },
                  LayoutFindingKind::OutsideParent, 0},
        AuditCase{"form_scrolls_sideways",
                  [](AuditWindow &w) {
                      auto *area = new QScrollArea;
                      auto *content = new QWidget;
                      // Twice the window's width of 300. A resizable scroll area does not shrink
                      // its content below this minimum, so it has to scroll sideways.
                      content->setMinimumWidth(600);
                      area->setWidget(content);
                      area->setWidgetResizable(true);
                      w.column->addWidget(area);
                  },
                  LayoutFindingKind::ScrollsSideways, 1},
        AuditCase{"cut_below_the_fold",
                  [](AuditWindow &w) {
                      // Thirty rows do not fit into a window 200 pixels high, so the cut label
                      // comes into view only by scrolling.
                      w.column->addWidget(scrolledRows(
                          30, fixedLabel(QStringLiteral("A label far too long for its place"), 60)));
                  },
                  LayoutFindingKind::CutText, 1},
        AuditCase{"scrolled_rows_beside_a_footer",
                  [](AuditWindow &w) {
                      // A sidebar: a list that scrolls above a footer; the rows hidden below the
                      // fold lie where the footer is, but scrolling never shows them there.
                      QScrollArea *area = scrolledRows(30);
                      area->setFixedHeight(120);
                      w.column->addWidget(area);
                      w.column->addWidget(new QLabel(QStringLiteral("Not signed in")));
                      // The stretch takes the spare height, which keeps the footer right below the
                      // list, where the hidden rows would continue.
                      w.column->addStretch(1);
                  },
                  LayoutFindingKind::OverlappingText, 0},
        AuditCase{"faint_text",
                  [](AuditWindow &w) {
                      // On the window's background of 0xfa grey this text has a contrast of about
                      // 1.1, well under the default minimum of 3.0.
                      w.column->addWidget(new PaintedText(QStringLiteral("Templates"), QPoint(4, 20),
                                                          QColor(0xee, 0xee, 0xee)));
                  },
                  LayoutFindingKind::LowContrast, 1},
        AuditCase{"text_under_a_covering_widget",
                  [](AuditWindow &w) {
                      w.column->addWidget(fixedLabel(QStringLiteral("A label far too long for its place"), 60));
                      auto *cover = new QWidget(w.window.get());
                      // Without a filled background the cover would be transparent and the cut
                      // label would still be seen through it.
                      cover->setAutoFillBackground(true);
                      // The window already has its size of 300 x 200 here, set in the constructor,
                      // so the cover spans all of it before the window is shown.
                      cover->setGeometry(w.window->rect());
                      cover->raise();
                  },
                  LayoutFindingKind::CutText, 0},
        AuditCase{"chart_ticks_over_each_other",
                  [](AuditWindow &w) {
                      auto *plot = new QCustomPlot;
                      plot->setFixedSize(260, 150);
                      QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
                      for (int i = 0; i < 12; ++i)
                          ticker->addTick(i, QStringLiteral("00:00:%1").arg(i * 10, 2, 10, QLatin1Char('0')));
                      plot->xAxis->setTicker(ticker);
                      // Brings all twelve ticks into view. Even across the full 260 pixels the
                      // eleven gaps would be under 24 pixels wide, too narrow for labels such as
                      // "00:00:10".
                      plot->xAxis->setRange(0, 11);
                      w.column->addWidget(plot);
                      // The plot paints from a buffer, which this fills with the new ticks and
                      // range.
                      plot->replot();
                  },
                  LayoutFindingKind::OverlappingText,
                  1}), // one finding for the axis, however many labels meet
    [](const auto &info) { return std::string(info.param.name); });

TEST(LayoutAudit, ContrastRatioOfBlackOnWhiteIsTwentyOne)
{
    // Relative luminance is 1 for white and 0 for black, and the ratio adds 0.05 to both: 1.05 /
    // 0.05 = 21.
    EXPECT_NEAR(contrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(qRgb(255, 255, 255), qRgb(255, 255, 255)), 1.0, 0.01);
}

TEST(LayoutAudit, APopupReachingPastTheWindowIsFound)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    // Without a parent its geometry is in screen coordinates, like the window's, so the two can be
    // compared directly.
    QWidget popup(nullptr, Qt::Popup);
    // The pop-up spans x = 300 to 600 and the window ends at 500, so it sticks out by 100 pixels
    // on the right only. The second geometry ends at x = 350 and y = 250, inside the window.
    popup.setGeometry(300, 150, 300, 100);
    EXPECT_EQ(auditPlacement(popup, window).size(), 1);
    popup.setGeometry(150, 150, 200, 100);
    EXPECT_TRUE(auditPlacement(popup, window).isEmpty());
}

}  // namespace
}  // namespace zavoriz::testing

/*
 * Checks where a wrapping row layout puts its items and which sizes it reports. Each table case
 * builds a host with fixed-size children, asks for the height at a width, applies a geometry of
 * that size and compares the shown children's rectangles in order. A separate test covers the size
 * hint and minimum size. The host stays unshown, since the geometry is set directly.
 */
#include "common_components/views/flow_layout.h"

#include <gtest/gtest.h>

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

namespace zavoriz {
namespace {

struct FlowCase {
    const char *name;
    int spacing;
    int rowSpacing;
    bool alignBottom;
    QMargins margins;
    int width;
    std::vector<QSize> items;
    std::vector<bool> hidden;       // per item; missing entries are shown
    std::vector<QRect> expected;    // per shown item, in order
    // Includes the top and bottom margins, and is also the height passed to setGeometry.
    int expectedHeight;
};

class FlowLayoutArrange : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowLayoutArrange, PlacesItemsInWrappingRows)
{
    const FlowCase &c = GetParam();
    QWidget host;
    auto *flow = new FlowLayout(&host, c.spacing, c.rowSpacing, c.alignBottom);
    flow->setContentsMargins(c.margins);
    std::vector<QWidget *> shown;
    for (size_t i = 0; i < c.items.size(); ++i) {
        auto *item = new QWidget(&host);
        item->setFixedSize(c.items[i]);
        // The host is never shown, so isVisible() is false for all items; only this explicit hide
        // sets some apart.
        if (i < c.hidden.size() && c.hidden[i])
            item->setHidden(true);
        else
            shown.push_back(item);
        flow->addWidget(item);
    }

    EXPECT_EQ(flow->heightForWidth(c.width), c.expectedHeight);
    flow->setGeometry(QRect(0, 0, c.width, c.expectedHeight));
    // Stops the test on a count mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(shown.size(), c.expected.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i]->geometry(), c.expected[i]) << "item " << i;
}

// At width 84 two 40 px items with a gap of 4 end exactly at the edge (40 + 4 + 40), so they share
// a row; at 83 the second wraps to y = 20 + 4 = 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowLayoutArrange,
    ::testing::Values(
        FlowCase{"wraps_when_the_next_item_does_not_fit", 4, 4, false, {}, 100,
                 {{40, 20}, {40, 20}, {40, 20}}, {},
                 {{0, 0, 40, 20}, {44, 0, 40, 20}, {0, 24, 40, 20}}, 44},
        FlowCase{"an_item_ending_exactly_at_the_edge_stays", 4, 4, false, {}, 84,
                 {{40, 20}, {40, 20}, {40, 20}}, {},
                 {{0, 0, 40, 20}, {44, 0, 40, 20}, {0, 24, 40, 20}}, 44},
        FlowCase{"one_pixel_short_wraps", 4, 4, false, {}, 83,
                 {{40, 20}, {40, 20}}, {},
                 {{0, 0, 40, 20}, {0, 24, 40, 20}}, 44},
        FlowCase{"rows_take_their_own_gap_and_tallest_item", 8, 2, false, {}, 100,
                 {{50, 10}, {40, 30}, {60, 10}}, {},
                 {{0, 0, 50, 10}, {58, 0, 40, 30}, {0, 32, 60, 10}}, 42},
        FlowCase{"bottom_alignment_shares_the_row_bottom", 4, 4, true, {}, 100,
                 {{30, 10}, {30, 20}}, {},
                 {{0, 10, 30, 10}, {34, 0, 30, 20}}, 20},
        FlowCase{"hidden_items_take_no_place", 4, 4, false, {}, 100,
                 {{40, 20}, {90, 20}, {40, 20}}, {false, true, false},
                 {{0, 0, 40, 20}, {44, 0, 40, 20}}, 20},
        FlowCase{"an_item_wider_than_the_row_keeps_a_row_of_its_own", 4, 4, false, {}, 50,
                 {{80, 20}, {20, 10}}, {},
                 {{0, 0, 80, 20}, {0, 24, 20, 10}}, 34},
        FlowCase{"margins_inset_the_rows", 6, 6, false, {5, 6, 7, 8}, 100,
                 {{40, 20}, {40, 20}, {40, 20}}, {},
                 {{5, 6, 40, 20}, {51, 6, 40, 20}, {5, 32, 40, 20}}, 60},
        FlowCase{"no_items_leave_only_the_margins", 4, 4, false, {1, 2, 3, 4}, 100, {}, {}, {}, 6}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FlowLayout, SizeHintIsOneRowOfTheShownItems)
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 6, 6);
    flow->setContentsMargins(1, 2, 3, 4);
    for (const QSize size : {QSize(40, 20), QSize(30, 25), QSize(50, 10)}) {
        auto *item = new QWidget(&host);
        item->setFixedSize(size);
        flow->addWidget(item);
    }
    // Widths add up and heights take the tallest, plus margins: 136 x 31. The minimum needs only
    // the widest item: 54 x 31.
    EXPECT_EQ(flow->sizeHint(), QSize(40 + 6 + 30 + 6 + 50 + 1 + 3, 25 + 2 + 4));
    EXPECT_EQ(flow->minimumSize(), QSize(50 + 1 + 3, 25 + 2 + 4));
}

}  // namespace
}  // namespace zavoriz

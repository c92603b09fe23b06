/*
 * Builds the small tag views from fixed names and colour texts and checks what they report:
 * colour, dot, close icon, divider and size. Most checks read a widget that is never shown, while
 * the hover and screenshot tests place theirs in a ViewHost window, because a popup card and a
 * picture need a real layout. Tags come either as TagModel values from tagNamed or as loose value
 * maps, which is how the chip list takes them. No state passes from one test to the next.
 */
#include "tags/views/tag_chips.h"
#include "tags/views/tag_color_container.h"
#include "tags/views/tag_views_test_support.h"

#include "common_components/theme/theme_fonts.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace zavoriz {
namespace {

using testing::ViewHost;

// One name serves as both id and custom name, with its lower-case form as type code: "Race" gives
// the code "race". Without a third argument the comment stays unset, which is what the divider
// test relies on.
TagModel tagNamed(const QString &name, const QString &color, std::optional<QString> comment = {})
{
    return TagModel{.integration = QStringLiteral("zavoriz"), .id = name, .tagTypeCode = name.toLower(),
                    .comment = std::move(comment), .customName = name, .color = color};
}

TEST(TagChips, EachViewReadsTheColourByItsOwnRule)
{
    // The same text "#808080" gives grey in the chip but the fallback 0xFF9E9E9E in the simple
    // display, so the two must not be merged into one colour parser.
    EXPECT_EQ(TagChipSquared(QStringLiteral("#808080"), QStringLiteral("Grey")).color().rgba(), 0xFF808080u);
    EXPECT_EQ(TagDisplaySimple(tagNamed(QStringLiteral("Grey"), QStringLiteral("#808080"))).dotColor().rgba(), 0xFF9E9E9Eu);
    EXPECT_EQ(TagChipSquared(QStringLiteral("teal"), QStringLiteral("?")).color().rgba(), 0xFF3B82F6u);
    EXPECT_EQ(TagColorContainer(QStringLiteral("#80ff0000")).color().rgba(), 0x80FF0000u);
    // Decimal text is the whole ARGB number: 4294198070 is 0xFFF44336, opaque red. Text that is no
    // number falls back to grey here, whereas the chip above falls back to blue.
    EXPECT_EQ(TagColorContainer(QStringLiteral("4294198070")).color().rgba(), 0xFFF44336u);
    EXPECT_EQ(TagColorContainer(QStringLiteral("no number")).color().rgba(), 0xFF9E9E9Eu);
}

TEST(TagChips, ScaleShrinksTheDotAndOnlyARemoveActionAddsTheCloseIcon)
{
    TagChipSquared half(QStringLiteral("0xff2196f3"), QStringLiteral("Race"), 0.5, true);
    EXPECT_DOUBLE_EQ(half.dotDiameter(), 4.0);
    EXPECT_FALSE(half.hasCloseIcon());
    EXPECT_TRUE(half.closeIconRect().isEmpty());
    int removed = 0;
    TagChipSquared removable(QStringLiteral("0xff2196f3"), QStringLiteral("Race"), 1.0, true, [&] { ++removed; });
    EXPECT_TRUE(removable.hasCloseIcon());
    // Both chips share name, scale and colour, so the extra width can only come from the room kept
    // for the close icon.
    EXPECT_GT(removable.sizeHint().width(), TagChipSquared(QStringLiteral("0xff2196f3"), QStringLiteral("Race"), 1.0, true).sizeHint().width());
}

TEST(TagChips, ListNamesChipsByCustomNameThenTypeCodeThenUnknown)
{
    // The maps lose one key after another, so each chip has to take the next name in the fallback
    // order. The empty map also lacks a colour and ends up opaque black, not the blue of an
    // unreadable text.
    const ValueList maps{
        Value::map({{"color", "#ff0000"}, {"customName", "Race"}, {"tagTypeCode", "race"}}),
        Value::map({{"color", "0xff00ff00"}, {"tagTypeCode", "tag_sauna"}}),
        Value::map({}),
    };
    TagChipList list(maps);
    const QList<TagChipSquared *> chips = list.chips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->name(), QStringLiteral("Race"));
    EXPECT_EQ(chips[1]->name(), QStringLiteral("tag_sauna"));
    EXPECT_EQ(chips[2]->name(), QStringLiteral("Unknown"));
    EXPECT_EQ(chips[2]->color().rgba(), 0xFF000000u);
    EXPECT_TRUE(chips[2]->showsDot());
}

TEST(TagChips, LabelShowsADividerOnlyWithAComment)
{
    EXPECT_FALSE(TagDisplaySimple(tagNamed(QStringLiteral("Race"), QStringLiteral("0xff2196f3"))).showsDivider());
    EXPECT_TRUE(TagDisplaySimple(tagNamed(QStringLiteral("Race"), QStringLiteral("0xff2196f3"), QStringLiteral("10k"))).showsDivider());
}

TEST(TagChips, OverflowCounterListsTheHiddenTagsWhileHovered)
{
    ViewHost host(500, 300);
    std::vector<TagModel> hidden;
    for (const char *name : {"Race", "Sick", "Travel", "Altitude", "Heat"})
        hidden.push_back(tagNamed(QString::fromLatin1(name), QStringLiteral("4294198070")));
    auto *counter = new OverflowedTagWidget(hidden);
    host.layout->addWidget(counter, 0, Qt::AlignLeft | Qt::AlignTop);
    host.layout->addStretch(1);
    QApplication::processEvents();
    EXPECT_EQ(counter->count(), 5);
    // The card exists only while the pointer is over the counter, so it must be null before the
    // enter event.
    EXPECT_EQ(counter->card(), nullptr);

    // Sending the event straight to the widget makes the hover independent of where the real
    // pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(counter, &enter);
    ASSERT_NE(counter->card(), nullptr);
    EXPECT_TRUE(counter->isHovered());
    const QList<QLabel *> labels = counter->card()->findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Hidden Tags (5)"));
    EXPECT_EQ(counter->card()->findChildren<TagChipSquared *>().size(), 5);
    // The counter's bottom edge is mapped into window coordinates, so the card has to open below
    // the counter and not cover it.
    EXPECT_GE(counter->card()->geometry().top(), counter->mapTo(host.window.get(), QPoint(0, counter->height())).y());
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_overflow"));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(counter, &leave);
    EXPECT_EQ(counter->card(), nullptr);
    EXPECT_FALSE(counter->isHovered());

    // With nothing hidden the counter asks for no room at all in its layout.
    OverflowedTagWidget none({});
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
}

TEST(TagChips, Screenshot)
{
    ViewHost host(640, 260);
    const QFontMetrics fm(textFont(TextStyle::SmallLabel));
    // Checks that the label font has a glyph for a plain letter before pictures are taken with it.
    EXPECT_TRUE(fm.inFont(QLatin1Char('R')));
    auto *row = new QHBoxLayout;
    row->addWidget(new TagChipSquared(QStringLiteral("4294198070"), QStringLiteral("Race"), 1.0, true));
    row->addWidget(new TagChipSquared(QStringLiteral("#808080"), QStringLiteral("Template"), 1.0, true, [] {}));
    row->addWidget(new TagChipSquared(QStringLiteral("0xff4caf50"), QStringLiteral("Sauna"), 0.7, true));
    row->addWidget(new TagChipSquared(QStringLiteral("unreadable"), QStringLiteral("Fallback blue"), 1.0, false));
    row->addWidget(new TagColorContainer(QStringLiteral("#80ff0000")));
    row->addWidget(new TagColorContainer(QStringLiteral("0xff9c27b0")));
    row->addStretch(1);
    host.layout->addLayout(row);
    host.layout->addWidget(new TagChipList({Value::map({{"color", "0xffff9800"}, {"customName", "Long ride"}}),
                                            Value::map({{"color", "0xff3f51b5"}, {"tagTypeCode", "tag_generic_stress"}}),
                                            Value::map({})}));
    host.layout->addWidget(new TagDisplaySimple(tagNamed(QStringLiteral("Illness"), QStringLiteral("0xffe91e63"),
                                                         QStringLiteral("Cold, two days off"))));
    host.layout->addWidget(new TagDisplaySimple(tagNamed(QStringLiteral("Template"), QStringLiteral("#808080"))));
    host.layout->addStretch(1);
    testing::screenshotBothThemes(*host.window, QStringLiteral("tags_chips"));
}

} // namespace
} // namespace zavoriz

// Tags of workout templates on a real database: the kinds made for a name, their colours, and
// the failure that stores nothing.
#include "planning/templates/template_tag_helpers.h"

#include "data/database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

// Runs the template tag helpers against a database in a temporary directory of its own for each
// test, so no tags carry over between tests. The helpers answer with futures; result() waits for
// the answer and rethrows a stored failure. Kind ids and default colours also depend on the time,
// so those tests pass a fixed time where the helper accepts one.
class TemplateTags : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(TemplateTags, ANameBecomesAKindAttachedToTheTemplate)
{
    const QString id = createAndAddTemplateTag(db, QStringLiteral("t1"), QStringLiteral("Long Run"), QStringLiteral("0xFF10B981")).result();
    // The middle of the id is the creation time, which changes from run to run, so only the two
    // ends are checked.
    EXPECT_TRUE(id.startsWith(QStringLiteral("template_")));
    EXPECT_TRUE(id.endsWith(QStringLiteral("_long_run")));
    const auto tags = getTemplateTagsWithColors(db, QStringLiteral("t1")).result();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].abstractTag.id, id);
    EXPECT_EQ(tags[0].abstractTag.tagTypeCode, "Long Run");
    EXPECT_EQ(tags[0].abstractTag.customName, QStringLiteral("Long Run"));
    EXPECT_EQ(tags[0].abstractTag.integration, "zavoriz_template");
    EXPECT_EQ(tags[0].color(), "0xFF10B981");
    EXPECT_TRUE(getTemplateTagsWithColors(db, QStringLiteral("t2")).result().empty());
}

TEST_F(TemplateTags, KindIdsKeepSpacesAsUnderscoresAndTheTime)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1741327500123);
    // The name is lowercased but not trimmed: the leading space gives the second underscore after
    // the time, the trailing one the final underscore.
    EXPECT_EQ(templateTagKindId(QStringLiteral(" Hill Reps "), at), "template_1741327500123__hill_reps_");
    EXPECT_NE(templateTagKindId(QStringLiteral("a"), at), templateTagKindId(QStringLiteral("a"), at.addMSecs(1)));
}

TEST_F(TemplateTags, DefaultColoursFollowTheMillisecondsModuloEight)
{
    // 800 % 8 is 0 and 807 % 8 is 7, so these are the first and last colours of the eight.
    EXPECT_EQ(defaultTagColorAt(800), "0xFF3B82F6");
    EXPECT_EQ(defaultTagColorAt(807), "0xFF84CC16");
    EXPECT_EQ(getDefaultTagColor().size(), 10);
}

TEST_F(TemplateTags, ADatabaseErrorFailsTheFuture)
{
    // Linux lets nobody create a directory under /proc, not even root, so the database cannot be
    // opened there.
    ZavorizDatabase broken{QStringLiteral("/proc/zavoriz-no-such-dir")};
    QFuture<QString> made = createAndAddTemplateTag(broken, QStringLiteral("t1"), QStringLiteral("x"), QStringLiteral("#808080"));
    EXPECT_ANY_THROW(made.result());
}

}  // namespace
}  // namespace zavoriz

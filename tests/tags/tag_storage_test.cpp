/*
 * Checks the storage of tags, tag kinds and template tags against a fresh database for each test.
 * Writes and reads return futures, and the tests block on them before the next step, so later
 * reads see earlier writes. A failed write throws when its future is waited for. The watches
 * deliver their lists by signal and need a running event loop, which QSignalSpy::wait() provides.
 * Triggers that refuse one chosen statement show that operations of several statements are undone
 * as a whole.
 */
#include "tags/abstract_tag.h"
#include "tags/abstract_tag_model.h"
#include "tags/tag_entity.h"
#include "tags/tag_queries.h"
#include "tags/tag_remove.h"
#include "tags/tag_watch.h"
#include "tags/template_tag_entity.h"

#include "core/service_registry.h"
#include "data/database.h"
#include "data/table_statements.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

const QDateTime kMay1 = QDateTime(QDate(2024, 5, 1), QTime(0, 0));

// An empty code falls back to the id, so kind("k") has the type code "k".
AbstractTag kind(const QString &id, const QString &code = {}, std::optional<QString> name = {})
{
    return AbstractTag{id, code.isEmpty() ? id : code, std::move(name), QStringLiteral("zavoriz"),
                       QStringLiteral("#ff2196f3")};
}

// The tag runs from 01:00 to 02:00 of the given day, and the day itself is stored as start and end
// day. The range queries look at the day, not at these hours.
Tag tagOn(const QString &id, const QString &kindId, const QDateTime &day, std::optional<QString> session = {})
{
    return Tag{id, kindId, day.addSecs(3600), day.addSecs(7200), day, day, std::move(session), std::nullopt,
               QStringLiteral("zavoriz")};
}

QStringList idsOf(const std::vector<TagModel> &tags)
{
    QStringList ids;
    for (const TagModel &t : tags)
        ids << t.id;
    return ids;
}

class TagStorage : public ::testing::Test {
protected:
    qint64 count(const char *table)
    {
        // A table name cannot be bound as a parameter in SQL, so it is joined into the text. The
        // callers pass literals.
        return db.select(QStringLiteral("SELECT count(*) AS n FROM ") + QString::fromLatin1(table))
            .result()
            .at(0)
            .value(QStringLiteral("n"))
            .toInt();
    }

    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

TEST_F(TagStorage, InsertingAnExistingIdReplacesItsValuesAndKeepsOneRow)
{
    insertAbstractTag(db, kind(QStringLiteral("k"))).waitForFinished();
    Tag tag = tagOn(QStringLiteral("t"), QStringLiteral("k"), kMay1, QStringLiteral("s1"));
    insertTag(db, tag).waitForFinished();
    tag.comment = QStringLiteral("hilly");
    // Going back to no session matters here: an update that skipped absent values would leave "s1"
    // in the row, and the comparison at the end would fail.
    tag.sessionId = std::nullopt;
    insertTag(db, tag).waitForFinished();
    EXPECT_EQ(count("tags"), 1);
    const std::vector<TypedTag> all = getAllTypedTags(db).result();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].tag, tag);
}

TEST_F(TagStorage, DateRangeTestsOnlyTheStartDayWithBothBoundsIncluded)
{
    insertAbstractTag(db, kind(QStringLiteral("k"))).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("on"), QStringLiteral("k"), kMay1)).waitForFinished();
    // Starts on 30 April and ends on 1 May, so it overlaps the range below without starting in it.
    Tag before = tagOn(QStringLiteral("before"), QStringLiteral("k"), kMay1.addDays(-1));
    before.endDay = kMay1; // ends inside the range, starts before it
    insertTag(db, before).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("next"), QStringLiteral("k"), kMay1.addDays(1))).waitForFinished();

    // The same day as both bounds selects that day, since both are included.
    EXPECT_EQ(idsOf(getTagsForDateRange(db, kMay1, kMay1).result()), QStringList{QStringLiteral("on")});
    EXPECT_EQ(idsOf(getTagsForDateRange(db, kMay1, kMay1.addDays(1)).result()),
              (QStringList{QStringLiteral("on"), QStringLiteral("next")}));
    // The later day is passed first, and the tags of 30 April, 1 May and 2 May are still found.
    EXPECT_EQ(getTagsForRange(db, kMay1.addDays(1), kMay1.addDays(-1)).result().size(), 3u);
}

TEST_F(TagStorage, ATagWithoutItsKindIsLeftOutOfJoinsButFoundBySessionLookup)
{
    insertAbstractTag(db, kind(QStringLiteral("k"))).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("kept"), QStringLiteral("k"), kMay1, QStringLiteral("s1"))).waitForFinished();
    // The insert succeeds although no kind "gone" exists: unlike template tags, tags may name a
    // missing kind. Reads that join the kind therefore lose such a tag silently.
    insertTag(db, tagOn(QStringLiteral("orphan"), QStringLiteral("gone"), kMay1, QStringLiteral("s1"))).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("day"), QStringLiteral("k"), kMay1)).waitForFinished();

    EXPECT_EQ(idsOf(getTagsForSessions(db, {QStringLiteral("s1"), QStringLiteral("s2")}).result()),
              QStringList{QStringLiteral("kept")});
    // Three tags are stored; "kept" and "day" have a kind, "orphan" has none.
    EXPECT_EQ(getAllTypedTags(db).result().size(), 2u);
    // An empty list of sessions means no tags, not tags of any session.
    EXPECT_TRUE(getTagsForSessions(db, {}).result().empty());

    const auto sessions = getTrainingSessionIdsByTags(
                              db, {QStringLiteral("kept"), QStringLiteral("orphan"), QStringLiteral("day"),
                                   QStringLiteral("unknown")})
                              .result();
    // Four ids are asked for and two are in the map. "day" has no session and "unknown" no row;
    // both are left out instead of getting an empty list, so callers must not expect a key for
    // each id.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions.at(QStringLiteral("orphan")), QStringList{QStringLiteral("s1")});
    EXPECT_EQ(sessions.count(QStringLiteral("day")), 0u);
    EXPECT_TRUE(getTrainingSessionIdsByTags(db, {}).result().empty());
}

TEST_F(TagStorage, UpdatingAKindKeepsItsIdWhateverTheRowSays)
{
    insertAbstractTag(db, kind(QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("Race")))
        .waitForFinished();
    updateAbstractTag(db, QStringLiteral("custom_Race"),
                      kind(QStringLiteral("custom_Racing"), QStringLiteral("Racing"), QStringLiteral("Racing")))
        .waitForFinished();
    // Updating an id that does not exist neither throws nor creates a row, as the single row below
    // shows.
    updateAbstractTag(db, QStringLiteral("missing"), kind(QStringLiteral("x"))).waitForFinished();
    const std::vector<AbstractTag> rows = getAbstractTagRows(db).result();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, QStringLiteral("custom_Race"));
    EXPECT_EQ(rows[0].customName, QStringLiteral("Racing"));
    EXPECT_EQ(getAbstractTags(db).result().at(0).tagTypeCode, QStringLiteral("Racing"));
}

TEST_F(TagStorage, DeletingAKindRemovesItsTemplateTagsTagsAndRowAndTheSessionWatchDropsTheTag)
{
    insertAbstractTag(db, kind(QStringLiteral("race"))).waitForFinished();
    insertAbstractTag(db, kind(QStringLiteral("ill"))).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("t1"), QStringLiteral("race"), kMay1, QStringLiteral("s1"))).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("t2"), QStringLiteral("ill"), kMay1, QStringLiteral("s1"))).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("t3"), QStringLiteral("race"), kMay1)).waitForFinished();
    addTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("race")).waitForFinished();

    QObject owner;
    SessionTagsWatch *watch = getTagsForSessionStream(db, QStringLiteral("s1"), &owner);
    QSignalSpy lists(watch, &SessionTagsWatch::tagsChanged);
    // The first list arrives by signal as well; the watch has to be given time before its tags are
    // read.
    ASSERT_TRUE(lists.wait(10000));
    EXPECT_EQ(idsOf(watch->tags().value()), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));

    deleteAbstractTag(db, QStringLiteral("race")).waitForFinished();
    ASSERT_TRUE(lists.wait(10000));
    EXPECT_EQ(idsOf(watch->tags().value()), QStringList{QStringLiteral("t2")});
    EXPECT_EQ(count("template_tags"), 0);
    // Two of the three tags were of the deleted kind, one in a session and one without. Both are
    // gone, and "t2" stays with its own kind.
    EXPECT_EQ(count("tags"), 1);
    EXPECT_EQ(count("abstract_tags"), 1);
}

TEST_F(TagStorage, DeletingAKindIsAllOrNothing)
{
    insertAbstractTag(db, kind(QStringLiteral("race"))).waitForFinished();
    insertTag(db, tagOn(QStringLiteral("t1"), QStringLiteral("race"), kMay1)).waitForFinished();
    // A trigger that refuses the last of the three deletions.
    db.execute(QStringLiteral("CREATE TRIGGER keep_kinds BEFORE DELETE ON abstract_tags "
                              "BEGIN SELECT RAISE(ABORT, 'kept'); END"))
        .waitForFinished();
    // The refusal reaches the caller as an exception when the future is waited for.
    EXPECT_ANY_THROW(deleteAbstractTag(db, QStringLiteral("race")).waitForFinished());
    // The deletion of the tag comes before the refused one, so finding it here means that it was
    // rolled back.
    EXPECT_EQ(count("tags"), 1);
    EXPECT_EQ(count("abstract_tags"), 1);
}

TEST_F(TagStorage, AnAssignmentIsStoredWholeOrNotAtAll)
{
    insertAbstractTag(db, kind(QStringLiteral("k"))).waitForFinished();
    // A trigger that refuses the second row of the assignment.
    db.execute(QStringLiteral("CREATE TRIGGER refuse_t2 BEFORE INSERT ON tags WHEN NEW.id = 't2' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"))
        .waitForFinished();
    EXPECT_ANY_THROW(insertTags(db, {tagOn(QStringLiteral("t1"), QStringLiteral("k"), kMay1),
                                     tagOn(QStringLiteral("t2"), QStringLiteral("k"), kMay1)})
                         .waitForFinished());
    // The first row had been accepted when the second was refused. A count of 0 shows that the two
    // share one transaction; stored one by one, "t1" would remain.
    EXPECT_EQ(count("tags"), 0);
    // The same two tags go in once the trigger is gone, so the refusal came from it and not from
    // the tags.
    db.execute(QStringLiteral("DROP TRIGGER refuse_t2")).waitForFinished();
    insertTags(db, {tagOn(QStringLiteral("t1"), QStringLiteral("k"), kMay1),
                    tagOn(QStringLiteral("t2"), QStringLiteral("k"), kMay1)})
        .waitForFinished();
    EXPECT_EQ(count("tags"), 2);
}

TEST_F(TagStorage, RegisteredDatabaseServesTheCallsWithoutADatabase)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    // The registry is shared by the whole process. The test needs it without a database at the
    // start and has to take its own out again at the end, or later tests would find it.
    ASSERT_FALSE(registry.isRegistered<ZavorizDatabase>());
    // Lies in a directory of its own, apart from the fixture's database, which stays empty. What
    // the calls without a database return can therefore come just from the registered one.
    auto own = std::make_shared<ZavorizDatabase>(dir.path() + QStringLiteral("/registered"));
    registry.registerNow<ZavorizDatabase>(own);
    insertAbstractTag(*own, kind(QStringLiteral("k"))).waitForFinished();
    insertTag(*own, tagOn(QStringLiteral("t"), QStringLiteral("k"), kMay1, QStringLiteral("s"))).waitForFinished();
    EXPECT_EQ(getTagsForDateRange(kMay1, kMay1).result().size(), 1u);
    EXPECT_EQ(getTagsForSessions({QStringLiteral("s")}).result().size(), 1u);
    removeTag(QStringLiteral("t")).waitForFinished();
    EXPECT_TRUE(getTagsForSessions({QStringLiteral("s")}).result().empty());
    deleteAbstractTag(QStringLiteral("k")).waitForFinished();
    EXPECT_TRUE(getAbstractTags(*own).result().empty());
    registry.unregister<ZavorizDatabase>();
}

TEST_F(TagStorage, KindsWatchDeliversTheListAndEveryChange)
{
    QObject owner;
    AbstractTagsWatch *watch = watchAbstractTags(db, &owner);
    QSignalSpy models(watch, &AbstractTagsWatch::modelsChanged);
    // The first list is delivered even though the table is empty.
    ASSERT_TRUE(models.wait(10000));
    EXPECT_TRUE(watch->rows()->empty());
    insertAbstractTag(db, kind(QStringLiteral("k"))).waitForFinished();
    ASSERT_TRUE(models.wait(10000));
    ASSERT_EQ(watch->rows()->size(), 1u);
    // Tags alone do not concern the list of kinds.
    insertTag(db, tagOn(QStringLiteral("t"), QStringLiteral("k"), kMay1)).waitForFinished();
    // Comes after the tag insert on purpose of the count below: a list caused by the tag would be
    // an extra signal, and the total would not be 3 (the empty list, "k", "k2").
    insertAbstractTag(db, kind(QStringLiteral("k2"))).waitForFinished();
    ASSERT_TRUE(models.wait(10000));
    EXPECT_EQ(watch->rows()->size(), 2u);
    EXPECT_EQ(models.size(), 3);
}

TEST_F(TagStorage, TemplateTagsAreOnePerPairAndReplacedWhole)
{
    insertAbstractTag(db, kind(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("Alpha"))).waitForFinished();
    insertAbstractTag(db, kind(QStringLiteral("b"))).waitForFinished();
    addTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("a")).waitForFinished();
    // The id is made of the template's and the kind's, "tpl_a", so attaching the pair again meets
    // the existing row.
    addTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("a")).waitForFinished();
    std::vector<TemplateTagWithAbstractTag> tags = getTemplateTagsWithAbstractTag(db, QStringLiteral("tpl")).result();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].templateTag.id, QStringLiteral("tpl_a"));
    EXPECT_EQ(tags[0].displayName(), QStringLiteral("Alpha"));

    // Replaces the former list. "b" is given twice and stored once, so three names leave two rows.
    setTemplateTags(db, QStringLiteral("tpl"), {QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("a")})
        .waitForFinished();
    EXPECT_EQ(count("template_tags"), 2);
    // Removing a pair that is not attached changes nothing and does not throw.
    removeTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("zzz")).waitForFinished();
    EXPECT_EQ(count("template_tags"), 2);
    removeTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("b")).waitForFinished();
    EXPECT_EQ(getTemplateTagsWithAbstractTag(db, QStringLiteral("tpl")).result().at(0).abstractTag.id,
              QStringLiteral("a"));
    // An empty list is a valid replacement and clears the template.
    setTemplateTags(db, QStringLiteral("tpl"), {}).waitForFinished();
    EXPECT_EQ(count("template_tags"), 0);
}

// The kind of a template tag is a declared reference: a tag of a kind that does not exist is
// refused, a refused replacement keeps the template's former tags, and a kind still named by a
// template tag cannot go.
TEST_F(TagStorage, TemplateTagsOfAMissingKindAreRefusedAndLeaveTheFormerTags)
{
    insertAbstractTag(db, kind(QStringLiteral("a"))).waitForFinished();
    setTemplateTags(db, QStringLiteral("tpl"), {QStringLiteral("a")}).waitForFinished();

    EXPECT_ANY_THROW(addTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("missing")).waitForFinished());
    // The replacement fails on its new row, yet "tpl_a" is found afterwards, so the removal of the
    // former tags must belong to the same transaction as the inserts.
    EXPECT_ANY_THROW(
        setTemplateTags(db, QStringLiteral("tpl"), {QStringLiteral("missing")}).waitForFinished());
    const std::vector<TemplateTagWithAbstractTag> kept =
        getTemplateTagsWithAbstractTag(db, QStringLiteral("tpl")).result();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].templateTag.id, QStringLiteral("tpl_a"));
    EXPECT_EQ(count("template_tags"), 1);

    // Uses plain SQL because deleteAbstractTag() would remove the template tags first and so would
    // not meet the reference.
    EXPECT_ANY_THROW(
        db.execute(QStringLiteral("DELETE FROM abstract_tags WHERE id = 'a'")).waitForFinished());
    EXPECT_EQ(count("abstract_tags"), 1);
}

TEST_F(TagStorage, AttachingAPairAgainRenewsItsCreatedDate)
{
    insertAbstractTag(db, kind(QStringLiteral("a"))).waitForFinished();
    addTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("a")).waitForFinished();
    // Writes an old date by hand, so that a renewed one is clearly later without the test having
    // to wait for the clock.
    db.execute(QStringLiteral("UPDATE template_tags SET created_date = 86400")).waitForFinished();
    addTemplateTag(db, QStringLiteral("tpl"), QStringLiteral("a")).waitForFinished();
    const std::vector<TemplateTagWithAbstractTag> tags =
        getTemplateTagsWithAbstractTag(db, QStringLiteral("tpl")).result();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_GT(tags[0].templateTag.createdDate.toSecsSinceEpoch(), 86400);
}

TEST_F(TagStorage, NamesResolveToKindsAndMissingOnesAreCreatedOnce)
{
    const QStringList ids =
        getOrCreateAbstractTagIdsByName(db, {QStringLiteral("  Long Ride  "), QStringLiteral("long ride"), QString(" ")})
            .result();
    // Three names give two ids: the blank one is skipped, so the result may be shorter than the
    // input and must not be matched to it by index. The second name finds the kind that the first
    // one created in the same call.
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], ids[1]);
    const std::vector<AbstractTag> rows = getAbstractTagRows(db).result();
    ASSERT_EQ(rows.size(), 1u);
    // The code is the trimmed name in lower case with an underscore for the blank, while the
    // custom name keeps its capitals.
    EXPECT_EQ(rows[0].tagTypeCode, QStringLiteral("long_ride"));
    EXPECT_EQ(rows[0].customName, QStringLiteral("Long Ride"));
    EXPECT_EQ(rows[0].integration, QStringLiteral("zavoriz"));
    EXPECT_EQ(rows[0].color, QStringLiteral("#808080"));
    EXPECT_EQ(rows[0].id.size(), 36);
}

TEST_F(TagStorage, AmbiguousNamesPreferTheFirstCustomNameMatch)
{
    // "Race" is the type code of one kind and the custom name of two others.
    insertAbstractTag(db, kind(QStringLiteral("by_code"), QStringLiteral("RACE"))).waitForFinished();
    insertAbstractTag(db, kind(QStringLiteral("by_name1"), QStringLiteral("x1"), QStringLiteral("race"))).waitForFinished();
    insertAbstractTag(db, kind(QStringLiteral("by_name2"), QStringLiteral("x2"), QStringLiteral("Race"))).waitForFinished();
    insertAbstractTag(db, kind(QStringLiteral("sick"), QStringLiteral("Sick"))).waitForFinished();
    // "Race" fits three kinds. The custom names win over the type code although "by_code" was
    // stored first, and "by_name1" comes before "by_name2". "sICK" fits no custom name and falls
    // back to the code "Sick".
    EXPECT_EQ(getOrCreateAbstractTagIdsByName(db, {QStringLiteral("Race"), QStringLiteral("sICK")}).result(),
              (QStringList{QStringLiteral("by_name1"), QStringLiteral("sick")}));
    // Still the four kinds from above: a name that was found creates nothing.
    EXPECT_EQ(getAbstractTagRows(db).result().size(), 4u);
}

} // namespace
} // namespace zavoriz

/*
 * Runs the controller that holds the list of tag kinds, and the controller behind the assign-tag
 * dialog, against real databases. The main tests start the controller, write through it, and then
 * wait for the watch to deliver the changed list, because a finished write does not mean that the
 * list already holds it. Failures are provoked with triggers, a dropped column, a renamed table
 * and a path that cannot be opened. They are expected as error text on the controller, while the
 * returned futures still finish.
 */
#include "tags/tag_controller.h"

#include "data/database.h"
#include "tags/abstract_tag.h"
#include "tags/assign_tag_controller.h"
#include "tags/tags_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

using testing::finishes;

// Fixes the integration and the colour so that the tests vary just the id, the type code and the
// custom name.
AbstractTag kindNamed(const QString &id, const QString &code, std::optional<QString> name)
{
    return AbstractTag{id, code, std::move(name), QStringLiteral("zavoriz"), QStringLiteral("#ff2196f3")};
}

// Keeps the order of the list, so comparing the result with a QStringList checks the order as well
// as the content.
QStringList idsOf(const std::vector<AbstractTag> &kinds)
{
    QStringList ids;
    for (const AbstractTag &k : kinds)
        ids << k.id;
    return ids;
}

// The member order matters: the controller is built on the database and the database on the
// directory, and destruction runs the other way round, so the directory is removed last.
class TagControllerTest : public ::testing::Test {
protected:
    // Waits until the controller's list satisfies the condition.
    template <typename Condition>
    bool waitForKinds(Condition condition)
    {
        // The condition is tested before waiting, so a list that already fits returns at once. The
        // 5 seconds apply to one signal and not to the whole loop; a list that does not fit yet
        // leads to another wait.
        QSignalSpy spy(&controller, &TagController::abstractTagsChanged);
        while (!condition(controller.abstractTags())) {
            if (!spy.wait(5000))
                return false;
        }
        return true;
    }
    bool waitForCount(size_t n)
    {
        return waitForKinds([n](const std::vector<AbstractTag> &kinds) { return kinds.size() == n; });
    }

    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    TagController controller{db};
};

TEST_F(TagControllerTest, SuggestsNothingBeforeTheFirstList)
{
    // The kind is already in the table, but initialize() has not been called. Suggestions come
    // from the controller's own list, so even the empty query finds nothing.
    insertAbstractTag(db, kindNamed(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("Alpha"))).waitForFinished();
    EXPECT_TRUE(controller.getAbstractTagSuggestions(QString()).empty());
    EXPECT_TRUE(controller.getAbstractTagSuggestions(QStringLiteral("al")).empty());
}

TEST_F(TagControllerTest, SuggestionsMatchTheDisplayNameIgnoringCase)
{
    insertAbstractTag(db, kindNamed(QStringLiteral("race"), QStringLiteral("competition"), QStringLiteral("Race Day")))
        .waitForFinished();
    insertAbstractTag(db, kindNamed(QStringLiteral("ill"), QStringLiteral("tag_sickness"), std::nullopt)).waitForFinished();
    insertAbstractTag(db, kindNamed(QStringLiteral("trace"), QStringLiteral("trace"), QStringLiteral("trace run")))
        .waitForFinished();
    ASSERT_TRUE(finishes(controller.initialize()));
    ASSERT_TRUE(waitForCount(3));
    // An empty query filters nothing out.
    EXPECT_EQ(controller.getAbstractTagSuggestions(QString()).size(), 3u);
    // The match may lie anywhere in the name: "RAC" is at the start of "Race Day" and inside
    // "trace run".
    EXPECT_EQ(idsOf(controller.getAbstractTagSuggestions(QStringLiteral("RAC"))),
              (QStringList{QStringLiteral("race"), QStringLiteral("trace")}));
    // A kind with a custom name is not found by its type code.
    EXPECT_TRUE(controller.getAbstractTagSuggestions(QStringLiteral("compet")).empty());
    // Without a custom name the kind is found through its type code, here "tag_sickness".
    EXPECT_EQ(idsOf(controller.getAbstractTagSuggestions(QStringLiteral("SICK"))), QStringList{QStringLiteral("ill")});
    EXPECT_TRUE(controller.getAbstractTagSuggestions(QStringLiteral(" race")).empty()); // not trimmed
    EXPECT_FALSE(controller.error().has_value());
}

TEST_F(TagControllerTest, InsertingAnExistingIdUpdatesTheKindAndTheWatchBringsIt)
{
    ASSERT_TRUE(finishes(controller.initialize()));
    ASSERT_TRUE(finishes(controller.insertAbstractTag(kindNamed(QStringLiteral("k"), QStringLiteral("k"), QStringLiteral("Old")))));
    ASSERT_TRUE(waitForCount(1));
    ASSERT_TRUE(finishes(controller.insertAbstractTag(kindNamed(QStringLiteral("k"), QStringLiteral("k"), QStringLiteral("New")))));
    // The size is 1 before and after the second insert, so waiting for the count would return at
    // once with the old row. The condition has to look at the name too.
    ASSERT_TRUE(waitForKinds([](const auto &kinds) { return kinds.size() == 1 && kinds[0].customName == QStringLiteral("New"); }));
    // The row passed in carries another id. The first argument selects the kind, and the check
    // below shows that "k" survives.
    ASSERT_TRUE(finishes(controller.updateAbstractTag(QStringLiteral("k"), kindNamed(QStringLiteral("ignored"), QStringLiteral("k2"), std::nullopt))));
    ASSERT_TRUE(waitForKinds([](const auto &kinds) { return kinds.size() == 1 && kinds[0].tagTypeCode == QStringLiteral("k2"); }));
    EXPECT_EQ(controller.abstractTags()[0].id, QStringLiteral("k"));
}

TEST_F(TagControllerTest, AFailedWriteBecomesTheErrorAndIsNotPassedOn)
{
    ASSERT_TRUE(finishes(controller.initialize()));
    // The trigger aborts inserts into the table with the text "full", which must turn up again in
    // the controller's error. It is created after initialize() so that starting is not affected.
    db.execute(QStringLiteral("CREATE TRIGGER no_kinds BEFORE INSERT ON abstract_tags BEGIN SELECT RAISE(ABORT, 'full'); END"))
        .waitForFinished();
    QSignalSpy errors(&controller, &TagController::errorChanged);
    QFuture<void> insert = controller.insertAbstractTag(kindNamed(QStringLiteral("k"), QStringLiteral("k"), std::nullopt));
    ASSERT_TRUE(finishes(insert));
    EXPECT_EQ(errors.size(), 1);
    ASSERT_TRUE(controller.error().has_value());
    EXPECT_TRUE(controller.error()->startsWith(QLatin1String("Failed to insert tag: "))) << controller.error()->toStdString();
    EXPECT_TRUE(controller.error()->contains(QLatin1String("full")));
}

TEST_F(TagControllerTest, AReadOfTheWatchThatFailsBecomesTheErrorAndKeepsTheList)
{
    ASSERT_TRUE(finishes(controller.initialize()));
    ASSERT_TRUE(finishes(
        controller.insertAbstractTag(kindNamed(QStringLiteral("k"), QStringLiteral("k"), std::nullopt))));
    // The list must hold the kind before the column goes; otherwise the last check could not tell
    // a kept list from one that was never filled.
    ASSERT_TRUE(waitForCount(1));
    // The next read of the kinds asks for a column that is gone; the insert makes the watch read.
    db.execute(QStringLiteral("ALTER TABLE abstract_tags DROP COLUMN color")).waitForFinished();
    QSignalSpy errors(&controller, &TagController::errorChanged);
    db.execute(QStringLiteral(
                   "INSERT INTO abstract_tags (id, tag_type_code, integration) VALUES ('m', 'm', 'zavoriz')"))
        .waitForFinished();
    // The signal may have arrived before this line, and wait() reacts just to new ones, so the
    // spy's existing entries are looked at first.
    ASSERT_TRUE(!errors.isEmpty() || errors.wait(10000));
    ASSERT_TRUE(controller.error().has_value());
    EXPECT_TRUE(controller.error()->startsWith(QLatin1String("Failed to load abstract tags: ")))
        << controller.error()->toStdString();
    EXPECT_TRUE(controller.error()->contains(QLatin1String("color"))) << controller.error()->toStdString();
    // The list still has "k" alone: the failed read neither empties it nor adds "m".
    EXPECT_EQ(controller.abstractTags().size(), 1u);
}

TEST(TagControllerBroken, AnUnopenableDatabaseEndsInitialisationWithoutAFailure)
{
    // Directories cannot be created under /proc on Linux, not even by root, so opening the
    // database fails whatever rights the test runs with.
    ZavorizDatabase broken{QStringLiteral("/proc/zavoriz-no-such-dir")};
    TagController failing{broken};
    QFuture<void> init = failing.initialize();
    ASSERT_TRUE(finishes(init));
    EXPECT_FALSE(init.isCanceled());
    EXPECT_TRUE(failing.abstractTags().empty());
    QSignalSpy errors(&failing, &TagController::errorChanged);
    // The returned future is dropped here, so the failure is observed through the signal alone.
    failing.updateAbstractTag(QStringLiteral("k"), kindNamed(QStringLiteral("k"), QStringLiteral("k"), std::nullopt));
    ASSERT_TRUE(errors.wait(10000));
    EXPECT_TRUE(failing.error()->startsWith(QLatin1String("Failed to update tag: "))) << failing.error()->toStdString();
}

TEST(TagControllerBroken, TypedTagsThatCannotBeReadBecomeTheError)
{
    ZavorizDatabase broken{QStringLiteral("/proc/zavoriz-no-such-dir")};
    TagController failing{broken};
    ASSERT_TRUE(finishes(failing.loadTypedTags()));
    ASSERT_TRUE(failing.error().has_value());
    EXPECT_TRUE(failing.error()->startsWith(QLatin1String("Failed to load typed tags: "))) << failing.error()->toStdString();
}

// The assign-tag dialog's two failures: the kinds cannot be read, or the tags cannot be stored.
struct AssignFailureCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    const char *broken;  // the statement that breaks the database before the step
    bool assign;         // false: loading the kinds fails; true: storing the tags does
    const char *message; // the start of the dialog's message
    const char *error;   // in the message: the database's error
};

class AssignTagFailure : public ::testing::TestWithParam<AssignFailureCase> {};

TEST_P(AssignTagFailure, ShowsTheMessageWithTheErrorAndStoresNothing)
{
    const AssignFailureCase &c = GetParam();
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    db.execute(
          QStringLiteral("INSERT INTO abstract_tags (id, tag_type_code, custom_name, integration, color) "
                         "VALUES ('custom_Race', 'Race', 'Race', 'zavoriz', '#ff2196f3')"))
        .waitForFinished();
    // Breaking the database comes after the kind is stored, because the insert above needs the
    // table under its usual name.
    db.execute(QString::fromUtf8(c.broken)).waitForFinished();
    AssignTagState state;
    state.date = QDateTime(QDate(2024, 5, 1), QTime(18, 30));
    state.selectedTags = {
        kindNamed(QStringLiteral("custom_Race"), QStringLiteral("Race"), QStringLiteral("Race"))};
    AssignTagController assign(db, state);
    QSignalSpy errors(&assign, &AssignTagController::errorChanged);
    if (c.assign) {
        QFuture<std::optional<std::vector<TagModel>>> stored = assign.performAssignment();
        ASSERT_TRUE(finishes(stored));
        // A failed assignment is reported as an empty optional and not as an exception, and the
        // loading flag has to be down again afterwards.
        EXPECT_FALSE(stored.result().has_value());
        EXPECT_FALSE(assign.isLoading());
    } else {
        // Loading is followed through the error signal, so the spy has to exist before this call.
        assign.loadTags();
        ASSERT_TRUE(errors.wait(10000));
        EXPECT_TRUE(assign.availableTags().empty());
    }
    ASSERT_TRUE(assign.state().errorMessage.has_value());
    EXPECT_TRUE(assign.state().errorMessage->startsWith(QString::fromUtf8(c.message)))
        << assign.state().errorMessage->toStdString();
    EXPECT_TRUE(assign.state().errorMessage->contains(QString::fromUtf8(c.error)))
        << assign.state().errorMessage->toStdString();
    EXPECT_EQ(db.select(QStringLiteral("SELECT id FROM tags")).result().size(), 0u);
}

// After the rename the rows still exist but not under the name that is read, and SQLite's message
// names the missing table. That is why "abstract_tags" is the expected text.
INSTANTIATE_TEST_SUITE_P(
    Steps, AssignTagFailure,
    ::testing::Values(
        AssignFailureCase{"loading_the_kinds", "ALTER TABLE abstract_tags RENAME TO old_abstract_tags", false,
                          "Failed to load tags: ", "abstract_tags"},
        AssignFailureCase{
            "storing_the_tags",
            "CREATE TRIGGER no_tags BEFORE INSERT ON tags BEGIN SELECT RAISE(ABORT, 'full'); END", true,
            "Failed to assign tag: ", "full"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz

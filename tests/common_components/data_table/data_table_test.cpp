/*
 * Checks the functions that shape a table (columns for a width, date pattern, ordering, cutting
 * and sorting of rows) and then the controller that loads rows and tags and changes them. The
 * controller tests give it a widget and data source functions that write down queries, deletions
 * and tag changes, start a fetch, and wait until it is idle before reading its state. What the
 * sources were asked counts as much as what came back. Failures are injected as failed futures,
 * which are expected back as log lines, emptied rows or returned error texts.
 */
#include "home/widgets/data_table/data_table_data.h"
#include "home/widgets/data_table/data_table_with_data_query_controller.h"
#include "app/await_future.h"
#include "utils/future_chain.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zavoriz {
namespace {

// One width case. `name` becomes the suffix of the test's name, so it must be unique and hold only
// letters, digits and underscores, as googletest demands.
struct ColumnsCase {
    const char *name;
    QStringList columns;
    double width;
    QStringList visible;
    // The requested columns that are not shown: six asked for and two shown gives 4.
    int hidden;
};

class VisibleColumns : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(VisibleColumns, ShowsAsManyMetricColumnsAsTheWidthLeaves)
{
    const ColumnsCase &c = GetParam();
    const VisibleTableColumns visible = calculateVisibleColumns(c.columns, c.width);
    EXPECT_EQ(visible.columns, c.visible);
    EXPECT_EQ(visible.hiddenCount, c.hidden);
}

const QStringList kSeven{"a", "b", "c", "d", "e", "f", "g"};
// At 500 two metric columns fit, but with "tags" among the requested ones only "a" stays beside
// it: the tags column takes room and is itself kept, even ahead of the earlier "b". Seven columns
// lose one at 899 and none at 1000. A lone column stays at 700, and a lone "tags" at 300.
INSTANTIATE_TEST_SUITE_P(
    Widths, VisibleColumns,
    ::testing::Values(ColumnsCase{"w500_two", {"a", "b", "c"}, 500, {"a", "b"}, 1},
                    ColumnsCase{"w500_tags_one", {"a", "b", "tags", "c", "d", "e"}, 500, {"a", "tags"}, 4},
                    ColumnsCase{"w1000_all", kSeven, 1000, kSeven, 0},
                    ColumnsCase{"w899_six", kSeven, 899, {"a", "b", "c", "d", "e", "f"}, 1},
                    ColumnsCase{"w700_four", kSeven, 700, {"a", "b", "c", "d"}, 3},
                    ColumnsCase{"few_columns", {"a"}, 700, {"a"}, 0},
                    ColumnsCase{"only_tags", {"tags"}, 300, {"tags"}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TableDatePattern, DropsTheTimePart)
{
    EXPECT_EQ(tableDatePattern(QStringLiteral("dd.MM.yyyy HH:mm")), QStringLiteral("dd.MM.yyyy"));
    // An empty pattern falls back to a full date format, so the caller can use the result without
    // a check of its own.
    EXPECT_EQ(tableDatePattern(QString()), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(tableDatePattern(QStringLiteral("yyyy-MM-dd")), QStringLiteral("yyyy-MM-dd"));
}

// Builds a training row at 8:00 on the given day of March 2025. `day` has to be 1 to 31, otherwise
// the QDate is invalid.
Value session(const char *id, std::optional<double> distance, int day)
{
    Value row = Value::map({{"domainType", "training"},
                            {"garmin.training.id", id},
                            {"id", id},
                            {"date", Value(QDateTime(QDate(2025, 3, day), QTime(8, 0)))}});
    // Without a distance the key is left out altogether: this is the missing value the ordering
    // tests need, not a zero.
    if (distance)
        row["garmin.training.distance"] = *distance;
    return row;
}

TEST(OrderAndCutTableRows, OrdersLongestFirstWithMissingLastThenCuts)
{
    const ValueList rows{session("a", 5.0, 1), session("b", std::nullopt, 2), session("c", 12.0, 3), session("d", 8.0, 4)};
    // Distances are 5, none, 12 and 8. With no order type the result is descending, so it runs c,
    // d, a, and then b, which has no distance.
    const ValueList ordered = orderAndCutTableRows(rows, QStringLiteral("garmin.training.distance"), std::nullopt, std::nullopt);
    ASSERT_EQ(ordered.size(), 4u);
    EXPECT_EQ(ordered[0]["id"].toQString(), QStringLiteral("c"));
    EXPECT_EQ(ordered[3]["id"].toQString(), QStringLiteral("b"));
    // Ascending order starts at 5.0: a missing distance does not pass for the smallest value here,
    // while sortTableRows() below puts it first.
    const ValueList cut = orderAndCutTableRows(rows, QStringLiteral("garmin.training.distance"), OrderType::Ascending, 2);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0]["id"].toQString(), QStringLiteral("a"));
    EXPECT_EQ(orderAndCutTableRows(rows, std::nullopt, std::nullopt, std::nullopt), rows);
}

// A list ordered by a key no row holds (the ready-made dashboards' session lists order by
// "startTime", which the query's rows name otherwise) comes in the rows' own time order: newest
// first by default, so the cut keeps the most recent sessions and not any five of the year.
TEST(OrderAndCutTableRows, AKeyNoRowHoldsOrdersByTheRowsTime)
{
    ValueList rows;
    // 11 and 28 share no factor, so (i * 11) % 28 takes each value from 0 to 27 once: i = 0, 1, 2,
    // 3, 4 gives the days 1, 12, 23, 6, 17. No day repeats, so the expected order is unambiguous.
    for (int i = 0; i < 28; ++i) // the days of March 1 to 28, shuffled
        rows.push_back(session(QByteArray::number(i).constData(), 10.0, (i * 11) % 28 + 1));
    // The limit must apply after the ordering: the first five rows as given are the days 1, 12,
    // 23, 6 and 17, while 28 down to 24 are expected.
    const ValueList newest = orderAndCutTableRows(rows, QStringLiteral("startTime"), std::nullopt, 5);
    ASSERT_EQ(newest.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(newest[size_t(i)]["date"].toDateTime().date(), QDate(2025, 3, 28 - i));
    const ValueList oldest = orderAndCutTableRows(rows, QStringLiteral("startTime"), OrderType::Ascending, 3);
    ASSERT_EQ(oldest.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(oldest[size_t(i)]["date"].toDateTime().date(), QDate(2025, 3, 1 + i));
}

TEST(SortTableRows, RowsWithoutDateSortAsNowAndTagsByCount)
{
    ValueList rows{session("a", 1.0, 1), Value::map({{"id", "nodate"}}), session("c", 3.0, 3)};
    // Descending by date with "now" fixed at April 1: the row without a date counts as that
    // moment, later than March 3, and comes first. Passing the time in keeps the result
    // independent of the clock.
    sortTableRows(rows, TableSortKind::Date, QString(), false, QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
    EXPECT_EQ(rows[0]["id"].toQString(), QStringLiteral("nodate"));
    sortTableRows(rows, TableSortKind::Metric, QStringLiteral("garmin.training.distance"), true);
    EXPECT_EQ(rows[0]["id"].toQString(), QStringLiteral("nodate"));
    EXPECT_EQ(rows[2]["id"].toQString(), QStringLiteral("c"));
    // Index 0 is the row "nodate" only because of the sort above. Its two tags put it ahead of the
    // others, which have none, in a descending sort.
    rows[0]["tags"] = Value::list({1, 2});
    sortTableRows(rows, TableSortKind::Tags, QString(), false);
    EXPECT_EQ(rows[0]["id"].toQString(), QStringLiteral("nodate"));
}

// Data sources that answer from `rows` and note what they were asked. The functions from sources()
// keep a pointer to this object, so it must stay in place and outlive the controllers that use
// them. `rows` and `fail` are read when a query runs, so a test can change them between two
// fetches.
struct RecordingSources {
    ValueList rows;
    // One entry for each call, with the ids joined by commas in the order asked, so that both the
    // number of queries and their ids can be checked.
    QStringList tagQueries;
    QList<bool> combining;
    QStringList removed;
    std::vector<Tag> storedTags;
    QStringList removedTags;
    bool fail = false;

    WidgetDataSources sources()
    {
        WidgetDataSources s;
        s.metricQuery = [this](const QStringList &, const DateTimeRange &, const MetricQueryOptions &options) {
            // Noted before the failure check, so a failing query is recorded too.
            combining << options.performDateCombining;
            if (fail)
                return failedFuture<ValueList>(std::make_exception_ptr(std::runtime_error("no database")));
            return readyFuture(rows);
        };
        s.tagsForSessions = [this](const QStringList &ids) {
            tagQueries << ids.join(QLatin1Char(','));
            TagModel tag;
            // One tag for the first id, however many were asked for. value(0) gives an empty
            // string for an empty list, where an index access would be out of range.
            tag.sessionId = ids.value(0);
            return readyFuture(std::vector<TagModel>{tag});
        };
        s.deleteTrainingSession = [this](const QString &id) {
            removed << id;
            return QtFuture::makeReadyFuture();
        };
        s.abstractTags = [] {
            AbstractTagModel kind;
            kind.id = QStringLiteral("race");
            kind.tagTypeCode = QStringLiteral("race");
            return readyFuture(std::vector<AbstractTagModel>{kind});
        };
        s.insertTag = [this](const Tag &tag) {
            storedTags.push_back(tag);
            return QtFuture::makeReadyFuture();
        };
        s.removeTag = [this](const QString &id) {
            removedTags << id;
            return QtFuture::makeReadyFuture();
        };
        return s;
    }
};

ZavorizWidget listWidget(QStringList columns)
{
    ZavorizWidget widget;
    widget.id = QStringLiteral("list");
    widget.type = ZavorizWidgetType::TrainingList;
    widget.columns = std::move(columns);
    widget.orderBy = QStringLiteral("garmin.training.distance");
    widget.maxItems = 2;
    return widget;
}

// Runs the event loop until loading ends, for at most 40 waits of 50 ms, which is 2 seconds.
// stateChanged ends a wait early, and isLoading() is then asked again instead of taking the signal
// as the end. A timeout returns quietly, so the caller's own checks have to notice it.
void waitIdle(DataTableWithDataQueryController &controller)
{
    for (int i = 0; i < 40 && controller.isLoading(); ++i)
        QSignalSpy(&controller, &DataTableWithDataQueryController::stateChanged).wait(50);
}

TEST(DataTableController, LoadsTagsOfAllListedSessionsBeforeTheCut)
{
    RecordingSources recording;
    recording.rows = {session("a", 5.0, 1), session("b", 7.0, 1), session("c", 12.0, 3)};
    DataTableWithDataQueryController controller(DomainType::Training,
                                                listWidget({"garmin.training.distance", "tags"}), recording.sources());
    // Handing the controller its own widget starts the first fetch.
    controller.updateWidget(controller.widget());
    waitIdle(controller);
    ASSERT_EQ(controller.rows().size(), 2u);
    EXPECT_EQ(controller.rows()[0]["id"].toQString(), QStringLiteral("c"));
    // The widget's limit is 2, yet one query asks for the tags of all three sessions, in the order
    // of their distances 12, 7 and 5.
    EXPECT_EQ(recording.tagQueries, QStringList{QStringLiteral("c,b,a")});
    EXPECT_EQ(controller.tags().size(), 1u);
    // Two sessions of one day stay two rows: the list never combines days.
    EXPECT_EQ(recording.combining, QList<bool>{false});
}

TEST(DataTableController, WithoutTheTagsColumnNoTagQueryRuns)
{
    RecordingSources recording;
    recording.rows = {session("a", 5.0, 1)};
    DataTableWithDataQueryController controller(DomainType::Training, listWidget({"garmin.training.distance"}),
                                                recording.sources());
    controller.updateWidget(controller.widget());
    waitIdle(controller);
    EXPECT_TRUE(recording.tagQueries.isEmpty());
    controller.setMaxItems(std::nullopt);
    waitIdle(controller);
    EXPECT_EQ(controller.rows().size(), 1u);
}

TEST(DataTableController, AFailedQueryEmptiesTheRows)
{
    RecordingSources recording;
    recording.rows = {session("a", 5.0, 1)};
    DataTableWithDataQueryController controller(DomainType::Training, listWidget({"garmin.training.distance"}),
                                                recording.sources());
    controller.updateWidget(controller.widget());
    waitIdle(controller);
    ASSERT_EQ(controller.rows().size(), 1u);
    // The source reads this flag on its next call, so the fetch that setColumns() starts fails.
    // The row of the earlier fetch must not stay on show.
    recording.fail = true;
    // Made before the failing fetch starts, so that its message is caught.
    const zavoriz::testing::LogCapture log;
    controller.setColumns({"garmin.training.duration"});
    waitIdle(controller);
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching data: no database"))) << log.messages().join('\n').toStdString();
    EXPECT_TRUE(controller.rows().empty());
    EXPECT_FALSE(controller.isLoading());
}

TEST(DataTableController, RemovingDeletesOnlyTrainingRowsWithATextId)
{
    // The id as the list's query gives it: under "id" or under a key holding "id".
    const struct {
        Value row;
        DomainType domain;
        // The ids expected to reach deleteTrainingSession(). An empty list means the call ends
        // without touching the source.
        QStringList removed;
    } cases[] = {
        {session("a", 1.0, 1), DomainType::Training, {QStringLiteral("a")}},
        {Value::map({{"zavoriz.training.id", "b"}, {"zavoriz.training.distance", 5.0}}),
         DomainType::Training,
         {QStringLiteral("b")}},
        {Value::map({{"id", 5}}), DomainType::Training, {}},
        {Value::map({{"zavoriz.training.distance", 5.0}}), DomainType::Training, {}},
        {session("c", 1.0, 1), DomainType::Sleep, {}},
    };
    for (const auto &c : cases) {
        RecordingSources recording;
        DataTableWithDataQueryController controller(c.domain, listWidget({}), recording.sources());
        // A row that cannot be removed gives no error either, just an empty optional. In the last
        // case the row itself says "training" and has a text id, but the controller is for Sleep:
        // the list's domain decides.
        const std::optional<QString> error = testing::awaitFuture(controller.removeRow(c.row));
        EXPECT_FALSE(error.has_value());
        EXPECT_EQ(recording.removed, c.removed) << c.row.toString().toStdString();
    }
}

TEST(DataTableController, AFailedRemovalGivesItsError)
{
    RecordingSources recording;
    WidgetDataSources sources = recording.sources();
    // Replaced in the copy before the controller gets it; the other functions still record into
    // `recording`.
    sources.deleteTrainingSession = [](const QString &) {
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("database is locked")));
    };
    DataTableWithDataQueryController controller(DomainType::Training, listWidget({}), sources);
    const zavoriz::testing::LogCapture log;
    // The caller gets the failure as a returned text and not as an exception, and the log names
    // the session.
    const std::optional<QString> error = testing::awaitFuture(controller.removeRow(session("a", 1.0, 1)));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("database is locked"))) << error->toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Could not remove the session a")))
        << log.messages().join('\n').toStdString();
}

TEST(DataTableController, TheTagChoicesOfATrainingRowAreItsSessionsTagsAndEveryKind)
{
    RecordingSources recording;
    DataTableWithDataQueryController controller(DomainType::Training, listWidget({}), recording.sources());
    const auto choices = testing::awaitFuture(controller.loadTagChoices(session("a", 1.0, 1)));
    EXPECT_EQ(recording.tagQueries, QStringList{QStringLiteral("a")});
    ASSERT_EQ(choices.tags.size(), 1u);
    EXPECT_EQ(choices.tags[0].sessionId, QStringLiteral("a"));
    ASSERT_EQ(choices.kinds.size(), 1u);
    EXPECT_EQ(choices.kinds[0].id, QStringLiteral("race"));

    // The row passed here is a training row as well, but a sleep list offers neither tags nor
    // kinds.
    DataTableWithDataQueryController sleeps(DomainType::Sleep, listWidget({}), recording.sources());
    const auto none = testing::awaitFuture(sleeps.loadTagChoices(session("b", 1.0, 1)));
    EXPECT_TRUE(none.tags.empty());
    EXPECT_TRUE(none.kinds.empty());
}

TEST(DataTableController, AKindPutOnARowTagsItsSessionAtTheRowsDate)
{
    RecordingSources recording;
    DataTableWithDataQueryController controller(DomainType::Training, listWidget({}), recording.sources());
    AbstractTagModel kind;
    kind.id = QStringLiteral("race");
    const std::optional<QString> error = testing::awaitFuture(controller.addTag(session("a", 1.0, 4), kind));
    EXPECT_FALSE(error.has_value());
    ASSERT_EQ(recording.storedTags.size(), 1u);
    // The reference stays valid because removeTag() below adds to removedTags; another push into
    // storedTags could move the vector's elements.
    const Tag &tag = recording.storedTags.front();
    EXPECT_FALSE(tag.id.isEmpty());
    EXPECT_EQ(tag.abstractTagId, QStringLiteral("race"));
    EXPECT_EQ(tag.sessionId, QStringLiteral("a"));
    EXPECT_EQ(tag.integration, QStringLiteral("zavoriz"));
    EXPECT_FALSE(tag.comment.has_value());
    // The row has a single moment, March 4 at 8:00, so start, end and both days take that same
    // value, with the time of day kept.
    const QDateTime day(QDate(2025, 3, 4), QTime(8, 0));
    EXPECT_EQ(tag.startTime, day);
    EXPECT_EQ(tag.endTime, day);
    EXPECT_EQ(tag.startDay, day);
    EXPECT_EQ(tag.endDay, day);

    EXPECT_FALSE(testing::awaitFuture(controller.removeTag(tag.id)).has_value());
    EXPECT_EQ(recording.removedTags, QStringList{tag.id});
}

TEST(DataTableController, AFailedTaggingGivesItsError)
{
    RecordingSources recording;
    WidgetDataSources sources = recording.sources();
    sources.insertTag = [](const Tag &) {
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("database is locked")));
    };
    DataTableWithDataQueryController controller(DomainType::Training, listWidget({}), sources);
    const zavoriz::testing::LogCapture log;
    // Like removeRow(), addTag() hands a failed write back as text in its result.
    const std::optional<QString> error =
        testing::awaitFuture(controller.addTag(session("a", 1.0, 1), AbstractTagModel{}));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("database is locked"))) << error->toStdString();
}

}  // namespace
}  // namespace zavoriz

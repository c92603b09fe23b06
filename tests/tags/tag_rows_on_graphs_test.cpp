// The tags a graph draws come from the store: the tags of days and of sessions in the graph's
// range, read from a real database, reach the graph's rows and become its markers with their
// stored fields.

#include "tags/tag_queries.h"

#include "common_components/graph/graph_with_data_query_controller.h"
#include "common_components/graph/tags/tag_positioning.h"
#include "data/database.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "tags_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

namespace zavoriz {
namespace {

// Both days lie inside the range of 1 to 7 May that graphWidget() sets.
const QDate kMay2(2024, 5, 2);
const QDate kMay3(2024, 5, 3);

// Gives local time, like the days and ranges compared with it, so the checks do not depend on the
// machine's time zone.
QDateTime at(const QDate &day, int hour)
{
    return QDateTime(day, QTime(hour, 0));
}

class TagRowsOnGraphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This kind has a custom name and the next one has none, so the markers can be checked for
        // both cases.
        insertAbstractTag(db,
                          AbstractTag{QStringLiteral("race"), QStringLiteral("race"), QStringLiteral("Race"),
                                      QStringLiteral("zavoriz"), QStringLiteral("0xFFE53935")})
            .waitForFinished();
        insertAbstractTag(db, AbstractTag{QStringLiteral("easy"), QStringLiteral("easy"), std::nullopt,
                                          QStringLiteral("zavoriz"), QStringLiteral("0xFF43A047")})
            .waitForFinished();
        // A day's tag, a session's tag, and a tag outside the range.
        insertTag(db,
                  Tag{QStringLiteral("day"), QStringLiteral("race"), at(kMay2, 0), at(kMay2, 0), at(kMay2, 0),
                      at(kMay2, 0), std::nullopt, QStringLiteral("A race"), QStringLiteral("zavoriz")})
            .waitForFinished();
        // The start and end carry the hours of the session, while the day fields stay at midnight.
        insertTag(db, Tag{QStringLiteral("session"), QStringLiteral("easy"), at(kMay3, 8), at(kMay3, 9),
                          at(kMay3, 0), at(kMay3, 0), QStringLiteral("s1"), std::nullopt,
                          QStringLiteral("zavoriz")})
            .waitForFinished();
        // Twenty days after 3 May is 23 May, well past the end of the range. Its kind is also used
        // by the tag of 2 May, so a range that let it through would add a second "race" marker.
        insertTag(db, Tag{QStringLiteral("later"), QStringLiteral("race"), at(kMay3.addDays(20), 0),
                          at(kMay3.addDays(20), 0), at(kMay3.addDays(20), 0), at(kMay3.addDays(20), 0),
                          std::nullopt, std::nullopt, QStringLiteral("zavoriz")})
            .waitForFinished();
    }

    // A graph of the distance over 1 to 7 May, its tags switched on or off.
    static ZavorizWidget graphWidget(bool showTags)
    {
        ZavorizVariable distance;
        distance.key = QStringLiteral("d");
        // Must be the same key that sessions() puts into its rows, or the graph finds no values
        // for the metric.
        distance.variable = QStringLiteral("garmin.training.distance");
        GraphConfiguration graph;
        graph.variables = {distance};
        graph.showTags = showTags;
        ZavorizWidget widget;
        widget.id = QStringLiteral("w");
        widget.graphConfiguration = graph;
        widget.timeRange = ZavorizWidgetTimeRange{at(QDate(2024, 5, 1), 0), at(QDate(2024, 5, 7), 0),
                                                  ZavorizWidgetTimeRangeQuickSelection::Custom};
        return widget;
    }

    // One session row on each of the two tagged days.
    static GraphMetricQuery sessions()
    {
        // The arguments are ignored and the future is already finished, so the metric rows are the
        // same for whatever range is asked and just the tags come from the database.
        return [](const QStringList &, const DateTimeRange &, const std::optional<ZavorizFilters> &) {
            ValueList rows;
            for (const QDate &day : {kMay2, kMay3})
                rows.push_back(Value::map({{"garmin.training.start_time", at(day, 8).toMSecsSinceEpoch()},
                                           {"garmin.training.distance", 5000}}));
            return QtFuture::makeReadyFuture(rows);
        };
    }

    // The rows the graph's tag markers read: every record's query and chart rows.
    static ValueList graphRows(const VariablesWithData &records)
    {
        ValueList rows;
        for (const ZavorizVariableWithData &record : records) {
            // Rows from the chart come first, then the raw query rows. Both parts are passed on
            // because extractTagData() is to look at everything a record holds.
            const ValueList chart = record.seriesData.toValueList();
            rows.insert(rows.end(), chart.begin(), chart.end());
            rows.insert(rows.end(), record.rawData.begin(), record.rawData.end());
        }
        return rows;
    }

    // Declared before the database so that it outlives it: the directory may be deleted only after
    // the database in it is closed.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
};

// Follows stored tags along the whole way: the controller asks the tag query for its range, the
// rows reach the records, and extractTagData() turns them into markers.
TEST_F(TagRowsOnGraphs, TheDayAndSessionTagsOfTheRangeBecomeTheGraphsTags)
{
    const ZavorizWidget widget = graphWidget(true);
    GraphWithDataQueryController controller(widget, sessions());
    std::vector<DateTimeRange> asked;
    // Set before updateWidget(), so that the load started there can use it. The lambda notes the
    // range and then reads the real store.
    controller.setTagQuery([this, &asked](const DateTimeRange &range) {
        asked.push_back(range);
        return getTagRowsForDateRange(db, range.start, range.end);
    });
    ASSERT_TRUE(testing::finishes(controller.updateWidget(widget)));
    // Without metric data the test would say nothing about tags next to a series, so it stops
    // here.
    ASSERT_TRUE(controller.hasData());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().start, at(QDate(2024, 5, 1), 0));

    const std::vector<TagDisplayData> tags = extractTagData(graphRows(controller.variablesWithData()));
    // Two of the three stored tags: "later" is outside the range.
    ASSERT_EQ(tags.size(), 2u);
    // A marker's tagId holds the id of the kind, so the search is for "race" and "easy" and not
    // for the tags' own ids "day" and "session".
    const auto find = [&tags](const char *id) {
        return std::find_if(tags.begin(), tags.end(),
                            [id](const TagDisplayData &t) { return t.tagId == QLatin1String(id); });
    };
    const auto race = find("race");
    // Stops the test before the iterator is dereferenced; the same holds for "easy" below.
    ASSERT_NE(race, tags.end());
    EXPECT_EQ(race->customName, std::optional<QString>(QStringLiteral("Race")));
    EXPECT_EQ(race->comment, std::optional<QString>(QStringLiteral("A race")));
    EXPECT_EQ(race->color, QStringLiteral("0xFFE53935"));
    EXPECT_EQ(race->tagTypeCode, QStringLiteral("race"));
    EXPECT_EQ(race->startTime, at(kMay2, 0));
    const auto easy = find("easy");
    ASSERT_NE(easy, tags.end());
    // The missing custom name stays missing and is not filled in with the type code.
    EXPECT_EQ(easy->customName, std::nullopt);
    EXPECT_EQ(easy->startTime, at(kMay3, 8));
    EXPECT_EQ(easy->endTime, at(kMay3, 9));
    // The series keep their own values: the tag rows are no points of the metric.
    ASSERT_EQ(controller.variablesWithData().size(), 1u);
    // Both session rows have the distance 5000. A tag row counted as a point would show up as
    // another record or could change the maximum.
    EXPECT_EQ(controller.variablesWithData()[0].statistics.max, Value(5000));
}

TEST_F(TagRowsOnGraphs, AGraphWithoutItsTagSwitchReadsNoTags)
{
    const ZavorizWidget widget = graphWidget(false);
    GraphWithDataQueryController controller(widget, sessions());
    // The store holds the same tags as in the test above, so a count of 0 shows that the switch
    // stops the query itself and that the tags are not merely hidden after reading.
    int asked = 0;
    controller.setTagQuery([this, &asked](const DateTimeRange &range) {
        ++asked;
        return getTagRowsForDateRange(db, range.start, range.end);
    });
    ASSERT_TRUE(testing::finishes(controller.updateWidget(widget)));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(extractTagData(graphRows(controller.variablesWithData())).empty());
}

} // namespace
} // namespace zavoriz

/*
 * Covers manually entered metric values in storage and in the forms handed to other code. The
 * repository tests save, read and delete rows in a real database inside a temporary directory; the
 * reading and deleting functions take the database first and return a function that is then called
 * with names or an id. Invalid input makes the save's future carry a DatabaseError. The model
 * tests show that a value stays the typed text until the prefixed query row is built, where a
 * number value becomes numeric. The last table checks how a domain is picked out of a variable
 * name.
 */
#include "custom_metrics/custom_metric_manual_input_repository.h"

#include "data/database.h"
#include "data/tables/custom_metric_manual_input_value.h"
#include "core/parse_domain_type_string_from_custom_metric_variable.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <string>

namespace zavoriz {
namespace {

// The 15 seconds show that storage keeps them; dropping them is left to the input form.
const QDateTime kMorning(QDate(2024, 5, 1), QTime(7, 30, 15));

// Uses a fixed id and no session, so that the text and JSON forms can be compared literally.
CustomMetricManualInputValueModel weight(const QString &value, const QString &type = "number")
{
    return {"0b5ad4a1-5c37-4a4e-9d51-0d4a3f0d9e11", kMorning, "custom.weight", type, value, std::nullopt};
}

class ManualInputStorage : public ::testing::Test {
protected:
    // waitForFinished rethrows an exception stored in the future, so an empty result means the
    // save succeeded. Exceptions of other types pass through and fail the test.
    QString errorOf(QFuture<QString> future)
    {
        try {
            future.waitForFinished();
            return {};
        } catch (const DatabaseError &error) {
            return error.message();
        }
    }

    // Declared before the database, which takes its path from it and must be destroyed before the
    // folder is removed.
    QTemporaryDir m_dir;
    ZavorizDatabase m_database{m_dir.path()};
};

TEST_F(ManualInputStorage, SavedValuesReadBackByNameWithAndWithoutSession)
{
    const QString dayId = saveCustomMetricManualInputValue(m_database, kMorning, "custom.weight", "number",
                                                           "7.50", std::nullopt)
                              .result();
    // Stored 400 days later than the first value so that it lies far outside the range read
    // further down.
    const QString sessionId =
        saveCustomMetricManualInputValue(m_database, kMorning.addDays(400), "custom.weight", "number", "72.5",
                                         QString("session-1"))
            .result();
    saveCustomMetricManualInputValue(m_database, kMorning, "custom.mood", "text", "good", std::nullopt)
        .result();
    EXPECT_NE(dayId, sessionId);
    // The length of a UUID written with hyphens and without braces.
    EXPECT_EQ(dayId.size(), 36);

    ManualInputValues values = getCustomMetricManualInputValues(m_database)({"custom.weight"}).result();
    ASSERT_EQ(values.size(), 2);
    // Sorted by time because the read order is not relied on; index 0 is then the value without a
    // session and index 1 the one with a session.
    std::sort(values.begin(), values.end(),
              [](const auto &a, const auto &b) { return a.datetime < b.datetime; });
    EXPECT_EQ(values[0].id, dayId);
    EXPECT_EQ(values[0].datetime.toSecsSinceEpoch(), kMorning.toSecsSinceEpoch());
    EXPECT_EQ(values[0].value, "7.50"); // the typed text, not a number
    EXPECT_EQ(values[0].type, "number");
    EXPECT_EQ(values[0].trainingSessionId, std::nullopt);
    EXPECT_EQ(values[0].toEntity().trainingSessionId, std::nullopt);
    // The model has six fields, but a value without a session maps to five columns.
    EXPECT_EQ(customMetricManualInputValuesTable().toColumns(values[0].toEntity()).size(), 5u);
    EXPECT_EQ(values[1].trainingSessionId, QString("session-1"));

    // The range read selects by name only: the value 400 days later comes back too.
    const ManualInputValues inRange =
        getCustomMetricManualInputValuesForRange(m_database)(kMorning.addDays(-1), kMorning.addDays(1),
                                                             {"custom.weight", "custom.mood"})
            .result();
    // Two weight values and one mood value, although the range spans just two days. A caller that
    // needs the range respected has to filter the result by datetime.
    EXPECT_EQ(inRange.size(), 3);
    // An empty name list selects nothing; it does not mean all metrics.
    EXPECT_TRUE(
        getCustomMetricManualInputValuesForRange(m_database)(kMorning, kMorning, {}).result().isEmpty());
    EXPECT_TRUE(getCustomMetricManualInputValues(m_database)({"custom.unknown"}).result().isEmpty());
}

TEST_F(ManualInputStorage, DeleteRemovesOneValueAndIgnoresUnknownIds)
{
    const QString first =
        saveCustomMetricManualInputValue(m_database, kMorning, "custom.weight", "number", "70", std::nullopt)
            .result();
    const QString second =
        saveCustomMetricManualInputValue(m_database, kMorning, "custom.weight", "number", "70", std::nullopt)
            .result();
    EXPECT_NE(first, second); // the same value twice is two rows

    deleteCustomMetricManualInputValue(m_database)(first).waitForFinished();
    // waitForFinished would rethrow a failure, so reaching the next line shows that an unknown id
    // is accepted quietly.
    deleteCustomMetricManualInputValue(m_database)("no-such-id").waitForFinished();
    const ManualInputValues values = getCustomMetricManualInputValues(m_database)({"custom.weight"}).result();
    ASSERT_EQ(values.size(), 1);
    // Both rows hold the same data, so only the id can show that the right one was removed.
    EXPECT_EQ(values.first().id, second);
}

struct RefusalCase {
    const char *name;
    const char *type;
    const char *value;
    const char *error; // empty: stored
};

class ManualInputRefusal : public ManualInputStorage, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ManualInputRefusal, StoresValidValuesAndRefusesOthersWithMessage)
{
    const RefusalCase &c = GetParam();
    // The validator is called on its own and then through a save. Both must give the same text, so
    // a form can show in advance what storage would refuse.
    EXPECT_EQ(validateManualInputValue(c.type, c.value).toStdString(), c.error);
    const QString error = errorOf(
        saveCustomMetricManualInputValue(m_database, kMorning, "custom.x", c.type, c.value, std::nullopt));
    EXPECT_EQ(error.toStdString(), c.error);
    // A refused value must leave no row, and an accepted one leaves exactly one.
    EXPECT_EQ(getCustomMetricManualInputValues(m_database)({"custom.x"}).result().size(), *c.error ? 0 : 1);
}

// The type decides: "12,5" is refused as a number but stored as text. Empty input gets "Please
// enter a value" for both types, so the emptiness check comes ahead of the number check.
INSTANTIATE_TEST_SUITE_P(
    Values, ManualInputRefusal,
    ::testing::Values(RefusalCase{"decimal", "number", "72.5", ""},
                    RefusalCase{"exponent", "number", "1e3", ""}, RefusalCase{"negative", "number", "-4", ""},
                    RefusalCase{"decimal_comma", "number", "12,5", "Please enter a valid number"},
                    RefusalCase{"word", "number", "heavy", "Please enter a valid number"},
                    RefusalCase{"empty_number", "number", "", "Please enter a value"},
                    RefusalCase{"empty_text", "text", "", "Please enter a value"},
                    RefusalCase{"text_with_comma", "text", "12,5", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CustomMetricManualInputValueModel, QueryRowHoldsNumberUnderValueKeysAndDateFirst)
{
    const std::optional<Value> row = weight("72.5").toMapDomainPrefixed();
    // The result is optional because a number value whose text cannot be converted has no query
    // row.
    ASSERT_TRUE(row);
    // The keys are compared as an ordered list, so moving or inserting one counts as a change.
    const std::vector<QString> keys = row->asMap().keys();
    EXPECT_EQ(keys,
              std::vector<QString>({"domainType", "zavoriz.id", "zavoriz.datetime", "zavoriz.metricName",
                                    "zavoriz.type", "zavoriz.value", "zavoriz.trainingSessionId",
                                    "zavoriz.custom.weight", "custom.weight"}));
    EXPECT_EQ((*row)["domainType"], Value("custom"));
    // The time is held as milliseconds since the epoch, not as text.
    EXPECT_EQ((*row)["zavoriz.datetime"], Value(kMorning.toMSecsSinceEpoch()));
    // The same number stands under three keys, so a query finds it by the general value key or by
    // the metric's name, with or without the outer prefix.
    for (const char *key : {"zavoriz.value", "zavoriz.custom.weight", "custom.weight"})
        EXPECT_EQ((*row)[key], Value(72.5)) << key;
    // A missing session is present as a null entry; its key is in the list above.
    EXPECT_TRUE((*row)["zavoriz.trainingSessionId"].isNull());
    // The plain map, in contrast to the query row, keeps the typed text "72.5".
    EXPECT_EQ(weight("72.5").toMap()["value"], Value("72.5"));
    EXPECT_TRUE(weight("72.5").toMap()["trainingSessionId"].isNull());
}

TEST(CustomMetricManualInputValueModel, TextValueStaysTextAndBadNumberFails)
{
    const std::optional<Value> row = weight("light", "text").toMapDomainPrefixed();
    ASSERT_TRUE(row);
    for (const char *key : {"zavoriz.value", "zavoriz.custom.weight", "custom.weight"})
        EXPECT_EQ((*row)[key], Value("light")) << key;
    QString error;
    // The type is number but the comma cannot be converted, so no row is returned and the reason
    // goes into the optional error argument.
    EXPECT_FALSE(weight("12,5").toMapDomainPrefixed(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CustomMetricManualInputValueModel, EqualityTextAndJson)
{
    CustomMetricManualInputValueModel withSession = weight("70");
    withSession.trainingSessionId = "s-1";
    // The session id takes part in equality: the same measurement with and without a session is
    // two different values.
    EXPECT_NE(weight("70"), withSession);
    EXPECT_EQ(weight("70"), weight("70"));
    // Equal values need equal hashes to work as keys in Qt's hash containers.
    EXPECT_EQ(qHash(weight("70")), qHash(weight("70")));
    // The text is checked from both ends, leaving out the formatted datetime in the middle.
    EXPECT_TRUE(weight("70").toString().startsWith(
        "CustomMetricManualInputValue(id: 0b5ad4a1-5c37-4a4e-9d51-0d4a3f0d9e11, datetime: "));
    EXPECT_TRUE(weight("70").toString().endsWith(
        ", metricName: custom.weight, type: number, value: 70, trainingSessionId: null)"))
        << weight("70").toString().toStdString();
    // Compared as a whole string, which fixes the key order, the value as quoted text and the
    // missing session as an explicit null.
    EXPECT_EQ(
        QString::fromUtf8(weight("70").toJson()),
        QString(
            R"({"id":"0b5ad4a1-5c37-4a4e-9d51-0d4a3f0d9e11","datetime":%1,"metricName":"custom.weight","type":"number","value":"70","trainingSessionId":null})")
            .arg(kMorning.toMSecsSinceEpoch()));
}

struct DomainCase {
    const char *variable;
    const char *domain;
};

class DomainOfVariable : public ::testing::TestWithParam<DomainCase> {};

// The domain is the second dotted part if it is a known one: "oura.sleep.training_readiness" gives
// "sleep", even though the metric's name contains another domain.
TEST_P(DomainOfVariable, TakesTypePartWholeWord)
{
    EXPECT_EQ(parseTypeFromCustomVariable(GetParam().variable).toStdString(), GetParam().domain);
}

// Suffixes such as ".lookback(7)" do not matter. Everything without a recognised second part falls
// back to "custom": an unknown word like "heart", a bare "sleep" with no dots, and
// "custom.sleep_debt", where "sleep" is only part of a word.
INSTANTIATE_TEST_SUITE_P(
    Variables, DomainOfVariable,
    ::testing::Values(DomainCase{"garmin.training.distance", "training"},
                    DomainCase{"garmin.training.sleep_hr",
                               "training"}, // a metric named like another domain keeps its own
                    DomainCase{"oura.sleep.training_readiness", "sleep"},
                    DomainCase{"polar.sensing.skin_temperature", "sensing"},
                    DomainCase{"oura.stress.stress_high.rollup(avg, day)", "stress"},
                    DomainCase{"garmin.activity.steps.lookback(7)", "activity"},
                    DomainCase{"zavoriz.tag.name", "tag"}, DomainCase{"custom.sleep_debt", "custom"},
                    DomainCase{"custom.training_load", "custom"},
                    DomainCase{"garmin.heart.resting", "custom"}, DomainCase{"sleep", "custom"}));

} // namespace
} // namespace zavoriz

// The planned session's map form, its status rule, equality and copyWith.
#include "planning/sessions/planned_training_session.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

// The parsed value is dereferenced at once, so the text must be valid JSON. Only its content may
// be wrong, which leaves the refusal to fromMap().
std::optional<PlannedTrainingSession> readSession(const char *json, QString *error = nullptr)
{
    return PlannedTrainingSession::fromMap(*Value::parseJson(QByteArray(json)), error);
}

TEST(PlannedTrainingSessionMap, TwoDatesAloneReadWithDefaultsAndWriteAllNineKeys)
{
    const auto s = readSession(R"({"scheduledDate": 1741327500000, "createdDate": 1})");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->id, "");
    EXPECT_EQ(s->templateId, "");
    EXPECT_EQ(s->status, PlannedSessionStatus::Scheduled);
    // This compares the text itself, so it pins the key order too. The four optional fields that
    // were not given are written as null instead of being left out.
    EXPECT_EQ(s->toJson(),
              R"({"id":"","templateId":"","scheduledDate":1741327500000,"status":"scheduled","notes":null,)"
              R"("completedDate":null,"createdDate":1,"modifiedDate":null,"garminScheduleId":null})");
}

TEST(PlannedTrainingSessionMap, StatusIsMatchedExactly)
{
    EXPECT_EQ(readSession(R"({"scheduledDate": 1, "createdDate": 1, "status": "skipped"})")->status, PlannedSessionStatus::Skipped);
    // Wrong case or a wrong type falls back to Scheduled and does not refuse the object. The
    // number 2 is not taken as an enum position.
    EXPECT_EQ(readSession(R"({"scheduledDate": 1, "createdDate": 1, "status": "Skipped"})")->status, PlannedSessionStatus::Scheduled);
    EXPECT_EQ(readSession(R"({"scheduledDate": 1, "createdDate": 1, "status": 2})")->status, PlannedSessionStatus::Scheduled);
}

TEST(PlannedTrainingSessionMap, RoundTripKeepsEveryField)
{
    // The keys stand in writing order without spaces, because the result is compared byte for
    // byte.
    const char *json = R"({"id":"p","templateId":"t","scheduledDate":100,"status":"completed","notes":"n",)"
                       R"("completedDate":200,"createdDate":50,"modifiedDate":300,"garminScheduleId":"77"})";
    EXPECT_EQ(readSession(json)->toJson(), QByteArray(json));
}

TEST(PlannedTrainingSessionMap, RefusesMalformedObjects)
{
    // Each text breaks one rule: a required date missing, a fractional date, a date given as text,
    // a date too large, an id given as a number, or a value that is no object. Unlike status,
    // these fields have no fallback for a wrong type.
    for (const char *json : {R"({"createdDate": 1})", R"({"scheduledDate": 1})", R"({"scheduledDate": 1.5, "createdDate": 1})",
                             R"({"scheduledDate": 1, "createdDate": 1, "completedDate": "x"})",
                             R"({"scheduledDate": 1, "createdDate": 1, "modifiedDate": 8640000000000001})",
                             R"({"scheduledDate": 1, "createdDate": 1, "templateId": 3})",
                             R"({"scheduledDate": 1, "createdDate": 1, "garminScheduleId": 12345})", R"("x")"}) {
        QString error;
        EXPECT_FALSE(readSession(json, &error).has_value()) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
}

TEST(PlannedTrainingSessionMap, EqualityIgnoresStatusAndNotes)
{
    PlannedTrainingSession a = *readSession(R"({"id": "p", "templateId": "t", "scheduledDate": 1, "createdDate": 1})");
    PlannedTrainingSession b = a;
    b.status = PlannedSessionStatus::Skipped;
    b.notes = QStringLiteral("tired");
    EXPECT_EQ(a, b);
    // Equal sessions must hash alike, or hashed containers would treat them as different keys. The
    // hash therefore has to leave out status and notes as well.
    EXPECT_EQ(a.hash(), b.hash());
    b.scheduledDate = b.scheduledDate.addSecs(60);
    EXPECT_NE(a, b);
}

TEST(PlannedTrainingSessionMap, CopyWithOnlyGarminScheduleIdKeepsTheRest)
{
    const PlannedTrainingSession a =
        *readSession(R"({"id": "p", "templateId": "t", "scheduledDate": 9, "createdDate": 1, "status": "skipped", "notes": "n"})");
    // Only the named field is replaced. An omitted one keeps its value, so the empty change set
    // below does not clear the id.
    const PlannedTrainingSession b = a.copyWith({.garminScheduleId = QStringLiteral("5")});
    EXPECT_EQ(b.garminScheduleId, QStringLiteral("5"));
    EXPECT_EQ(b.toMap()["id"], Value("p"));
    EXPECT_EQ(b.templateId, "t");
    EXPECT_EQ(b.scheduledDate, a.scheduledDate);
    EXPECT_EQ(b.status, PlannedSessionStatus::Skipped);
    EXPECT_EQ(b.notes, QStringLiteral("n"));
    EXPECT_EQ(b.copyWith({}).garminScheduleId, QStringLiteral("5"));
}

}  // namespace
}  // namespace zavoriz

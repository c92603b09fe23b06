/*
 * Links planned sessions to recorded training sessions on a real database and a real session file,
 * and checks the outcome in the tables. A manual link goes through the service, which has the
 * repository store the link and then copies the tags of the planned session's template onto the
 * training session. Training rows and template tags therefore have to be stored before the link is
 * requested. Some tests then drop or rename a table to see what is answered and logged when a
 * query fails; each test has a database of its own, so that damage stays local.
 */
#include "planning/session_links/database_session_link_repository.h"
#include "planning/session_links/session_linking_service.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"
#include "data/tables/tag.h"
#include "data/tables/training_session_entity.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "tags/abstract_tag.h"
#include "tags/template_tag_entity.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFutureSynchronizer>
#include <QTemporaryDir>

#include <functional>

#include <vector>

namespace zavoriz {
namespace {

const QDate kDay(2025, 3, 30);   // the day Berlin moves its clocks forward

// Without an end the session lasts one hour. An empty end therefore cannot ask for an open
// session; a test that needs one clears endTime on the returned row. The duration stays 3600
// seconds whichever end is passed.
TrainingSessionEntity trainingAt(const QString &id, const QDateTime &start, std::optional<QDateTime> end = {})
{
    TrainingSessionEntity row;
    row.id = id;
    row.type = QStringLiteral("running");
    row.integration = QStringLiteral("garmin");
    row.startTime = start;
    row.endTime = end ? end : std::optional<QDateTime>(start.addSecs(3600));
    row.durationSeconds = 3600;
    row.totalDistance = 10000;
    return row;
}

// Starts each test with one device, which the training rows refer to, and one planned session at
// 09:00 on kDay whose template has no tags yet.
class SessionLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        deviceId = insertCompanion(db, devicesTable(), DevicesCompanion::insert(DeviceEntity{0, "1", "garmin", "fr", "watch"}))
                       .result();
        planned = storePlanned(QStringLiteral("template-1"), QDateTime(kDay, QTime(9, 0)));
    }

    // The id is left empty so that the store assigns one, and the stored record is returned
    // because callers need that id. value() throws when the save gave no record.
    PlannedTrainingSession storePlanned(const QString &templateId, const QDateTime &when)
    {
        PlannedTrainingSession s;
        s.templateId = templateId;
        s.scheduledDate = when;
        return plannedSessions.savePlannedSession(s).result().record.value();
    }

    // Takes the row by value because it fills in the device id from SetUp, which trainingAt cannot
    // know.
    void storeTraining(TrainingSessionEntity row)
    {
        row.deviceId = deviceId;
        insertRow(db, trainingSessionsTable(), row).waitForFinished();
    }

    // The kind is stored first, since the template tag refers to it. kindId serves as both its
    // first and second field, which keeps the expected tag ids easy to read.
    void tagTemplate(const QString &templateId, const QString &kindId)
    {
        insertAbstractTag(db, AbstractTag{kindId, kindId, std::nullopt, QStringLiteral("zavoriz"), QStringLiteral("#808080")})
            .waitForFinished();
        addTemplateTag(db, templateId, kindId).waitForFinished();
    }

    // Reads the tables directly, so a check does not depend on the repository it is testing.
    SqlRows rows(const QString &sql) { return db.select(sql).result(); }

    // The order matters: the database and the session store need the directory, and the service
    // holds on to the three objects above it. Destruction runs backwards, so no member outlives
    // what it was built on.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    FilePlannedTrainingSessionRepository plannedSessions{dir.path()};
    DatabaseSessionLinkRepository links{db};
    SessionLinkingService service{links, plannedSessions, db};
    PlannedTrainingSession planned;
    qint64 deviceId = 0;
};

// The tags take their times from the training session at 18:15, not from the plan at 09:00, and
// end an hour later as the session does.
TEST_F(SessionLinks, AManualLinkStoresItsDefaultNotesAndTypeAndCopiesTheTemplateTags)
{
    tagTemplate(planned.templateId, QStringLiteral("tempo"));
    tagTemplate(planned.templateId, QStringLiteral("hills"));
    const QDateTime start(kDay, QTime(18, 15));
    storeTraining(trainingAt(QStringLiteral("run-1"), start));

    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());

    const SqlRows link = rows(QStringLiteral("SELECT * FROM session_links"));
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].value(QStringLiteral("notes")).toQString(), QStringLiteral("Manually linked by user"));
    // 1 is the stored form of the manual link type.
    EXPECT_EQ(link[0].value(QStringLiteral("link_type")).toInt(), 1);
    EXPECT_EQ(link[0].value(QStringLiteral("planned_session_id")).toQString(), planned.id);

    // A copied tag's id is the training session id, an underscore and the kind. Sorting by id
    // therefore puts hills before tempo although tempo was added first.
    const std::vector<Tag> tags = selectRows(db, tagsTable(), QStringLiteral("ORDER BY id")).result();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].id, QStringLiteral("run-1_hills"));
    EXPECT_EQ(tags[1].id, QStringLiteral("run-1_tempo"));
    EXPECT_EQ(tags[1].abstractTagId, QStringLiteral("tempo"));
    EXPECT_EQ(tags[1].sessionId, QStringLiteral("run-1"));
    EXPECT_EQ(tags[1].comment, QStringLiteral("Copied from planned session template"));
    EXPECT_EQ(tags[1].integration, QStringLiteral("zavoriz"));
    EXPECT_EQ(tags[1].startTime, start);
    EXPECT_EQ(tags[1].endTime, start.addSecs(3600));
    // The day of a tag is the local midnight of its start.
    EXPECT_EQ(tags[1].startDay, kDay.startOfDay());
}

TEST_F(SessionLinks, ATrainingSessionWithoutEndGetsTagsEndingAtTheirStart)
{
    tagTemplate(planned.templateId, QStringLiteral("tempo"));
    TrainingSessionEntity open = trainingAt(QStringLiteral("run-1"), QDateTime(kDay, QTime(7, 0)));
    // Cleared afterwards because trainingAt fills in a missing end. The row still has a duration
    // of 3600 seconds, yet the tag's end must equal its start rather than be worked out from that.
    open.endTime = std::nullopt;
    storeTraining(open);

    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1"), QStringLiteral("felt good")).result());
    const std::vector<Tag> tags = selectRows(db, tagsTable()).result();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].endTime, tags[0].startTime);
    // Notes passed by the caller replace the default text.
    EXPECT_EQ(rows(QStringLiteral("SELECT notes FROM session_links"))[0].value(QStringLiteral("notes")).toQString(),
              QStringLiteral("felt good"));
}

// Twenty requests compete for one planned session, and two more ask for run-0 and run-7 on behalf
// of another. Exactly two can win, whichever comes first: if the first plan took run-0, the other
// gets run-7; if it took run-7, the other gets run-0; otherwise the other gets one of them and its
// second request is refused.
TEST_F(SessionLinks, OverlappingRequestsLeaveOneLinkPerSide)
{
    std::vector<QFuture<bool>> answers;
    for (int i = 0; i < 20; ++i) {
        storeTraining(trainingAt(QStringLiteral("run-%1").arg(i), QDateTime(kDay, QTime(6, i))));
        // The future is kept without waiting, so the check for an existing link and the insert of
        // one request can meet those of the next. Only the training row is waited for, as it must
        // exist before it is linked.
        answers.push_back(service.createManualLink(planned.id, QStringLiteral("run-%1").arg(i)));
    }
    const PlannedTrainingSession other = storePlanned(QStringLiteral("template-2"), QDateTime(kDay, QTime(12, 0)));
    answers.push_back(service.createManualLink(other.id, QStringLiteral("run-0")));
    answers.push_back(service.createManualLink(other.id, QStringLiteral("run-7")));

    int accepted = 0;
    for (QFuture<bool> &answer : answers)
        accepted += answer.result() ? 1 : 0;
    const SqlRows stored = rows(QStringLiteral("SELECT planned_session_id, training_session_id FROM session_links"));
    EXPECT_EQ(accepted, 2);
    ASSERT_EQ(stored.size(), 2u);
    // The two links must also differ in their training session, since a session may be taken only
    // once on either side.
    EXPECT_NE(stored[0].value(QStringLiteral("training_session_id")).toQString(),
              stored[1].value(QStringLiteral("training_session_id")).toQString());
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM session_links WHERE planned_session_id = '") + planned.id +
                   QStringLiteral("'"))
                  .size(),
              1u);
}

// run-2 itself is free, so the refusal can come only from the planned side, and no second row may
// be written.
TEST_F(SessionLinks, AnAlreadyLinkedPlannedSessionRefusesAFreeTrainingSession)
{
    storeTraining(trainingAt(QStringLiteral("run-1"), QDateTime(kDay, QTime(7, 0))));
    storeTraining(trainingAt(QStringLiteral("run-2"), QDateTime(kDay, QTime(17, 0))));
    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());
    EXPECT_FALSE(service.createManualLink(planned.id, QStringLiteral("run-2")).result());
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM session_links")).size(), 1u);
}

// The day includes its own midnight and excludes the next one. With Berlin as the local zone it
// has 23 hours, so midnight plus 24 hours would end at 01:00 and let in both next-midnight and
// next-0030.
TEST_F(SessionLinks, CandidatesStartOnThePlannedLocalDayAndAreNotLinked)
{
    const QDateTime dayStart = kDay.startOfDay();
    const QDateTime nextDay = kDay.addDays(1).startOfDay();
    storeTraining(trainingAt(QStringLiteral("late"), QDateTime(kDay, QTime(23, 30))));
    storeTraining(trainingAt(QStringLiteral("midnight"), dayStart));
    storeTraining(trainingAt(QStringLiteral("next-midnight"), nextDay));
    storeTraining(trainingAt(QStringLiteral("next-0030"), nextDay.addSecs(1800)));
    storeTraining(trainingAt(QStringLiteral("before"), dayStart.addSecs(-60)));
    storeTraining(trainingAt(QStringLiteral("taken"), QDateTime(kDay, QTime(12, 0))));
    const PlannedTrainingSession other = storePlanned(QStringLiteral("template-2"), QDateTime(kDay, QTime(12, 0)));
    // Linked to another plan, so this session lies within the day but is no longer on offer.
    ASSERT_TRUE(service.createManualLink(other.id, QStringLiteral("taken")).result());

    QStringList ids;
    for (const TrainingSession &s : service.getPossibleMatchesForPlannedSession(planned).result())
        ids << s.id;
    // late was stored first but comes last, so the candidates are sorted by start time.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("midnight"), QStringLiteral("late")}));
}

// The planned sessions exist only as ids in this list and are not saved, as the status needs
// nothing but the link table. The linked ones are the first, the last and the neighbours 499 and
// 500, so a query split into parts that skipped or repeated an entry at 500 would show.
TEST_F(SessionLinks, StatusIsReportedForEveryPlannedSessionAcrossChunks)
{
    QList<PlannedTrainingSession> many;
    for (int i = 0; i < 1203; ++i) {
        PlannedTrainingSession s;
        s.id = QStringLiteral("p%1").arg(i);
        many << s;
    }
    for (int i : {0, 499, 500, 1202}) {
        // Written through the repository, which, unlike the service, does not refuse a second link
        // for the same planned session. That is what makes the doubled p500 below possible.
        links.createSessionLink(SessionLink{{}, QStringLiteral("p%1").arg(i), QStringLiteral("t%1").arg(i)}).waitForFinished();
    }
    // A second link of p500 (stored data may hold one): the first one stored is reported.
    links.createSessionLink(SessionLink{{}, QStringLiteral("p500"), QStringLiteral("other")}).waitForFinished();

    const QHash<QString, SessionLinkStatus> status = service.getSessionLinkingStatus(many).result();
    // The size has to be checked separately: value() returns a default status for a missing key
    // too, so the comparison for p1 alone would not prove that unlinked sessions are in the
    // answer.
    ASSERT_EQ(status.size(), 1203);
    EXPECT_EQ(status.value(QStringLiteral("p1202")), (SessionLinkStatus{true, QStringLiteral("t1202")}));
    EXPECT_EQ(status.value(QStringLiteral("p500")), (SessionLinkStatus{true, QStringLiteral("t500")}));
    EXPECT_EQ(status.value(QStringLiteral("p499")).linkedTrainingSessionId, QStringLiteral("t499"));
    EXPECT_EQ(status.value(QStringLiteral("p1")), SessionLinkStatus{});
    EXPECT_TRUE(service.getSessionLinkingStatus({}).result().isEmpty());
}

// Details join two rows, and without either of them the answer is empty.
TEST_F(SessionLinks, ExistingLinkDetailsNeedTheLinkAndItsTrainingSession)
{
    EXPECT_FALSE(service.getExistingLinkDetails(planned.id).result());

    storeTraining(trainingAt(QStringLiteral("run-1"), QDateTime(kDay, QTime(7, 0))));
    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());
    const std::optional<ExistingLinkDetails> details = service.getExistingLinkDetails(planned.id).result();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->trainingSession.id, QStringLiteral("run-1"));
    EXPECT_EQ(details->sessionLink.linkType, SessionLinkType::Manual);

    // The link row outlives its training session. The status looks only at the link and still says
    // linked, while the details have nothing to show.
    db.execute(QStringLiteral("DELETE FROM training_sessions WHERE id = 'run-1'")).waitForFinished();
    EXPECT_FALSE(service.getExistingLinkDetails(planned.id).result());
    EXPECT_TRUE(service.getSessionLinkingStatus({planned}).result().value(planned.id).isLinked);
}

// Tag ids are built from the session and the kind, so linking again writes to run-1_tempo instead
// of adding a second row. Removing the link leaves that tag in place.
TEST_F(SessionLinks, RemovingALinkKeepsTheCopiedTagsAndARelinkUpdatesThem)
{
    tagTemplate(planned.templateId, QStringLiteral("tempo"));
    storeTraining(trainingAt(QStringLiteral("run-1"), QDateTime(kDay, QTime(7, 0))));
    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());
    const QString linkId = links.getLinksForPlannedSession(planned.id).result().at(0).id;

    EXPECT_TRUE(service.removeLink(linkId).result());
    // The second removal finds no row and answers false.
    EXPECT_FALSE(service.removeLink(linkId).result());
    EXPECT_FALSE(links.isPlannedSessionLinked(planned.id).result());
    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM tags")).size(), 1u);
}

// An id given by the caller is kept, which is why storing the same link twice fails on the second
// attempt.
TEST_F(SessionLinks, TheRepositoryKeepsStoredTypesAndRefusesAStoredId)
{
    const SessionLink automatic{QStringLiteral("l1"), QStringLiteral("p"), QStringLiteral("t"), SessionLinkType::Automatic,
                                QDateTime(kDay, QTime(8, 0)), std::nullopt};
    ASSERT_TRUE(links.createSessionLink(automatic).result());
    EXPECT_FALSE(links.createSessionLink(automatic).result());

    const std::vector<SessionLink> read = links.getLinksForTrainingSession(QStringLiteral("t")).result();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].linkType, SessionLinkType::Automatic);
    // The copy differs in type and notes and still compares equal, so equality leaves out these
    // two fields. That is why linkType is checked by itself above.
    EXPECT_EQ(read[0], automatic.copyWith({.linkType = SessionLinkType::Manual, .notes = QStringLiteral("x")}));
    EXPECT_EQ(links.getLinkedPlannedSession(QStringLiteral("t")).result(), QStringLiteral("p"));
    EXPECT_EQ(links.getLinkedTrainingSession(QStringLiteral("p")).result(), QStringLiteral("t"));
    EXPECT_FALSE(links.getLinkedTrainingSession(QStringLiteral("none")).result());
    EXPECT_TRUE(links.isTrainingSessionLinked(QStringLiteral("t")).result());
    EXPECT_FALSE(links.deleteSessionLink(QStringLiteral("no-such-id")).result());
    // JSON names the type as text, where the table holds a number, and writes the time in
    // milliseconds and absent notes as null.
    EXPECT_EQ(automatic.toJson(), QByteArray(R"({"id":"l1","plannedSessionId":"p","trainingSessionId":"t",)"
                                             R"("linkType":"automatic","createdDate":)") +
                                      QByteArray::number(automatic.createdDate.toMSecsSinceEpoch()) +
                                      QByteArray(R"(,"notes":null})"));
}

// With the links table gone (a database that refuses the read or write), every question of the
// link store gets its neutral answer, and the log names the question and the session.
struct RefusedLinkQuery {
    // Shown in the trace of a failing case, as all cases share one loop.
    const char *name;
    // The text the log must contain. Entries that end in a colon and a space stop before the
    // planned session's id, which is known only at run time.
    const char *logged;
    // Runs one query and returns true when its answer is the neutral one: false, an empty list or
    // no value.
    std::function<bool(DatabaseSessionLinkRepository &)> answersNeutrally;
};

// A link between these two sessions exists before the table is dropped. The questions about them
// would have found it, so a neutral answer comes from the failed query.
TEST_F(SessionLinks, ARefusedLinkQueryLogsAndAnswersNeutrally)
{
    storeTraining(trainingAt(QStringLiteral("run-1"), QDateTime(kDay, QTime(7, 0))));
    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());
    db.execute(QStringLiteral("DROP TABLE session_links")).waitForFinished();

    // A copy, so the lambdas below can hold the id by value.
    const QString p = planned.id;
    const std::vector<RefusedLinkQuery> cases{
        {"delete", "Failed to delete session link: link-1",
         [](DatabaseSessionLinkRepository &r) {
             return !r.deleteSessionLink(QStringLiteral("link-1")).result();
         }},
        {"links of planned", "Failed to get links for planned session: ",
         [p](DatabaseSessionLinkRepository &r) { return r.getLinksForPlannedSession(p).result().empty(); }},
        {"links of training", "Failed to get links for training session: run-1",
         [](DatabaseSessionLinkRepository &r) {
             return r.getLinksForTrainingSession(QStringLiteral("run-1")).result().empty();
         }},
        {"linked training", "Failed to get linked training session for: ",
         [p](DatabaseSessionLinkRepository &r) { return !r.getLinkedTrainingSession(p).result(); }},
        {"linked planned", "Failed to get linked planned session for: run-1",
         [](DatabaseSessionLinkRepository &r) {
             return !r.getLinkedPlannedSession(QStringLiteral("run-1")).result();
         }},
        {"planned linked", "Failed to check if planned session is linked: ",
         [p](DatabaseSessionLinkRepository &r) { return !r.isPlannedSessionLinked(p).result(); }},
        {"training linked", "Failed to check if training session is linked: run-1",
         [](DatabaseSessionLinkRepository &r) {
             return !r.isTrainingSessionLinked(QStringLiteral("run-1")).result();
         }},
    };
    for (const RefusedLinkQuery &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a message logged by an earlier query cannot satisfy a
        // later one.
        testing::LogCapture log;
        EXPECT_TRUE(c.answersNeutrally(links));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged)));
    }
}

// Here the read itself fails because the table is missing under its name, unlike a deleted row,
// which is simply not found. The caller gets the same empty answer, and the log tells what went
// wrong.
TEST_F(SessionLinks, ALinkWhoseTrainingSessionCannotBeReadHasNoDetails)
{
    storeTraining(trainingAt(QStringLiteral("run-1"), QDateTime(kDay, QTime(7, 0))));
    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF")).waitForFinished();
    db.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO training_sessions_away"))
        .waitForFinished();
    testing::LogCapture log;
    EXPECT_FALSE(service.getExistingLinkDetails(planned.id).result());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to get existing link details for planned session: ") +
                             planned.id));
}

// The link is made first; tags that cannot be copied, or a planned session the store no longer
// has, are only logged.
TEST_F(SessionLinks, ALinkStandsWhenItsTagsCannotBeCopied)
{
    storeTraining(trainingAt(QStringLiteral("run-1"), QDateTime(kDay, QTime(7, 0))));
    storeTraining(trainingAt(QStringLiteral("run-2"), QDateTime(kDay, QTime(8, 0))));
    {
        // The inner scope ends this capture before the second one starts, so each message is
        // looked for in its own part of the test.
        testing::LogCapture log;
        // No planned session has this id, yet the answer is true: the link is stored without
        // asking the session file first, and only the tag copy needs the plan.
        ASSERT_TRUE(service.createManualLink(QStringLiteral("gone"), QStringLiteral("run-2")).result());
        EXPECT_TRUE(log.contains(QStringLiteral("Planned session gone not found")));
    }
    // Without this table the template's tags cannot be read, so the copy fails after the link has
    // been made.
    db.execute(QStringLiteral("DROP TABLE template_tags")).waitForFinished();
    testing::LogCapture log;
    ASSERT_TRUE(service.createManualLink(planned.id, QStringLiteral("run-1")).result());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Failed to copy tags from planned session %1 to training session run-1")
                         .arg(planned.id)));
    // Both links remain, as a failed copy does not take back its link.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM session_links")).size(), 2u);
}

// A static function, so it needs neither database nor fixture. Any time on the day gives the same
// range: 23:59 on 30 March yields 00:00 that day to 00:00 on the 31st. Both ends are built from
// calendar dates, which holds on a day with 23 hours too.
TEST(SessionLinkDay, CandidateDayRunsFromLocalMidnightToTheNext)
{
    const auto [from, to] = SessionLinkingService::candidateDay(QDateTime(kDay, QTime(23, 59)));
    EXPECT_EQ(from, QDateTime(kDay, QTime(0, 0)));
    EXPECT_EQ(to, QDateTime(kDay.addDays(1), QTime(0, 0)));
}

}  // namespace
}  // namespace zavoriz

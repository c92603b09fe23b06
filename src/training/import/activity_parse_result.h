#pragma once

#include "training/model/training_session_model.h"

#include <QString>

#include <optional>

namespace zavoriz {

// What an activity-file parser made of one file: a session, no session (the file holds none,
// `skipReason` says why), or an error (`error` says what is wrong with the file). Those two are
// the developer's words, for the log; `reason` tells the athlete the same in their words. A
// session read from a damaged file (cut short, or whose checksum does not match) carries
// `recovered`: what was wrong and what was kept, in the athlete's words, with the technical
// detail in `recoveredDetail`.
struct ActivityParseResult {
    std::optional<TrainingSession> session;
    QString skipReason;
    QString error;
    QString reason;
    QString recovered;
    QString recoveredDetail;
    bool damaged = false; // cut short, or its checksum disagrees: `recovered` says so

    bool failed() const { return !error.isEmpty(); }

    static ActivityParseResult ofSession(TrainingSession session)
    {
        ActivityParseResult r;
        r.session = std::move(session);
        return r;
    }
    static ActivityParseResult skipped(QString detail, QString reason)
    {
        ActivityParseResult r;
        r.skipReason = std::move(detail);
        r.reason = std::move(reason);
        return r;
    }
    static ActivityParseResult failure(QString detail, QString reason)
    {
        ActivityParseResult r;
        r.error = std::move(detail);
        r.reason = std::move(reason);
        return r;
    }
};

} // namespace zavoriz

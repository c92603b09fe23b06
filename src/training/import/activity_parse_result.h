#pragma once

#include "training/model/training_session_model.h"

#include <QString>

#include <optional>

namespace zavoriz {

// What an activity-file parser made of one file: a session, no session (the file holds none,
// `skipReason` says why), or an error (`error` says what is wrong with the file). A session read
// from a damaged file (cut short) carries `recovered`: what was wrong and what was kept.
struct ActivityParseResult {
    std::optional<TrainingSession> session;
    QString skipReason;
    QString error;
    QString recovered;

    bool failed() const { return !error.isEmpty(); }

    static ActivityParseResult ofSession(TrainingSession session)
    {
        ActivityParseResult r;
        r.session = std::move(session);
        return r;
    }
    static ActivityParseResult skipped(QString reason)
    {
        ActivityParseResult r;
        r.skipReason = std::move(reason);
        return r;
    }
    static ActivityParseResult failure(QString message)
    {
        ActivityParseResult r;
        r.error = std::move(message);
        return r;
    }
};

} // namespace zavoriz

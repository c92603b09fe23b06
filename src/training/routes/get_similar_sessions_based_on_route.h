#pragma once

#include "training/routes/training_session_db_scan.h"

#include <QException>
#include <QFuture>
#include <QString>

#include <string>

namespace zavoriz {

class ZavorizDatabase;

struct SimilarSessionsResult {
    std::vector<TrainingSessionWithTags> sessions; // newest first; empty when nothing was found
};

// The argument error of an id that is not stored; a QException so that futures carry it intact.
class SessionNotFoundError final : public QException {
public:
    explicit SessionNotFoundError(std::string message) : m_message(std::move(message)) {}
    const char *what() const noexcept override { return m_message.c_str(); }
    void raise() const override { throw *this; }
    SessionNotFoundError *clone() const override { return new SessionNotFoundError(*this); }

private:
    std::string m_message;
};

// The stored sessions done on the same route as the given one: of its type (any type when its
// type is empty), with positions, and grouped with it by the route-similarity clustering
// (minimum group 2). Reads every session's positions; runs off the UI thread. The future fails
// with SessionNotFoundError ("Session with ID <id> not found") or a database error.
QFuture<SimilarSessionsResult> getSimilarSessionsBasedOnRoute(ZavorizDatabase &database,
                                                              const QString &sessionId);

} // namespace zavoriz

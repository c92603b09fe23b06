#pragma once

#include "core/value.h"
#include "tags/tag_model.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QObject;

namespace zavoriz {

class SessionTagsWatch;
class ZavorizDatabase;

// Reads of tags as models. Each has an overload without the database that uses the one of the
// service registry (ServiceNotRegistered when there is none). Database errors fail the future.
// Rows come in the database's order.

// The tags whose start_day lies from start to end (both included), joined with their kinds.
QFuture<std::vector<TagModel>> getTagsForDateRange(ZavorizDatabase &database, const QDateTime &start,
                                                   const QDateTime &end);
QFuture<std::vector<TagModel>> getTagsForDateRange(const QDateTime &start, const QDateTime &end);
// The same tags as query rows ("domainType" "tag", the fields under "<integration>.tag.<field>"
// keys, times in milliseconds): what the script history's query and the graphs that draw tags
// read.
QFuture<ValueList> getTagRowsForDateRange(ZavorizDatabase &database, const QDateTime &start,
                                          const QDateTime &end);

// The tags whose session_id is one of the ids, joined with their kinds; empty ids give an empty
// list without a query.
QFuture<std::vector<TagModel>> getTagsForSessions(ZavorizDatabase &database, const QStringList &sessionIds);
QFuture<std::vector<TagModel>> getTagsForSessions(const QStringList &sessionIds);

// Of the tags rows whose id is one of the ids and whose session_id is set (no join): each tag id
// to the session ids found for it, in row order. Tags without a session and unknown ids are absent.
QFuture<std::map<QString, QStringList>> getTrainingSessionIdsByTags(ZavorizDatabase &database,
                                                                    const QStringList &tagIds);
QFuture<std::map<QString, QStringList>> getTrainingSessionIdsByTags(const QStringList &tagIds);

// The watched tags of one session (tags/tag_watch.h): the current list first, then a new one
// after every change of tags or abstract_tags. The watch belongs to `parent`.
SessionTagsWatch *getTagsForSessionStream(ZavorizDatabase &database, const QString &sessionId, QObject *parent);
SessionTagsWatch *getTagsForSessionStream(const QString &sessionId, QObject *parent);

} // namespace zavoriz

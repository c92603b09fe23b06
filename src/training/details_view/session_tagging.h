#pragma once

#include "data/tables/abstract_tag.h"
#include "training/model/training_session_model.h"

#include <QFuture>
#include <QString>

namespace zavoriz {

class ZavorizDatabase;

// Tagging one session from its page. Both store rows of the app itself ("zavoriz").

// Tags the session with a typed name: a new kind (type code: the name in lower case, spaces as
// "_"; id "session_<ms>_<code>"; colour "0xFF3B82F6") and a tag from the session's start to its
// end. A kind whose write fails stores no tag either; the future fails with the error. The
// future gives the kind made. `nowMs` is the current time in ms since the epoch.
QFuture<AbstractTag> addNamedTagToSession(ZavorizDatabase &database, const TrainingSession &session,
                                          const QString &name, qint64 nowMs);

// Tags the session with an existing kind; the tag starts and ends at the session's start.
QFuture<void> assignKindToSession(ZavorizDatabase &database, const TrainingSession &session, const AbstractTag &kind);

// The type code of a typed name: lower case, every space an "_".
QString tagTypeCodeOf(const QString &name);

} // namespace zavoriz

#pragma once

#include <QFuture>
#include <QString>

namespace zavoriz {

class ZavorizDatabase;

// Deletes the tags row with that id in one transaction. The overload without a database uses
// the one of the service registry (ServiceNotRegistered when there is none).
QFuture<void> removeTag(ZavorizDatabase &database, const QString &tagId);
QFuture<void> removeTag(const QString &tagId);

} // namespace zavoriz

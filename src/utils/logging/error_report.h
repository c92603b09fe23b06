#pragma once

#include <QString>

#include <exception>

namespace zavoriz {

// Errors that nothing else caught: work started without anyone awaiting it, an exception that
// escaped an event handler or the process. Logged at ERROR under the tag "uncaught", with
// `where` ("event handler", "start-up"). Any thread may call these.
void reportUncaughtError(const QString &where, std::exception_ptr error);
void reportUncaughtError(const QString &where, const QString &error);

// The text of an exception (looks inside QtConcurrent's QUnhandledException wrapper).
QString describeError(std::exception_ptr error);

}  // namespace zavoriz

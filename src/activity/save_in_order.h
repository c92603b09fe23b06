#pragma once

#include "core/value.h"
#include "utils/documents_not_saved_error.h"

#include <QFuture>

#include <functional>

namespace zavoriz {

// Saves the documents one after another on the UI thread, each awaited before the next. A
// document whose save fails is handed to onFailure with the error text and skipped; the
// returned future never fails.
QFuture<void> saveEachInOrder(ValueList documents, std::function<QFuture<void>(const Value &)> save,
                              std::function<void(const Value &, const QString &)> onFailure);

// Saves the documents one after another; the first failing save ends it with its error, and the
// documents after it are not saved.
QFuture<void> saveAllInOrder(ValueList documents, std::function<QFuture<void>(const Value &)> save);

// The text of the exception in flight (inside a catch block).
QString currentErrorText();

}  // namespace zavoriz

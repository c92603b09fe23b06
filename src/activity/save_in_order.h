#pragma once

#include "core/value.h"

#include <QFuture>

#include <functional>
#include <stdexcept>

namespace zavoriz {

// Some documents of an answer could not be saved (each was logged); the others were. The run
// that called the sync reports the step as failed and does not count the range as synced.
class DocumentsNotSavedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

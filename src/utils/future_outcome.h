#pragma once

#include "utils/when_done.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zavoriz {

// The end of a future as a value: its result, or the text of the exception it failed with.
// settle() turns a future that may fail into one that always finishes with an Outcome, so a
// caller can show or log the error (whenDone() skips failed futures).
template <typename T>
struct Outcome {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
    static Outcome success(T v) { return Outcome{std::move(v), {}}; }
    static Outcome failure(QString message) { return Outcome{std::nullopt, std::move(message)}; }
};

template <>
struct Outcome<void> {
    bool succeeded = false;
    QString error;

    bool ok() const { return succeeded; }
    static Outcome success() { return Outcome{true, {}}; }
    static Outcome failure(QString message) { return Outcome{false, std::move(message)}; }
};

// The transform runs on the thread that finished `future`; continue on your own thread with
// whenDone() or then(context, ...).
template <typename T>
QFuture<Outcome<T>> settle(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>) {
        return future.then([] { return Outcome<void>::success(); }).onFailed([] {
            return Outcome<void>::failure(describeException(std::current_exception()));
        });
    } else {
        return future.then([](T value) { return Outcome<T>::success(std::move(value)); }).onFailed([] {
            return Outcome<T>::failure(describeException(std::current_exception()));
        });
    }
}

}  // namespace zavoriz

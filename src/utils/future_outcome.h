#pragma once

#include "utils/recover_failure.h"
#include "utils/when_done.h"
#include "utils/then_in.h"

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
// whenDone() or thenIn(future, context, ...). A cancelled future (its producer or the context of one of its
// continuations went away, as at shutdown) settles to a failure too: it has neither a result nor
// an exception, and a failure handler alone would read the result it does not have.
template <typename T>
QFuture<Outcome<T>> settle(QFuture<T> future)
{
    const auto failed = [] { return Outcome<T>::failure(describeException(std::current_exception())); };
    if constexpr (std::is_void_v<T>)
        return recoverFailure(andThen(future, [] { return Outcome<void>::success(); }), failed);
    else
        return recoverFailure(andThen(future, [](T value) { return Outcome<T>::success(std::move(value)); }),
                              failed);
}

}  // namespace zavoriz

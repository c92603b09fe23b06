#pragma once

#include <QPromise>

#include <exception>
#include <type_traits>

namespace zavoriz {

// Puts what work() returns (or the exception it throws) into the promise, then finishes it.
template <typename T, typename Work> void fulfilPromise(QPromise<T> &promise, Work &&work)
{
    try {
        if constexpr (std::is_void_v<T>)
            work();
        else
            promise.addResult(work());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

} // namespace zavoriz

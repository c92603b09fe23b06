#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace zavoriz {

// Runs fn(result) on the UI thread when the future finishes, unless owner was destroyed first
// (the watcher dies with its owner, so the callback never runs on a deleted view).
template <typename T, typename Fn>
void whenFinished(QFuture<T> future, QObject *owner, Fn fn)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, fn = std::move(fn)]() mutable {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            fn(watcher->future().result());
    });
    watcher->setFuture(std::move(future));
}

}  // namespace zavoriz

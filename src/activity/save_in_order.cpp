/*
 * Saves a list of documents strictly one after another by chaining futures: each step starts one
 * save and, once that has finished, calls itself with the next index. The two chains differ in
 * what a failure does: one reports it and goes on, the other stops there. The documents sit behind
 * a shared pointer, so the continuations can copy the chain without copying the list.
 */
#include "activity/save_in_order.h"

#include "utils/future_chain.h"
#include "utils/then_in.h"

#include <QException>

#include <exception>
#include <memory>

namespace zavoriz {

namespace {

struct SaveInOrderChain {
    std::shared_ptr<const ValueList> documents;
    std::function<QFuture<void>(const Value &)> save;
    std::function<void(const Value &, const QString &)> onFailure;

    QFuture<void> from(size_t index) const
    {
        if (index >= documents->size())
            return QtFuture::makeReadyFuture();
        const Value &document = (*documents)[index];
        QFuture<void> saved;
        // A save may also throw before it gives a future. That is reported in the same way as a
        // failed future, and the chain moves on.
        try {
            saved = save(document);
        } catch (...) {
            onFailure(document, currentErrorText());
            return from(index + 1);
        }
        // The continuations run after this object may be gone, so they hold their own copy, which
        // also keeps the documents alive.
        const SaveInOrderChain chain = *this;
        // The inner handler takes standard exceptions and the outer one whatever is left. Both
        // turn the failure into a finished future, so the next save starts either way.
        return thenIn(onFailedIn(onFailedIn(saved, uiThread(),
                                            [chain, index](const std::exception &error) {
                                                chain.onFailure((*chain.documents)[index],
                                                                QString::fromUtf8(error.what()));
                                            }),
                                 uiThread(),
                                 [chain, index] {
                                     chain.onFailure((*chain.documents)[index],
                                                     QStringLiteral("unknown error"));
                                 }),
                      uiThread(), [chain, index] { return chain.from(index + 1); });
    }
};

struct SaveAllInOrderChain {
    std::shared_ptr<const ValueList> documents;
    std::function<QFuture<void>(const Value &)> save;

    QFuture<void> from(size_t index) const
    {
        if (index >= documents->size())
            return QtFuture::makeReadyFuture();
        const SaveAllInOrderChain chain = *this;
        // A failed save skips the continuation and its error becomes the result, so with three
        // documents and a failure at index 1, index 2 is never saved.
        return thenIn(save((*documents)[index]), uiThread(),
                      [chain, index] { return chain.from(index + 1); });
    }
};

}  // namespace

QFuture<void> saveAllInOrder(ValueList documents, std::function<QFuture<void>(const Value &)> save)
{
    // The first save starts inside this call; an empty list gives a finished future at once.
    return SaveAllInOrderChain{std::make_shared<const ValueList>(std::move(documents)), std::move(save)}.from(0);
}

QString currentErrorText()
{
    try {
        // Rethrows the current exception to learn its type. Without one in flight this would
        // terminate the program.
        throw;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QFuture<void> saveEachInOrder(ValueList documents, std::function<QFuture<void>(const Value &)> save,
                              std::function<void(const Value &, const QString &)> onFailure)
{
    return SaveInOrderChain{std::make_shared<const ValueList>(std::move(documents)), std::move(save),
                            std::move(onFailure)}
        .from(0);
}

}  // namespace zavoriz

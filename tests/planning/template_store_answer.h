#pragma once

#include <QFuture>
#include <QString>

#include <stdexcept>

namespace zavoriz::testing {

// The answer of a scripted template store: `answer` (true by default), or a failure with the
// text of `failure` when that is not empty.
struct TemplateStoreAnswer {
    bool answer = true;
    QString failure;

    QFuture<bool> reply() const
    {
        if (!failure.isEmpty())
            return QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(std::runtime_error(failure.toStdString())));
        return QtFuture::makeReadyFuture(answer);
    }
};

}  // namespace zavoriz::testing

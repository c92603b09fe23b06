#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace zavoriz {

// The outcome of a provider fetch: a Success holding `value`, or a Failure holding a
// `message` for the log or the user. Always exactly one of the two.
template <typename T>
struct Success {
    T value;
    bool operator==(const Success &) const = default;
};

struct Failure {
    QString message;
    bool operator==(const Failure &) const = default;
};

template <typename T>
class Result {
public:
    Result(Success<T> success) : m_value(std::move(success)) {}
    Result(Failure failure) : m_value(std::move(failure)) {}

    static Result success(T value) { return Result(Success<T>{std::move(value)}); }
    static Result failure(QString message) { return Result(Failure{std::move(message)}); }

    bool isSuccess() const { return std::holds_alternative<Success<T>>(m_value); }
    bool isFailure() const { return !isSuccess(); }
    // isSuccess() only.
    const T &value() const { return std::get<Success<T>>(m_value).value; }
    T &value() { return std::get<Success<T>>(m_value).value; }
    // isFailure() only.
    const QString &message() const { return std::get<Failure>(m_value).message; }

    // The case as a variant, for std::visit.
    const std::variant<Success<T>, Failure> &asVariant() const { return m_value; }

    bool operator==(const Result &) const = default;

private:
    std::variant<Success<T>, Failure> m_value;
};

}  // namespace zavoriz

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace fit {

// What went wrong, in the three kinds the codec reports. The text is the one callers show.
enum class ErrorKind : uint8_t {
    InvalidArgument,  // a value outside what the format allows (base type code, sizes, header size)
    Range,            // bytes too short for what they must hold (truncated file)
    Format,           // bytes that cannot be read as text
    State,            // data that does not fit what came before (missing definition, CRC mismatch)
};

struct Error {
    ErrorKind kind = ErrorKind::State;
    std::string message;
    uint64_t offset = 0;  // byte offset in the file where the failing part starts, when decoding
    // Decoding stopped because the file ends inside a record or before its CRC: every record
    // before `offset` was whole (a recording cut short, say by a flat battery).
    bool truncated = false;
    // Every record decoded whole, and the file's CRC disagrees with them.
    bool crcMismatch = false;

    bool operator==(const Error &) const = default;
};

// A value or the error that prevented it. Cheap to move; no exceptions are thrown by the codec.
template <typename T>
class Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T *operator->() const { return &std::get<0>(m_state); }
    T *operator->() { return &std::get<0>(m_state); }
    const Error &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

// Success, or the error of an operation without a result.
class Status {
public:
    Status() = default;
    Status(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

inline Error invalidArgument(std::string message) { return Error{ErrorKind::InvalidArgument, std::move(message)}; }
inline Error rangeError(std::string message) { return Error{ErrorKind::Range, std::move(message)}; }
inline Error stateError(std::string message) { return Error{ErrorKind::State, std::move(message)}; }

}  // namespace fit

#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace zavoriz {

// Header names compare without case: ASCII letters only, as the protocol's names are ASCII.
constexpr char asciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch + ('a' - 'A')) : ch;
}
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Finds where the request at the front of one connection's bytes ends: its head (the request
// line and headers, bounded in bytes and in lines), then a body of Content-Length bytes or of
// chunks (bounded too). A limit is refused as soon as the bytes cross it, before more of them
// are stored. Bytes after a complete request (a pipelined one) stay for the next. It frames
// only: the request itself is parsed from the complete bytes by the toolkit. One per
// connection; not thread-safe.
class HttpRequestReader {
public:
    struct Limits {
        std::size_t maxHeaderBytes = 64 * 1024; // the request line and its headers together
        int maxHeaderCount = 100;
        std::size_t maxBodyBytes = 1024 * 1024;
    };
    enum class State { Incomplete, Complete, Refused };

    explicit HttpRequestReader(Limits limits) : m_limits(limits) {}

    State state() const { return m_state; }
    // Whether a byte of the next request is here (empty lines before a request line are not).
    bool hasBytes() const { return !m_input.empty(); }
    std::size_t capacity() const { return m_input.capacity(); }

    // Once Complete: the head (with its blank line) and the whole request.
    std::string_view head() const { return std::string_view(m_input).substr(0, m_headEnd); }
    std::string_view request() const { return std::string_view(m_input).substr(0, m_requestBytes); }

    // Once Refused: the status and message of the refusal, and how many more bytes to read and
    // drop after it, so that its client, perhaps still sending, reads the refusal rather than a
    // reset connection: a body a little over the limit whole, of anything else a bounded part.
    int refusalStatus() const { return m_refusalStatus; }
    const QString &refusalMessage() const { return m_refusalMessage; }
    std::size_t drainBytes() const { return m_drainBytes; }

    // True once per request whose head asks "Expect: 100-continue" while its body has not all
    // come: the caller then sends the interim "100 Continue" answer itself.
    bool takeContinue();
    // Whether the interim answer went out for the request at the front (the toolkit, serving
    // it, would send another).
    bool continueSent() const { return m_continueSent; }

    // Adds bytes read from the connection and scans them; the state of the request at the front.
    State append(std::string_view bytes);
    // Drops the complete request at the front and scans what follows it.
    State next();
    // Frees the bytes (after a refusal, or when the connection ends).
    void clear();

private:
    State scan();
    State refuse(int status, const QString &message);
    void resetScan();

    Limits m_limits;
    std::string m_input; // bytes read and not yet served: a request, perhaps the start of the next
    State m_state = State::Incomplete;
    // Where the scan of the front request stands: the head's line count and end, the body's end.
    std::size_t m_scanned = 0;
    int m_lines = 0;
    std::size_t m_headEnd = 0; // 0 while the head is incomplete
    bool m_chunked = false;
    std::size_t m_bodyLength = 0; // with Content-Length
    std::size_t m_chunkAt = 0;    // with chunks: the offset of the next chunk's size line
    bool m_continueDue = false;
    bool m_continueSent = false;
    std::size_t m_requestBytes = 0; // the complete request's length, once it is
    int m_refusalStatus = 0;
    QString m_refusalMessage;
    std::size_t m_drainBytes = 0;
};

} // namespace zavoriz

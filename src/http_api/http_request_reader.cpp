#include "http_api/http_request_reader.h"

#include <algorithm>
#include <optional>

namespace zavoriz {

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

QString bodyLimitMessage(std::size_t maxBodyBytes)
{
    return maxBodyBytes % (1024 * 1024) == 0
               ? QStringLiteral("Request body exceeds the limit of %1 MiB").arg(maxBodyBytes / (1024 * 1024))
               : QStringLiteral("Request body exceeds the limit of %1 bytes").arg(maxBodyBytes);
}

} // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool HttpRequestReader::takeContinue()
{
    if (!m_continueDue)
        return false;
    m_continueDue = false;
    m_continueSent = true;
    return true;
}

HttpRequestReader::State HttpRequestReader::append(std::string_view bytes)
{
    // Most requests fit in this: reserved at once, so that bytes arriving in small pieces do not
    // grow the buffer a step at a time.
    constexpr std::size_t firstCapacity = 2048;
    if (m_input.capacity() < firstCapacity)
        m_input.reserve(std::max(firstCapacity, m_input.size() + bytes.size()));
    m_input.append(bytes);
    return m_state == State::Incomplete ? scan() : m_state;
}

HttpRequestReader::State HttpRequestReader::next()
{
    if (m_state != State::Complete)
        return m_state;
    m_input.erase(0, m_requestBytes);
    if (m_input.capacity() > 64 * 1024)
        m_input.shrink_to_fit();
    resetScan();
    return scan();
}

void HttpRequestReader::clear()
{
    std::string().swap(m_input);
    resetScan();
}

void HttpRequestReader::resetScan()
{
    m_state = State::Incomplete;
    m_scanned = 0;
    m_lines = 0;
    m_headEnd = 0;
    m_chunked = false;
    m_bodyLength = 0;
    m_chunkAt = 0;
    m_continueDue = false;
    m_continueSent = false;
    m_requestBytes = 0;
}

HttpRequestReader::State HttpRequestReader::refuse(int status, const QString &message)
{
    m_refusalStatus = status;
    m_refusalMessage = message;
    // A body a little over the limit is read and dropped whole; a far larger one is cut off.
    m_drainBytes = status == 413 && m_bodyLength > 0 ? m_bodyLength + 4096 : std::size_t(256 * 1024);
    m_state = State::Refused;
    return m_state;
}

HttpRequestReader::State HttpRequestReader::scan()
{
    // Empty lines before a request line are ignored.
    if (m_headEnd == 0 && m_scanned == 0) {
        std::size_t skip = 0;
        while (skip + 1 < m_input.size() && m_input[skip] == '\r' && m_input[skip + 1] == '\n')
            skip += 2;
        if (skip > 0)
            m_input.erase(0, skip);
    }
    if (m_headEnd == 0) {
        std::size_t i = m_scanned;
        for (; i < m_input.size() && i < m_limits.maxHeaderBytes; ++i) {
            if (m_input[i] != '\n')
                continue;
            if (++m_lines > m_limits.maxHeaderCount + 1)
                return refuse(431, QStringLiteral("Request headers exceed the limit of %1 lines")
                                       .arg(m_limits.maxHeaderCount));
            if (i >= 3 && m_input.compare(i - 3, 4, "\r\n\r\n") == 0) {
                m_headEnd = i + 1;
                break;
            }
        }
        m_scanned = i;
        if (m_headEnd == 0) {
            if (m_input.size() >= m_limits.maxHeaderBytes)
                return refuse(431, QStringLiteral("Request headers exceed the limit of %1 KiB")
                                       .arg(m_limits.maxHeaderBytes / 1024));
            return State::Incomplete;
        }
        // The head is whole: find how its body ends.
        const std::string_view head(m_input.data(), m_headEnd);
        std::size_t lineStart = head.find("\r\n") + 2;
        std::optional<std::string_view> length;
        bool expectContinue = false;
        while (lineStart < head.size()) {
            const std::size_t lineEnd = head.find("\r\n", lineStart);
            const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string_view name = trimmed(line.substr(0, colon));
            const std::string_view value = trimmed(line.substr(colon + 1));
            if (equalsIgnoringAsciiCase(name, "content-length")) {
                if (length && *length != value)
                    return refuse(400, QStringLiteral("Conflicting Content-Length headers"));
                length = value;
            } else if (equalsIgnoringAsciiCase(name, "transfer-encoding")) {
                m_chunked = m_chunked || value.find("chunked") != std::string_view::npos;
            } else if (equalsIgnoringAsciiCase(name, "expect")) {
                expectContinue = equalsIgnoringAsciiCase(value, "100-continue");
            }
        }
        if (m_chunked) {
            m_chunkAt = m_headEnd;
        } else if (length) {
            const bool digits =
                !length->empty() && length->size() <= 19 &&
                std::all_of(length->begin(), length->end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            if (!digits)
                return refuse(400, QStringLiteral("Invalid Content-Length header"));
            const unsigned long long declared = std::stoull(std::string(*length));
            if (declared > m_limits.maxBodyBytes) {
                m_bodyLength = declared <= 2 * m_limits.maxBodyBytes ? std::size_t(declared) : 0;
                return refuse(413, bodyLimitMessage(m_limits.maxBodyBytes));
            }
            m_bodyLength = std::size_t(declared);
        }
        m_continueDue =
            expectContinue && (m_chunked || m_bodyLength > 0) && m_input.size() < m_headEnd + m_bodyLength;
    }
    if (!m_chunked) {
        if (m_input.size() < m_headEnd + m_bodyLength)
            return State::Incomplete;
        m_requestBytes = m_headEnd + m_bodyLength;
        m_state = State::Complete;
        return m_state;
    }
    // Chunks: "<hex size>[;extension]\r\n<data>\r\n", ended by a zero size and the trailers.
    const std::size_t maxChunkedBytes = m_limits.maxBodyBytes + 64 * 1024; // the data and its framing
    for (;;) {
        if (m_chunkAt - m_headEnd > maxChunkedBytes)
            return refuse(413, bodyLimitMessage(m_limits.maxBodyBytes));
        const std::size_t lineEnd = m_input.find("\r\n", m_chunkAt);
        if (lineEnd == std::string::npos) {
            if (m_input.size() - m_chunkAt > 1024)
                return refuse(400, QStringLiteral("Invalid chunked body"));
            return State::Incomplete;
        }
        std::string_view sizeText(m_input.data() + m_chunkAt, lineEnd - m_chunkAt);
        sizeText = trimmed(sizeText.substr(0, sizeText.find(';')));
        if (sizeText.empty() || sizeText.size() > 8)
            return refuse(400, QStringLiteral("Invalid chunked body"));
        std::size_t size = 0;
        for (const char ch : sizeText) {
            const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
            if (digit < 0)
                return refuse(400, QStringLiteral("Invalid chunked body"));
            size = size * 16 + std::size_t(digit);
        }
        if (size == 0) {
            // The trailers end with an empty line.
            const std::size_t end = m_input.find("\r\n\r\n", lineEnd);
            if (end == std::string::npos) {
                if (m_input.size() - lineEnd > m_limits.maxHeaderBytes)
                    return refuse(431, QStringLiteral("Request headers exceed the limit of %1 KiB")
                                           .arg(m_limits.maxHeaderBytes / 1024));
                return State::Incomplete;
            }
            m_requestBytes = end + 4;
            m_state = State::Complete;
            return m_state;
        }
        const std::size_t next = lineEnd + 2 + size + 2;
        if (next - m_headEnd > maxChunkedBytes)
            return refuse(413, bodyLimitMessage(m_limits.maxBodyBytes));
        if (m_input.size() < next)
            return State::Incomplete;
        m_chunkAt = next;
    }
}

} // namespace zavoriz

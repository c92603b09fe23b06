#include "core/value.h"

#include "core/json_list_items.h"
#include "core/json_reader.h"
#include "core/value_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <string>

namespace zavoriz {

namespace {

nlohmann::ordered_json scalarJson(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return v.toBool();
    case Value::Type::Int:
        return v.toInt();
    case Value::Type::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return nullptr; // JSON has no NaN or infinity
        return d;
    }
    case Value::Type::String:
        return v.toQString().toStdString();
    case Value::Type::DateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    case Value::Type::Duration:
        return int64_t(v.toDuration().count());
    case Value::Type::List:
        return nlohmann::ordered_json::array();
    case Value::Type::Map:
        return nlohmann::ordered_json::object();
    }
    return nullptr;
}

} // namespace

nlohmann::ordered_json Value::toJson() const
{
    nlohmann::ordered_json root = scalarJson(*this);
    // Each frame fills one array or object. Only the innermost one grows, so the references to
    // the outer ones stay valid.
    struct Frame {
        value_support::WalkFrame walk;
        nlohmann::ordered_json *target;
    };
    std::vector<Frame> stack;
    const auto push = [&stack](const Value &v, nlohmann::ordered_json &target) {
        if (v.isList())
            stack.push_back({{&v.asList(), nullptr, 0}, &target});
        else if (v.isMap())
            stack.push_back({{nullptr, &v.asMap(), 0}, &target});
    };
    push(*this, root);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.walk.next == frame.walk.size()) {
            stack.pop_back();
            continue;
        }
        const size_t i = frame.walk.next++;
        if (frame.walk.list) {
            const Value &item = (*frame.walk.list)[i];
            frame.target->push_back(scalarJson(item));
            push(item, frame.target->back());
        } else {
            const auto &[key, value] = *(frame.walk.map->begin() + ptrdiff_t(i));
            nlohmann::ordered_json &slot = (*frame.target)[key.toStdString()];
            slot = scalarJson(value);
            push(value, slot);
        }
    }
    return root;
}

Value Value::fromJson(const nlohmann::ordered_json &json)
{
    using Json = nlohmann::ordered_json;
    const auto scalar = [](const Json &j) -> Value {
        switch (j.type()) {
        case Json::value_t::boolean:
            return j.get<bool>();
        case Json::value_t::number_integer:
            return j.get<int64_t>();
        case Json::value_t::number_unsigned: {
            const uint64_t u = j.get<uint64_t>();
            if (u > uint64_t(INT64_MAX))
                return double(u);
            return int64_t(u);
        }
        case Json::value_t::number_float:
            return j.get<double>();
        case Json::value_t::string:
            return QString::fromStdString(j.get_ref<const std::string &>());
        case Json::value_t::array:
            return ValueList();
        case Json::value_t::object:
            return ValueMap();
        default:
            return {};
        }
    };
    // A frame builds one list or map from its JSON; a finished frame is added to the one below.
    struct Frame {
        const Json *json;
        Json::const_iterator next;
        ValueList list;
        ValueMap map;
        QString key; // the key of this frame's value in the enclosing object
    };
    if (!json.is_structured())
        return scalar(json);
    std::vector<Frame> stack;
    stack.push_back({&json, json.cbegin(), {}, {}, {}});
    Value result;
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.json->cend()) {
            Value done = frame.json->is_array() ? Value(std::move(frame.list)) : Value(std::move(frame.map));
            const QString key = std::move(frame.key);
            stack.pop_back();
            if (stack.empty()) {
                result = std::move(done);
            } else if (stack.back().json->is_array()) {
                stack.back().list.push_back(std::move(done));
            } else {
                stack.back().map.insert(key, std::move(done));
            }
            continue;
        }
        const auto it = frame.next++;
        const Json &item = *it;
        QString key = frame.json->is_object() ? QString::fromStdString(it.key()) : QString();
        if (item.is_structured()) {
            stack.push_back({&item, item.cbegin(), {}, {}, std::move(key)}); // frame not used after
        } else if (frame.json->is_array()) {
            frame.list.push_back(scalar(item));
        } else {
            frame.map.insert(key, scalar(item));
        }
    }
    return result;
}

namespace {

// The JSON text of a Value grows in one buffer: a QByteArray sized ahead and cut to what was
// written at the end, so each piece is a copy into place, with no string of its own.
class JsonTextWriter {
public:
    explicit JsonTextWriter(qsizetype expected) { m_out.resize(std::max<qsizetype>(expected, 64)); }

    char *room(qsizetype count)
    {
        if (m_used + count > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_used + count));
        return m_out.data() + m_used;
    }
    void advance(qsizetype count) { m_used += count; }
    void put(char c) { *room(1) = c, ++m_used; }
    void put(const char *text, qsizetype size)
    {
        std::memcpy(room(size), text, size_t(size));
        m_used += size;
    }
    void put(std::string_view text) { put(text.data(), qsizetype(text.size())); }
    void spaces(qsizetype count)
    {
        std::memset(room(count), ' ', size_t(count));
        m_used += count;
    }
    void integer(int64_t i)
    {
        char *at = room(24);
        m_used += std::to_chars(at, at + 24, i).ptr - at;
    }
    // As nlohmann writes a number: the shortest digits that read back as the same double, ".0"
    // on integral ones, null where JSON has no number (NaN, infinity).
    void real(double d)
    {
        if (!std::isfinite(d)) {
            put("null", 4);
            return;
        }
        char *at = room(64);
        m_used += nlohmann::detail::to_chars(at, at + 64, d) - at;
    }
    // A quoted string as nlohmann's dump writes it (no \u escapes above 0x1f, invalid UTF-8
    // replaced by U+FFFD): the UTF-16 text is encoded straight into place. Text with a lone
    // surrogate takes Qt's UTF-8 form through nlohmann's escaping, so it reads as it always did.
    void string(QStringView text)
    {
        const qsizetype size = text.size();
        // Each UTF-16 unit is at most 3 bytes of UTF-8, or 6 as an escape.
        char *const begin = room(size * 6 + 2);
        char *at = begin;
        *at++ = '"';
        const char16_t *in = text.utf16();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = in[i];
            if (c < 0x80) {
                const char escape = escapeOf(c);
                if (escape == 0) {
                    *at++ = char(c);
                } else if (escape == 'u') {
                    static constexpr char hex[] = "0123456789abcdef";
                    std::memcpy(at, "\\u00", 4);
                    at[4] = hex[c >> 4];
                    at[5] = hex[c & 0xf];
                    at += 6;
                } else {
                    *at++ = '\\';
                    *at++ = escape;
                }
            } else if (c < 0x800) {
                *at++ = char(0xc0 | (c >> 6));
                *at++ = char(0x80 | (c & 0x3f));
            } else if (c < 0xd800 || c > 0xdfff) {
                *at++ = char(0xe0 | (c >> 12));
                *at++ = char(0x80 | ((c >> 6) & 0x3f));
                *at++ = char(0x80 | (c & 0x3f));
            } else if (c < 0xdc00 && i + 1 < size && in[i + 1] >= 0xdc00 && in[i + 1] <= 0xdfff) {
                const char32_t u = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (char32_t(in[i + 1]) - 0xdc00);
                ++i;
                *at++ = char(0xf0 | (u >> 18));
                *at++ = char(0x80 | ((u >> 12) & 0x3f));
                *at++ = char(0x80 | ((u >> 6) & 0x3f));
                *at++ = char(0x80 | (u & 0x3f));
            } else {
                stringWithLoneSurrogate(text.toString());
                return;
            }
        }
        *at++ = '"';
        m_used += at - begin;
    }

    QByteArray take()
    {
        m_out.resize(m_used);
        return std::move(m_out);
    }

private:
    // 0: as it is; 'u': \u00XX; else the letter after a backslash.
    static char escapeOf(char16_t c)
    {
        switch (c) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return c < 0x20 ? 'u' : 0;
        }
    }
    void stringWithLoneSurrogate(const QString &text)
    {
        put(nlohmann::ordered_json(text.toStdString())
                .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }

    QByteArray m_out;
    qsizetype m_used = 0;
};

} // namespace

QByteArray Value::toJsonText(int indent) const
{
    const bool pretty = indent >= 0;
    JsonTextWriter out(256);
    const auto newline = [&out, pretty, indent](size_t depth) {
        if (!pretty)
            return;
        out.put('\n');
        out.spaces(qsizetype(depth) * indent);
    };
    std::vector<value_support::WalkFrame> stack;
    const auto open = [&](const Value &v) {
        switch (v.type()) {
        case Type::Null:
            out.put("null", 4);
            break;
        case Type::Bool:
            v.toBool() ? out.put("true", 4) : out.put("false", 5);
            break;
        case Type::Int:
            out.integer(v.toInt());
            break;
        case Type::Double:
            out.real(v.toDouble());
            break;
        case Type::String:
            out.string(v.toQStringView());
            break;
        case Type::DateTime:
            out.string(v.toDateTime().toString(Qt::ISODateWithMs));
            break;
        case Type::Duration:
            out.integer(int64_t(v.toDuration().count()));
            break;
        case Type::List:
            if (v.asList().empty()) {
                out.put("[]", 2);
            } else {
                out.put('[');
                stack.push_back({&v.asList(), nullptr, 0});
            }
            break;
        case Type::Map:
            if (v.asMap().isEmpty()) {
                out.put("{}", 2);
            } else {
                out.put('{');
                stack.push_back({nullptr, &v.asMap(), 0});
            }
            break;
        }
    };
    open(*this);
    while (!stack.empty()) {
        value_support::WalkFrame &frame = stack.back();
        if (frame.next == frame.size()) {
            const bool list = frame.list != nullptr;
            stack.pop_back();
            newline(stack.size());
            out.put(list ? ']' : '}');
            continue;
        }
        if (frame.next)
            out.put(',');
        newline(stack.size());
        const size_t i = frame.next++;
        if (frame.list) {
            open((*frame.list)[i]);
        } else {
            const auto &[key, value] = *(frame.map->begin() + ptrdiff_t(i));
            out.string(key);
            pretty ? out.put(": ", 2) : out.put(':');
            open(value); // may grow the stack: frame is not used after this
        }
    }
    return out.take();
}

namespace {

// Builds a Value straight from the parser's events, the nesting bounded by maxJsonDepth. The
// items and keys of every open list and map wait in two arrays shared by all of them (the
// innermost last), and a list or map is made once it closes, its storage sized once: the
// arrays' memory serves the whole text.
class ValueJsonReader final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    // Build: the whole value. Check: nothing is kept, only the nesting is followed (the same
    // errors as Build). EachItem: each item of a top-level list goes to `each` once made.
    enum class Mode { Build, Check, EachItem };
    explicit ValueJsonReader(std::string_view text, Mode mode = Mode::Build,
                             const std::function<void(Value)> *each = nullptr)
        : m_text(text), m_mode(mode), m_each(each)
    {
        // Most texts hold no more waiting items than this; a larger one grows the array.
        if (mode != Mode::Check)
            m_items.reserve(std::min<size_t>(text.size() / 8 + 4, 512));
    }

    bool null() override { return add(Value()); }
    bool boolean(bool b) override { return add(b); }
    bool number_integer(number_integer_t i) override { return add(int64_t(i)); }
    bool number_unsigned(number_unsigned_t u) override
    {
        return add(u > uint64_t(INT64_MAX) ? Value(double(u)) : Value(int64_t(u)));
    }
    bool number_float(number_float_t d, const string_t &) override { return add(double(d)); }
    bool string(string_t &s) override
    {
        if (m_mode == Mode::Check && !m_open.empty())
            return true;
        return add(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    bool binary(binary_t &) override { return add(Value()); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t &k) override
    {
        if (m_mode != Mode::Check)
            m_keys.push_back(m_keyTexts.text(k));
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        m_error = jsonSyntaxErrorText(m_text, position);
        return false;
    }

    Value takeResult() { return std::move(m_result); }
    const QString &error() const { return m_error; }
    // Whether the outermost value was a list.
    bool topLevelIsList() const { return m_topLevelIsList; }
    std::exception_ptr eachFailure() const { return m_eachFailure; }

private:
    // An open list or map: where its items (and a map's keys) begin in m_items and m_keys.
    struct Open {
        bool isMap = false;
        size_t firstItem = 0;
        size_t firstKey = 0;
    };

    // The keys of a text's objects as they were last made, by their UTF-8 bytes: records of one
    // kind repeat their keys, and each repeat then shares the text made for the first (short
    // keys only, which the standard string holds in place).
    class KeyTexts {
    public:
        QString text(const std::string &utf8)
        {
            const size_t size = utf8.size();
            if (size == 0 || size > 15)
                return QString::fromUtf8(utf8.data(), qsizetype(size));
            Entry &entry =
                m_entries[(size * 31 + uint8_t(utf8.front()) * 7 + uint8_t(utf8.back())) % m_entries.size()];
            if (entry.utf8 != utf8) {
                entry.utf8 = utf8;
                entry.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            }
            return entry.text;
        }

    private:
        struct Entry {
            std::string utf8;
            QString text;
        };
        std::array<Entry, 16> m_entries;
    };

    bool add(Value &&v)
    {
        if (m_open.empty()) {
            m_result = std::move(v);
            return true;
        }
        if (m_mode == Mode::Check)
            return true;
        if (m_mode == Mode::EachItem && m_open.size() == 1 && !m_open.front().isMap) {
            // What `each` throws stops the reading and goes to the caller as it was thrown.
            try {
                (*m_each)(std::move(v));
            } catch (...) {
                m_eachFailure = std::current_exception();
                return false;
            }
            return true;
        }
        m_items.push_back(std::move(v));
        return true;
    }
    bool open(bool isMap)
    {
        if (m_open.size() >= size_t(maxJsonDepth)) {
            m_error = QStringLiteral("JSON nested too deeply");
            return false;
        }
        if (m_open.empty())
            m_topLevelIsList = !isMap;
        m_open.push_back({isMap, m_items.size(), m_keys.size()});
        return true;
    }
    bool close()
    {
        const Open done = m_open.back();
        m_open.pop_back();
        if (m_mode == Mode::Check)
            return add(Value());
        const auto items = m_items.begin() + ptrdiff_t(done.firstItem);
        if (!done.isMap) {
            Value list(ValueList(std::make_move_iterator(items), std::make_move_iterator(m_items.end())));
            m_items.erase(items, m_items.end());
            return add(std::move(list));
        }
        // In the order read, a repeated key replacing the value in place: a repeated key keeps its
        // first place and its last value, as inserting each entry would leave it.
        ValueMap map;
        map.reserve(m_items.size() - done.firstItem);
        auto key = m_keys.begin() + ptrdiff_t(done.firstKey);
        for (auto item = items; item != m_items.end(); ++item, ++key) {
            if (Value *same = map.find(*key))
                *same = std::move(*item);
            else
                map.append(*key, std::move(*item));
        }
        m_keys.erase(m_keys.begin() + ptrdiff_t(done.firstKey), m_keys.end());
        m_items.erase(items, m_items.end());
        return add(Value(std::move(map)));
    }

    std::string_view m_text;
    Mode m_mode = Mode::Build;
    const std::function<void(Value)> *m_each = nullptr;
    std::vector<Open> m_open;
    std::vector<Value> m_items;
    std::vector<QString> m_keys;
    KeyTexts m_keyTexts;
    Value m_result;
    QString m_error;
    bool m_topLevelIsList = false;
    std::exception_ptr m_eachFailure;
};

bool readJson(std::string_view text, ValueJsonReader &reader)
{
    try {
        return nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const std::exception &) {
        // The reader reports every failure through its events; this is only a safety net
        // (allocation failure on a huge document, say).
        return false;
    }
}

} // namespace

std::optional<Value> Value::parseJson(std::string_view text, QString *error)
{
    ValueJsonReader reader(text);
    if (!readJson(text, reader)) {
        if (error)
            *error = reader.error().isEmpty() ? QStringLiteral("JSON could not be read") : reader.error();
        return std::nullopt;
    }
    return reader.takeResult();
}

std::optional<Value> Value::parseJson(const QByteArray &text, QString *error)
{
    return parseJson(std::string_view(text.constData(), size_t(text.size())), error);
}

bool forEachJsonListItem(std::string_view text, const std::function<void(Value)> &each, QString *error,
                         bool *topLevelIsList)
{
    if (topLevelIsList)
        *topLevelIsList = false;
    ValueJsonReader check(text, ValueJsonReader::Mode::Check);
    if (!readJson(text, check)) {
        if (error)
            *error = check.error().isEmpty() ? QStringLiteral("JSON could not be read") : check.error();
        return false;
    }
    if (!check.topLevelIsList())
        return false;
    if (topLevelIsList)
        *topLevelIsList = true;
    ValueJsonReader items(text, ValueJsonReader::Mode::EachItem, &each);
    if (!readJson(text, items)) {
        if (items.eachFailure())
            std::rethrow_exception(items.eachFailure());
        // Only when memory runs out: the text parsed once.
        if (error)
            *error = items.error().isEmpty() ? QStringLiteral("JSON could not be read") : items.error();
        return false;
    }
    return true;
}

} // namespace zavoriz

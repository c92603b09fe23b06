#include "core/value.h"

#include "core/json_list_items.h"
#include "core/json_reader.h"
#include "core/value_support.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <functional>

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

QByteArray Value::toJsonText(int indent) const
{
    std::string out;
    const bool pretty = indent >= 0;
    const auto newline = [&out, pretty, indent](size_t depth) {
        if (!pretty)
            return;
        out += '\n';
        out.append(depth * size_t(indent), ' ');
    };
    const auto quoted = [](const QString &text) {
        return nlohmann::ordered_json(text.toStdString())
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    std::vector<value_support::WalkFrame> stack;
    const auto open = [&](const Value &v) {
        if (v.isList() && !v.asList().empty()) {
            out += '[';
            stack.push_back({&v.asList(), nullptr, 0});
        } else if (v.isMap() && !v.asMap().isEmpty()) {
            out += '{';
            stack.push_back({nullptr, &v.asMap(), 0});
        } else if (v.isString()) {
            out += quoted(v.toQString());
        } else {
            out += scalarJson(v).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
    };
    open(*this);
    while (!stack.empty()) {
        value_support::WalkFrame &frame = stack.back();
        if (frame.next == frame.size()) {
            const bool list = frame.list != nullptr;
            stack.pop_back();
            newline(stack.size());
            out += list ? ']' : '}';
            continue;
        }
        if (frame.next)
            out += ',';
        newline(stack.size());
        const size_t i = frame.next++;
        if (frame.list) {
            open((*frame.list)[i]);
        } else {
            const auto &[key, value] = *(frame.map->begin() + ptrdiff_t(i));
            out += quoted(key);
            out += pretty ? ": " : ":";
            open(value); // may grow the stack: frame is not used after this
        }
    }
    return QByteArray::fromStdString(out);
}

namespace {

// Builds a Value straight from the parser's events: containers on an explicit stack, the
// nesting bounded by maxJsonDepth.
class ValueJsonReader final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    // Build: the whole value. Check: nothing is kept, only the nesting is followed (the same
    // errors as Build). EachItem: each item of a top-level list goes to `each` once made.
    enum class Mode { Build, Check, EachItem };
    explicit ValueJsonReader(std::string_view text, Mode mode = Mode::Build,
                             const std::function<void(Value)> *each = nullptr)
        : m_text(text), m_mode(mode), m_each(each)
    {
    }

    bool null() override { return add(Value()); }
    bool boolean(bool b) override { return add(b); }
    bool number_integer(number_integer_t i) override { return add(int64_t(i)); }
    bool number_unsigned(number_unsigned_t u) override
    {
        return add(u > uint64_t(INT64_MAX) ? Value(double(u)) : Value(int64_t(u)));
    }
    bool number_float(number_float_t d, const string_t &) override { return add(double(d)); }
    bool string(string_t &s) override { return add(QString::fromStdString(s)); }
    bool binary(binary_t &) override { return add(Value()); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t &k) override
    {
        m_stack.back().key = QString::fromStdString(k);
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
    struct Frame {
        bool isMap = false;
        ValueList list;
        ValueMap map;
        QString key;
    };

    bool add(Value v)
    {
        if (m_stack.empty()) {
            m_result = std::move(v);
            return true;
        }
        if (m_mode == Mode::Check)
            return true;
        if (m_mode == Mode::EachItem && m_stack.size() == 1 && !m_stack.front().isMap) {
            // What `each` throws stops the reading and goes to the caller as it was thrown.
            try {
                (*m_each)(std::move(v));
            } catch (...) {
                m_eachFailure = std::current_exception();
                return false;
            }
            return true;
        }
        Frame &top = m_stack.back();
        if (top.isMap)
            top.map.insert(top.key, std::move(v));
        else
            top.list.push_back(std::move(v));
        return true;
    }
    bool open(bool isMap)
    {
        if (m_stack.size() >= size_t(maxJsonDepth)) {
            m_error = QStringLiteral("JSON nested too deeply");
            return false;
        }
        if (m_stack.empty())
            m_topLevelIsList = !isMap;
        m_stack.push_back({isMap, {}, {}, {}});
        return true;
    }
    bool close()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        return add(frame.isMap ? Value(std::move(frame.map)) : Value(std::move(frame.list)));
    }

    std::string_view m_text;
    Mode m_mode = Mode::Build;
    const std::function<void(Value)> *m_each = nullptr;
    std::vector<Frame> m_stack;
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

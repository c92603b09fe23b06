// What the JSON reading and writing of Value make of a text is what they made when the golden file
// was written: whether it parses (or its error text), the compact and the indented JSON written
// back, the printed form, and what forEachJsonListItem hands out. The texts are the json_value fuzz
// target's seeds and a sample of what its runs found (tests/fixtures/json_value/inputs), texts of
// every edge of the reader (duplicate keys, the depth limit, big numbers, escapes, invalid UTF-8),
// and fixed variations of them all (cut, a byte changed, put in, taken out). Each output is kept as
// its length and SHA-1 (an indented deep nesting is megabytes). With
// ZAVORIZ_WRITE_JSON_GOLDEN=<file> set, the test writes that file instead of comparing.
#include "core/json_list_items.h"
#include "core/value.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using zavoriz::forEachJsonListItem;
using zavoriz::maxJsonDepth;
using zavoriz::Value;

// Named, so that its helpers meet no others where test files are compiled together.
namespace value_json_golden {

const QString inputsFolder = zavoriz::testing::fixturePath(QStringLiteral("json_value/inputs"));
const QString goldenFile = zavoriz::testing::fixturePath(QStringLiteral("json_value/results.golden"));

std::string repeated(const std::string &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Texts at each edge of the reader and the writer.
std::vector<std::pair<std::string, std::string>> edgeInputs()
{
    std::vector<std::pair<std::string, std::string>> inputs{
        {"dup_simple", R"({"a":1,"a":2})"},
        {"dup_middle", R"({"a":1,"b":2,"a":3,"c":{"a":4,"a":[5]}})"},
        {"dup_kinds", R"({"a":{"x":1},"a":[2],"a":"s","b":null,"b":{}})"},
        {"dup_empty", R"({"":1,"":2,"":{"":3}})"},
        {"dup_nested_list", R"([{"k":1,"k":2},{"k":3},[{"k":4,"j":5,"k":6}]])"},
        {"big_int_max", "9223372036854775807"},
        {"big_int_over", "9223372036854775808"},
        {"big_uint_max", "18446744073709551615"},
        {"big_uint_over", "18446744073709551616"},
        {"big_int_min", "-9223372036854775808"},
        {"big_int_under", "-9223372036854775809"},
        {"big_numbers",
         "[1e308,1e309,-1e309,-0,-0.0,0.0,0.1,1e-320,5e-324,1.7976931348623157e308,"
         "123456789012345678901234567890,1E400,2.5e-3,1e21,1e20,123456789.125,0.30000000000000004,"
         "100,1.0,1.5e+2,-12,9007199254740993,1e-7,-1.5E-7]"},
        {"bad_numbers", "[01]"},
        {"bad_number_dot", "[1.]"},
        {"bad_number_exp", "[1e]"},
        {"bad_number_minus", "[-]"},
        {"escapes",
         R"(["\u00e9","\ud83d\ude00","\u0000","\u001f","\uffff","\/","\b\f\n\r\t\"\\","\u007f","\u2028x"])"},
        {"lone_high_surrogate", R"(["\ud800"])"},
        {"lone_low_surrogate", R"(["\udc00"])"},
        {"bad_escape", R"(["\x"])"},
        {"short_escape", R"(["\u12"])"},
        {"utf8_text", "[\"h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80\",{\"\xc3\xa9\":1}]"},
        {"utf8_ff", "[\"\xff\"]"},
        {"utf8_overlong", "[\"\xc0\x80\"]"},
        {"utf8_surrogate", "[\"\xed\xa0\x80\"]"},
        {"utf8_too_big", "[\"\xf4\x90\x80\x80\"]"},
        {"utf8_cut", "[\"\xe2\x82\"]"},
        {"utf8_outside", "[1,\xc3\xa9]"},
        {"utf8_in_key", "{\"\xff\":1}"},
        {"raw_control", "[\"a\x01\"]"},
        {"raw_newline", "[\"a\nb\"]"},
        {"raw_del", "[\"a\x7f\"]"},
        {"bom", "\xef\xbb\xbf{\"a\":1}"},
        {"empty", ""},
        {"spaces", " \n\t\r "},
        {"two_values", "1 2"},
        {"trailing", "{} x"},
        {"comment", "[1 /* c */]"},
        {"literals", "[true,false,null]"},
        {"bad_literal", "[tru]"},
        {"scalar_string", R"("text")"},
        {"empty_containers", R"([[],{},[{}],{"a":[]},{"b":{}}])"},
        {"lines", "[1,\n2,\n  3,\n\n  x]"},
        {"cut_object", "{\"a\":"},
        {"cut_key", "{\"a"},
        {"missing_colon", "{\"a\" 1}"},
        {"trailing_comma", "[1,2,]"},
        {"trailing_comma_object", "{\"a\":1,}"},
        {"key_not_string", "{1:2}"},
        {"nul_inside", std::string("[1,\0 2]", 7)},
    };
    std::string wide = "{";
    for (int i = 0; i < 40; ++i)
        wide += (i ? ",\"k" : "\"k") + std::to_string(i % 23) + "\":" + std::to_string(i);
    inputs.push_back({"dup_indexed_map", wide + "}"});
    for (const int depth : {1, 100, maxJsonDepth - 1, maxJsonDepth, maxJsonDepth + 1, 2000}) {
        const std::string d = std::to_string(depth);
        inputs.push_back({"depth_list_" + d, repeated("[", depth) + repeated("]", depth)});
        inputs.push_back({"depth_map_" + d, repeated("{\"a\":", depth) + "1" + repeated("}", depth)});
        inputs.push_back({"depth_open_" + d, repeated("[", depth)});
    }
    inputs.push_back(
        {"depth_mixed", repeated("[{\"x\":", maxJsonDepth / 2) + "0" + repeated("}]", maxJsonDepth / 2)});
    inputs.push_back({"depth_mixed_over", "[" + repeated("[{\"x\":", maxJsonDepth / 2) + "0" +
                                              repeated("}]", maxJsonDepth / 2) + "]"});
    return inputs;
}

std::vector<std::pair<std::string, std::string>> fixtureInputs()
{
    std::vector<std::pair<std::string, std::string>> inputs;
    const QDir folder(inputsFolder);
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        inputs.push_back({name.left(12).toStdString(), file.readAll().toStdString()});
    }
    return inputs;
}

// Fixed variations of a text, from a small generator seeded by its position: cut short, a byte
// changed to one the grammar cares about, one put in, one taken out.
std::vector<std::pair<std::string, std::string>> variationsOf(const std::string &name,
                                                              const std::string &text, uint32_t seed)
{
    static const std::string pieces = "\"{}[],:\\ 0-e.u\n\x80\xff";
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<std::pair<std::string, std::string>> out;
    if (text.empty())
        return out;
    for (int i = 0; i < 2; ++i)
        out.push_back({name + "~cut" + std::to_string(i), text.substr(0, next() % text.size())});
    for (int i = 0; i < 3; ++i) {
        std::string changed = text;
        changed[next() % changed.size()] = pieces[next() % pieces.size()];
        out.push_back({name + "~set" + std::to_string(i), changed});
    }
    for (int i = 0; i < 2; ++i) {
        std::string grown = text;
        grown.insert(next() % (grown.size() + 1), 1, pieces[next() % pieces.size()]);
        out.push_back({name + "~put" + std::to_string(i), grown});
    }
    std::string shrunk = text;
    shrunk.erase(next() % shrunk.size(), 1);
    out.push_back({name + "~del", shrunk});
    return out;
}

std::vector<std::pair<std::string, std::string>> allInputs()
{
    std::vector<std::pair<std::string, std::string>> base = fixtureInputs();
    for (auto &input : edgeInputs())
        base.push_back(std::move(input));
    std::vector<std::pair<std::string, std::string>> all;
    for (uint32_t i = 0; i < base.size(); ++i) {
        all.push_back(base[i]);
        for (auto &variation : variationsOf(base[i].first, base[i].second, i))
            all.push_back(std::move(variation));
    }
    return all;
}

// 64 bits of the SHA-1 of the outputs, each preceded by its length.
std::string digest(const std::vector<QByteArray> &outputs)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QByteArray &output : outputs) {
        hash.addData(QByteArray::number(output.size()) + ':');
        hash.addData(output);
    }
    return hash.result().left(8).toHex().toStdString();
}

// One line of results for one text: "ok" and the digest of what is written of the value, or the
// error text; then what forEachJsonListItem made of it (whether it read it, whether the top level
// was a list, the items' count and digest, and its error where that is not the one above).
std::string resultsOf(const std::string &text)
{
    std::string line;
    QString error;
    const std::optional<Value> value = Value::parseJson(std::string_view(text), &error);
    if (value)
        line += "ok " + digest({value->toJsonText(), value->toJsonText(2), value->toJsonText(0),
                                value->toString().toUtf8()});
    else
        line += "error " + error.toStdString();
    std::vector<QByteArray> items;
    QString itemsError;
    bool topLevelIsList = false;
    const bool read = forEachJsonListItem(
        text, [&](Value item) { items.push_back(item.toJsonText()); }, &itemsError, &topLevelIsList);
    line +=
        " | " + std::to_string(read) + std::to_string(topLevelIsList) + " " + std::to_string(items.size());
    if (!items.empty())
        line += " " + digest(items);
    if (itemsError != error)
        line += " " + itemsError.toStdString();
    return line;
}

// A value with what the reader never makes: date-times, durations, non-finite numbers, text with
// a lone surrogate or control characters.
Value madeValue()
{
    QString lone = QStringLiteral("a");
    lone.append(QChar(0xD800));
    lone.append(QStringLiteral("b"));
    QString lowFirst;
    lowFirst.append(QChar(0xDC00));
    lowFirst.append(QChar(0xD83D));
    QString controls;
    for (char16_t c = 0; c < 0x30; ++c)
        controls.append(QChar(c));
    controls.append(QStringLiteral("\"\\/\u007f\u0080\u00ff\u2028\uffff"));
    return Value::map({
        {QStringLiteral("lone"), lone},
        {lone, lowFirst},
        {QStringLiteral("controls"), controls},
        {controls,
         Value::list({1, -1, 0.0, -0.0, 1e300, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})},
        {QStringLiteral("time"), QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC)},
        {QStringLiteral("invalid time"), QDateTime()},
        {QStringLiteral("duration"), Value::Duration(-90061000001)},
        {QStringLiteral("nested"), Value::list({Value::map(), Value::list(), Value::map({{"x", Value()}})})},
        {QString(), true},
    });
}

std::string allResults()
{
    std::string out;
    for (const auto &[name, text] : allInputs())
        out += name + " " + resultsOf(text) + "\n";
    // The printed form of what the reader never makes.
    out += "made " + digest({madeValue().toString().toUtf8()}) + "\n";
    return out;
}

TEST(ValueJsonGolden, ReadsAndWritesEveryTextAsBefore)
{
    const std::string results = allResults();
    if (const QByteArray target = qgetenv("ZAVORIZ_WRITE_JSON_GOLDEN"); !target.isEmpty()) {
        QFile out(QString::fromLocal8Bit(target));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(results.data(), qint64(results.size()));
        GTEST_SKIP() << "wrote " << target.constData();
    }
    QFile golden(goldenFile);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << qPrintable(goldenFile);
    const std::string expected = golden.readAll().toStdString();
    // Line by line, so a failure names the text.
    std::vector<std::string> want, got;
    for (const std::string *all : {&expected, &results}) {
        std::vector<std::string> &lines = all == &expected ? want : got;
        for (size_t at = 0; at < all->size();) {
            const size_t end = all->find('\n', at);
            lines.push_back(all->substr(at, end - at));
            at = end == std::string::npos ? all->size() : end + 1;
        }
    }
    ASSERT_EQ(got.size(), want.size());
    int differing = 0;
    for (size_t i = 0; i < got.size() && differing < 20; ++i) {
        if (got[i] != want[i]) {
            ADD_FAILURE() << "was: " << want[i] << "\nnow: " << got[i];
            ++differing;
        }
    }
}

// Values the reader never makes are written as nlohmann's dump writes them.
TEST(ValueJsonGolden, WritesMadeValuesAsNlohmannDumps)
{
    const Value made = madeValue();
    for (const int indent : {-1, 0, 1, 2, 4}) {
        const std::string dumped =
            made.toJson().dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        EXPECT_EQ(made.toJsonText(indent), QByteArray::fromStdString(dumped)) << indent;
    }
}

} // namespace value_json_golden

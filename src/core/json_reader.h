#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>

namespace zavoriz {

// JSON from outside (files, settings, network answers) for code that works on nlohmann's form
// directly; everything else reads with Value::parseJson. Both refuse nesting deeper than
// maxJsonDepth with "JSON nested too deeply", and their errors name the place of a fault but
// never quote the text, which may hold a password or a token. Any thread.
std::optional<nlohmann::ordered_json> readJsonDocument(std::string_view text, QString *error = nullptr);

// The error text for a syntax fault found after `position` characters of `text` were read.
QString jsonSyntaxErrorText(std::string_view text, size_t position);

}  // namespace zavoriz

#pragma once

// For the fakes' .cpp files only: pulls in cpp-httplib and nlohmann-json.
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace zavoriz::testing {

// Answers `res` with `body` as JSON and the given status.
inline void answerJson(httplib::Response &res, int status, const nlohmann::ordered_json &body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

}  // namespace zavoriz::testing

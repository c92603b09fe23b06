#pragma once

// Guards a state that cannot happen unless the code is wrong: when `cond` is false it logs the
// condition with file and line at ERROR, then runs `action` (typically `return {};`).
// Bad input is not such a state: handle it as a normal failure.
//
//   ZAVORIZ_CHECK(index < rows.size(), return std::nullopt);
#define ZAVORIZ_CHECK(cond, action)                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            ::zavoriz::reportCheckFailure(#cond, __FILE__, __LINE__);          \
            action;                                                            \
        }                                                                      \
    } while (false)

namespace zavoriz {

// Logs "Check failed: <condition> at <file>:<line>" at ERROR. Used by ZAVORIZ_CHECK.
void reportCheckFailure(const char *condition, const char *file, int line);

}  // namespace zavoriz

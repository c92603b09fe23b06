#pragma once

#include "training/model/training_session_model.h"

#include <QString>

#include <optional>

namespace zavoriz {

// An ISO-8601 duration as Polar writes it ("PT1H2M3.456S", "-PT30S"): none or the empty text
// is zero; a leading "-" negates; after the first "PT" the digits before "H" are hours, those
// before "M" minutes and the number before "S" (digits with an optional fraction) seconds, each
// 0 when absent. The result is rounded to whole milliseconds. Never fails.
TrainingDuration parsePolarDuration(const std::optional<QString> &text);

}  // namespace zavoriz

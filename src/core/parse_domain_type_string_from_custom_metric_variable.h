#pragma once

#include <QString>

namespace zavoriz {

// The data domain a variable string belongs to, as the word the metric query fetches by:
// "sleep", "training", "activity", "stress", "sensing", "tag" or "custom". The domain is the
// type part of "<integration>.<type>.<metric>" (roll-up and look-back suffixes ignored); the
// words are compared whole, so a metric named like another domain ("garmin.training.sleep_hr")
// keeps its own domain. "custom.<name>" and anything without a known domain give "custom".
QString parseTypeFromCustomVariable(const QString &variable);

} // namespace zavoriz

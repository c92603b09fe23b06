#pragma once

#include <QString>

namespace zavoriz {

// The key of an Apple Health source in variable strings: the name in lower case, every run of
// characters other than a to z and 0 to 9 as one "_", no "_" at either end. "My iPhone 15"
// gives "my_iphone_15"; a name without letters or digits gives "". Data-type words are made
// the same way ("HRV_SDNN" gives "hrv_sdnn").
QString appleHealthSourceKey(const QString &sourceName);

// "health_" + the source key: the integration part of the source's variable strings.
QString appleHealthIntegrationPart(const QString &sourceName);

}  // namespace zavoriz

#pragma once

#include <QString>

namespace zavoriz {

// The name a person knows a device by, from the product text that the imports store: the FIT
// profile's value names ("GarminProduct.edge500" reads Edge 500, "GarminProduct.fenix5sPlus"
// fēnix 5S Plus, "GarminProduct.fr945Lte" Forerunner 945 LTE) and texts that are names already
// ("Polar Vantage V3", kept). "unknown" and an empty product read Unknown device.
QString deviceDisplayName(const QString &product);

} // namespace zavoriz

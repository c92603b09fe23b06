#pragma once

#include <QString>

#include <array>
#include <optional>

namespace zavoriz {

// The data domains. Compared by identity; never stored by index.
enum class DomainType { Training, Sleep, Activity, Sensing, Stress };

// The direction of an ordering of result rows.
enum class OrderType { Ascending, Descending };

// The kind of a generic period sample; stored in the database by index (heartRate 0, met 1, steps 2).
enum class GenericPeriodType { HeartRate = 0, Met = 1, Steps = 2 };

// ICloudBackupFrequency (afterSync, onAppClose, manual, daily) lives with the settings record
// that stores it: settings/settings_model.h, with backupFrequencyName().

inline constexpr std::array allDomainTypes{DomainType::Training, DomainType::Sleep, DomainType::Activity,
                                           DomainType::Sensing, DomainType::Stress};
inline constexpr std::array allOrderTypes{OrderType::Ascending, OrderType::Descending};
inline constexpr std::array allGenericPeriodTypes{GenericPeriodType::HeartRate, GenericPeriodType::Met,
                                                  GenericPeriodType::Steps};

// Member names as stored and shown: "training", "heartRate", ...
QString memberName(DomainType value);
QString memberName(OrderType value);
QString memberName(GenericPeriodType value);

// Text forms: the type name, a point and the member name ("DomainType.training").
QString toString(DomainType value);
QString toString(OrderType value);
QString toString(GenericPeriodType value);

// The stored index of a generic period type, and back (nullopt for an index out of range).
int toIndex(GenericPeriodType value);
std::optional<GenericPeriodType> genericPeriodTypeFromIndex(int index);

// Reads a member name, plain ("stress") or qualified ("DomainType.stress").
std::optional<DomainType> domainTypeFromName(const QString &name);
std::optional<OrderType> orderTypeFromName(const QString &name);

// Turns an integration name into the integer stored in the generic-periods table. Stateless;
// exact and case-sensitive: "polar" 0, "oura" 1, "garmin" 2, "zavoriz" 3, "apple_health" 4,
// anything else 5. There is no conversion back.
class IntegrationTypeConverter {
public:
    int toSql(const QString &integration) const;
};

} // namespace zavoriz

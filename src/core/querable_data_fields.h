#pragma once

// The catalogue of queryable metrics: the ten tables of the Oura, Polar and Garmin metrics,
// always concatenated in one order. The tables belong to the integrations; each is one slot in
// catalogueTables() (querable_data_fields.cpp). A slot whose table is not part of the app yet is
// empty. To fill a slot, put the table's function in its row, include its header there and add
// its library to the DEPS of zavoriz_query in src/core/CMakeLists.txt.
//
// The Apple Health metrics depend on the sources stored in the database and are made at run
// time by the availability provider through the generators of appleHealthMetricGenerators().

#include "core/zavoriz_querable_metric.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zavoriz {

using CatalogueTable = const std::vector<ZavorizQuerableMetric> &(*)();

struct CatalogueSlot {
    const char *name;       // the table's name, as the integrations call it
    CatalogueTable table;   // nullptr while the table is not part of the app
};

// The ten tables, in catalogue order.
const std::vector<CatalogueSlot> &catalogueTables();

// A new list of every entry of the given tables (the app's by default), in slot order. The
// tables are built once per process; the list is the caller's to change.
std::vector<ZavorizQuerableMetric> querableDataFieldClasses();
std::vector<ZavorizQuerableMetric> querableDataFieldClasses(const std::vector<CatalogueSlot> &tables);
// The variables of the same entries, in the same order (duplicates included).
QStringList querableDataFieldsWithDomainPrefix();
QStringList querableDataFieldsWithDomainPrefix(const std::vector<CatalogueSlot> &tables);
// The 20 variables a graph can use as its category axis.
QStringList categoryColumns();

// The makers of the Apple Health entries of one stored source (the source's name as stored;
// the vitals also take the source's data types). nullptr while not part of the app: no entries.
struct AppleHealthMetricGenerators {
    std::vector<ZavorizQuerableMetric> (*sleep)(const QString &source) = nullptr;
    std::vector<ZavorizQuerableMetric> (*workout)(const QString &source) = nullptr;
    std::vector<ZavorizQuerableMetric> (*activity)(const QString &source) = nullptr;
    std::vector<ZavorizQuerableMetric> (*vitals)(const QString &source, const QStringList &dataTypes) = nullptr;
};
const AppleHealthMetricGenerators &appleHealthMetricGenerators();

} // namespace zavoriz

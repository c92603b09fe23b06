#pragma once

// The catalogue of queryable metrics: the ten tables of the Oura, Polar and Garmin metrics,
// always concatenated in one order. The tables belong to the features that store their data;
// each fills its slot of catalogueTables() at start-up (registerCatalogueTable, before the first
// use; the app, zavoriz-tool and the tests do it through registerFeatureQueries()). A slot that
// no feature filled is empty.
//
// The Apple Health metrics depend on the sources stored in the database and are made at run
// time by the availability provider through the generators of appleHealthMetricGenerators().

#include "core/zavoriz_querable_metric.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace zavoriz {

using CatalogueTable = const std::vector<ZavorizQuerableMetric> &(*)();

struct CatalogueSlot {
    const char *name;       // the table's name, as the integrations call it
    CatalogueTable table;   // nullptr while no feature filled the slot
};

// The ten tables, in catalogue order.
const std::vector<CatalogueSlot> &catalogueTables();
// Fills the slot of that name (querableOuraSleepMetrics, ..., querableGarminMetrics). A name
// without a slot is a programmer error: logged, nothing filled. Start-up only: the slots are read
// without a lock.
void registerCatalogueTable(const char *name, CatalogueTable table);

// A table kept as a QList, as a slot reads it: registerCatalogueTable("...", &catalogueTableOf<&f>).
template <const QList<ZavorizQuerableMetric> &(*Table)()>
const std::vector<ZavorizQuerableMetric> &catalogueTableOf()
{
    static const std::vector<ZavorizQuerableMetric> entries(Table().begin(), Table().end());
    return entries;
}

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
// the vitals also take the source's data types). nullptr while none is registered: no entries.
struct AppleHealthMetricGenerators {
    std::vector<ZavorizQuerableMetric> (*sleep)(const QString &source) = nullptr;
    std::vector<ZavorizQuerableMetric> (*workout)(const QString &source) = nullptr;
    std::vector<ZavorizQuerableMetric> (*activity)(const QString &source) = nullptr;
    std::vector<ZavorizQuerableMetric> (*vitals)(const QString &source, const QStringList &dataTypes) = nullptr;
};
const AppleHealthMetricGenerators &appleHealthMetricGenerators();
// Start-up only, as registerCatalogueTable.
void registerAppleHealthMetricGenerators(const AppleHealthMetricGenerators &generators);

} // namespace zavoriz

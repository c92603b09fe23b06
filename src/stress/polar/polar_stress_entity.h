#pragma once

#include "core/value.h"
#include "data/tables/polar_cardio_load_entity.h"

#include <QFuture>

#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// The rows whose date lies in [start, end] (whole seconds, both ends included), newest first.
QFuture<std::vector<PolarCardioLoadEntity>> getPolarCardioLoadEntityForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end);

// The row of one cardio-load document: "date" (a required ISO date text) gives the date and the
// id "<ISO date with ms>_polar"; a missing or null value gives "" or 0, "cardio_load_level" and
// its five levels included. Throws ProviderDocumentError for a value of another kind.
PolarCardioLoadEntity polarCardioLoadFromJson(const Value &document);

// Upserts the document's row (a known id has its twelve columns replaced).
QFuture<void> savePolarCardioLoadEntityJson(ZavorizDatabase &database, const Value &document);

}  // namespace zavoriz

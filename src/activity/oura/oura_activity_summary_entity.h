#pragma once

#include "core/value.h"
#include "data/tables/oura_activity.h"

#include <QFuture>

namespace zavoriz {

class ZavorizDatabase;

// The row of one Oura daily activity document; throws ProviderDocumentError when a key is
// missing or of another kind (integers strict, reals any number). The heart rates stay unset.
OuraActivity ouraActivityFromJson(const Value &document);

// Upserts one document on its id: a known id keeps its heart-rate columns. Fails with the
// document's or the database's error.
QFuture<void> saveOuraActivitySummaryJson(ZavorizDatabase &database, const Value &document);

}  // namespace zavoriz

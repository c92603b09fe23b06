#pragma once

// The 25 tables of the current schema (version 22), in creation order: a new database creates
// them one after another in this order (devices before training_sessions, which refers to it;
// abstract_tags before template_tags).

#include "data/table.h"

#include <vector>

namespace zavoriz {

std::vector<const TableInfo *> allSchemaEntities();

} // namespace zavoriz

#include "core/abstract_custom_metric_repository.h"

#include "moc_abstract_custom_metric_repository.cpp"

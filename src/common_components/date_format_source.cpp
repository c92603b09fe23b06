#include "common_components/date_format_source.h"

#include "moc_date_format_source.cpp"

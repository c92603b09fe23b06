#include "navigation/sync_progress_source.h"

#include "moc_sync_progress_source.cpp"

#include "navigation/sync_progress_source.h"

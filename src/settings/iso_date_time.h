#pragma once

// The date-time texts moved to utils/ so that every layer can read them.
#include "utils/iso_date_time.h"

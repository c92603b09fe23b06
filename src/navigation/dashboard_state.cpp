#include "navigation/dashboard_state.h"

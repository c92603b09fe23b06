#include "navigation/dashboard_state.h"

#include "moc_dashboard_state.cpp"

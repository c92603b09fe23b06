#include "common_components/popover_controller.h"

#include "moc_popover_controller.cpp"

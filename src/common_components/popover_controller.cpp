#include "common_components/popover_controller.h"

#include "core/abstract_custom_script_repository.h"

#include "moc_abstract_custom_script_repository.cpp"

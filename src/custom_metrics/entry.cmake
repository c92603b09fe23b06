# Entering and editing custom metrics: the formula field's suggestion rules, the manual-input
# entry and the metric editor's state.
zavoriz_library(zavoriz_custom_metric_entry BATCH 2
  SOURCES
    formula_input_rules.cpp
    custom_metric_add_manual_input_controller.cpp
    custom_metric_editor_controller.cpp
  ALONE custom_metric_add_manual_input_controller.cpp
  DEPS zavoriz_base zavoriz_custom_metrics zavoriz_training zavoriz_data)

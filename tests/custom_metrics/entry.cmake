zavoriz_test(custom_metrics
  SOURCES
    formula_input_rules_test.cpp
    custom_metric_add_manual_input_controller_test.cpp
    custom_metric_editor_controller_test.cpp
  DEPS zavoriz_custom_metric_entry zavoriz_query zavoriz_log_capture)

zavoriz_test(custom_metrics
  SOURCES
    custom_metric_text_input_test.cpp
    custom_metric_add_manual_input_view_test.cpp
    custom_metric_add_dialog_test.cpp
    custom_metric_list_test.cpp
  DEPS zavoriz_custom_metrics_views)

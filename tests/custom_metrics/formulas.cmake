zavoriz_test(custom_metrics BATCH 4
  SOURCES
    custom_metric_evaluator_test.cpp
    file_custom_metric_repository_test.cpp
    custom_metrics_notifier_test.cpp
    custom_metric_manual_input_repository_test.cpp
  DEPS zavoriz_custom_metrics zavoriz_log_capture)

zavoriz_test(custom_metrics
  SOURCES
    custom_metric_evaluator_test.cpp
  DEPS zavoriz_custom_metrics)

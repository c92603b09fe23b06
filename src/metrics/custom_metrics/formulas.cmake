# Custom metrics: the formula language, the metric file store and the manually entered values.
zavoriz_library(zavoriz_custom_metrics
  SOURCES
    expression_node.cpp
    custom_metric_formula.cpp
    custom_metric_evaluator.cpp
    custom_metric.cpp
    abstract_custom_metric_repository.h
    file_custom_metric_repository.cpp
    custom_metrics_notifier.cpp
  DEPS zavoriz_base zavoriz_settings)

# Custom metrics: the formula language, the metric file store and the manually entered values.
zavoriz_library(zavoriz_custom_metrics BATCH 12
  SOURCES
    expression_node.cpp
    custom_metric_formula.cpp
    custom_metric_evaluator.cpp
    custom_metric.cpp
    abstract_custom_metric_repository.h
    file_custom_metric_repository.cpp
    custom_metrics_notifier.cpp
    custom_metric_manual_input_value_model.cpp
    custom_metric_manual_input_repository.cpp
    parse_domain_type_string_from_custom_metric_variable.cpp
  DEPS zavoriz_base zavoriz_settings zavoriz_data)

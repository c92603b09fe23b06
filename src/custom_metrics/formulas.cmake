# Custom metrics: the formula language, the metric file store and the manually entered values.
zavoriz_library(zavoriz_custom_metrics BATCH 12
  SOURCES
    expression_node.cpp
    custom_metric_formula.cpp
    custom_metric_evaluator.cpp
    file_custom_metric_repository.cpp
    custom_metric_manual_input_value_model.cpp
    custom_metric_manual_input_repository.cpp
    register_custom_metric_queries.cpp
  DEPS zavoriz_query zavoriz_base zavoriz_settings zavoriz_data)

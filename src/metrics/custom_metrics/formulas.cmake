# Custom metrics: the formula language, the metric file store and the manually entered values.
zavoriz_library(zavoriz_custom_metrics
  SOURCES
    expression_node.cpp
    custom_metric_formula.cpp
    custom_metric_evaluator.cpp
  DEPS zavoriz_base)

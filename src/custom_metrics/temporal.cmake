# Custom metrics over days: the evaluator the metric query hands its rows to.
zavoriz_library(zavoriz_temporal_metrics
  SOURCES
    temporal_custom_metric_evaluator.cpp
    temporal_session_script_evaluation.cpp
    temporal_date_evaluation.cpp
  DEPS zavoriz_base zavoriz_query zavoriz_custom_metrics zavoriz_custom_scripts)

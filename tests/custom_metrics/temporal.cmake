zavoriz_test(custom_metrics
  SOURCES
    temporal_custom_metric_evaluator_test.cpp
  DEPS zavoriz_temporal_metrics zavoriz_log_capture)
# Dates are local: the temporal metrics run once more in a zone with daylight-saving time.
zavoriz_run_tests(test_custom_metrics PREFIX "berlin." ENVIRONMENT "TZ=Europe/Berlin"
                  FILTER "TemporalEvaluator.*:*DateScriptHistory.*")

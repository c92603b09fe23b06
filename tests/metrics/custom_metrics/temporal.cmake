zavoriz_test(temporal_metrics
  SOURCES
    temporal_custom_metric_evaluator_test.cpp
  DEPS zavoriz_temporal_metrics)
# Dates are local: the same tests run once more in a zone with daylight-saving time.
zavoriz_run_tests(test_temporal_metrics PREFIX "berlin." ENVIRONMENT "TZ=Europe/Berlin")

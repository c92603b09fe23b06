zavoriz_test(temporal_metrics
  SOURCES
    temporal_custom_metric_evaluator_test.cpp
  DEPS zavoriz_temporal_metrics)
# Dates are local: the same tests run once more in a zone with daylight-saving time.
gtest_discover_tests(test_temporal_metrics TEST_PREFIX "berlin." DISCOVERY_TIMEOUT 60
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin")

zavoriz_test(custom_metrics
  SOURCES
    custom_script_repository_test.cpp
    script_evaluator_test.cpp
  DEPS zavoriz_custom_scripts zavoriz_log_capture)

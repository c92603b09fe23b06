# User scripts: their record and file store, and the evaluator that runs them in the Dart interpreter.
zavoriz_library(zavoriz_custom_scripts
  SOURCES
    file_custom_script_repository.cpp
    script_logger.h
    custom_script_evaluator.cpp
    register_custom_script_runs.cpp
  DEPS zavoriz_base zavoriz_custom_metrics zavoriz_settings zavoriz_dart_script)

# The custom-metric views: the formula field, the manual-input entry, the editor and the list.
zavoriz_library(zavoriz_custom_metrics_views UI
  SOURCES
    custom_metric_view_parts.cpp
    custom_metric_text_input.cpp
    custom_metric_add_manual_input_view.cpp
    custom_metric_add_dialog.cpp
    custom_metric_manual_inputs_list.cpp
    custom_metric_list.cpp
  DEPS zavoriz_custom_metric_entry zavoriz_common_components_ui zavoriz_query zavoriz_filter_ui)

#pragma once

namespace zavoriz {

// Plugs every feature's domain fetches and metric-catalogue tables into the query pipelines, in
// the order of the metric query's domains: sleep, training, activity, Apple Health, stress,
// sensing; then the tags of the scripts' history, and the custom metrics' formula reader and
// manual values. Every process that runs a query calls it
// before its first one: the app's start-up, zavoriz-tool, and the tests and benchmarks (as they
// are loaded). Any thread; the work is done once.
void registerFeatureQueries();

} // namespace zavoriz

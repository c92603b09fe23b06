import 'dart:math';

class Stats {
  double sum = 0;
  int count = 0;
  void add(num v) { sum += v; count++; }
  double get mean => count == 0 ? 0.0 : sum / count;
}

Map<String, dynamic> summarize(List<dynamic> samples, String label) {
  final s = Stats();
  for (final x in samples) { s.add(x); }
  print('summarizing $label');
  return {'label': label, 'mean': s.mean, 'max': samples.reduce((a, b) => max(a, b)), 'n': s.count};
}

class A { final int x; A(this.x); int get twice => x * 2; }
main() {
  var l = [1, 2, 3];
  var m = {1: 'a', 2: 'b'};
  var s = {1, 2};
  var d = DateTime.fromMillisecondsSinceEpoch(0);
  var t = Duration(days: 2, seconds: 3);
  var f = (x) => x + 1;
  l.add(f(l.length));
  m.removeWhere((k, v) => k == 1);
  s.addAll(l.where((x) => x.isEven));
  return [l.map((x) => A(x).twice).toList(), m, s, d.year, t.inSeconds, 'x' * 3, 'y'.padLeft(4, '-'), 7 ~/ 2, 1 << 62];
}

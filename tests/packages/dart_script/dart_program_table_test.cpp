// A table of small programs and what they give: Dart's semantics of numbers, strings,
// collections, classes, closures, control flow and errors.
#include "dart/script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ProgramCase {
    const char *name;
    const char *source;    // defines main()
    const char *expected;  // toString of main()'s result, or the start of the error with "error: "
};

class DartPrograms : public testing::TestWithParam<ProgramCase> {};

TEST_P(DartPrograms, GiveTheirDartResult)
{
    const ProgramCase &c = GetParam();
    auto compiled = dart::Program::compile(c.source);
    ASSERT_TRUE(compiled.program) << compiled.error->toString();
    dart::RunResult r = compiled.program->call("main", {});
    const std::string expected = c.expected;
    if (expected.rfind("error: ", 0) == 0) {
        ASSERT_FALSE(r.ok()) << compiled.program->toText(*r.value);
        EXPECT_EQ(r.error.substr(0, expected.size() - 7), expected.substr(7)) << r.error;
    } else {
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(compiled.program->toText(*r.value), expected);
    }
}

#define P(name, src, expected) ProgramCase{name, src, expected}

INSTANTIATE_TEST_SUITE_P(Numbers, DartPrograms, testing::Values(
    P("int_div", "main() => 7 ~/ 2;", "3"),
    P("neg_int_div", "main() => -7 ~/ 2;", "-3"),
    P("mod_negative", "main() => -7 % 3;", "2"),
    P("mod_negative_divisor", "main() => 7 % -3;", "1"),
    P("remainder", "main() => (-7).remainder(3);", "-1"),
    P("division_is_double", "main() => 1 / 2;", "0.5"),
    P("whole_division_is_double", "main() => 4 / 2;", "2.0"),
    P("point_three", "main() => (0.1 + 0.2).toString();", "0.30000000000000004"),
    P("ten_point_zero", "main() => 10.0.toString();", "10.0"),
    P("big_double", "main() => 1e21;", "1e+21"),
    P("big_double_fixed", "main() => 1e20;", "100000000000000000000.0"),
    P("small_double", "main() => 0.0000001;", "1e-7"),
    P("small_double_fixed", "main() => 0.000001;", "0.000001"),
    P("int_overflow_wraps", "main() => 9223372036854775807 + 1;", "-9223372036854775808"),
    P("int_min_literal", "main() => -9223372036854775808;", "-9223372036854775808"),
    P("double_mod", "main() => -7.5 % 2;", "0.5"),
    P("double_int_div", "main() => 7.9 ~/ 2;", "3"),
    P("int_div_by_zero", "main() => 1 ~/ 0;", "error: IntegerDivisionByZeroException"),
    P("double_div_by_zero", "main() => 1 / 0;", "Infinity"),
    P("nan", "main() => 0 / 0;", "NaN"),
    P("int_equals_double", "main() => 1 == 1.0;", "true"),
    P("round_half_away", "main() => [2.5.round(), (-2.5).round(), 2.4.round()];", "[3, -3, 2]"),
    P("floor_ceil", "main() => [3.7.floor(), 3.2.ceil(), -3.7.truncate(), 3.9.toInt()];", "[3, 4, -3, 3]"),
    P("to_string_as_fixed", "main() => [3.14159.toStringAsFixed(2), 2.5.toStringAsFixed(0), 1.005.toStringAsFixed(2), 5.toStringAsFixed(1)];", "[3.14, 3, 1.00, 5.0]"),
    P("clamp", "main() => [15.clamp(0, 10), (-1).clamp(0, 10), 2.5.clamp(0, 10)];", "[10, 0, 2.5]"),
    P("abs_and_sign", "main() => [(-3).abs(), (-2.5).abs(), (-4).sign, 0.0.sign];", "[3, 2.5, -1, 0.0]"),
    P("int_parse", "main() => int.parse('42') + int.parse(' -7 ');", "35"),
    P("int_parse_hex", "main() => int.parse('ff', radix: 16);", "255"),
    P("int_parse_error", "main() => int.parse('abc');", "error: FormatException: Invalid radix-10 number (at character 1)\nabc\n^\n"),
    P("int_parse_double_text", "main() => int.parse('1.5');", "error: FormatException: Invalid radix-10 number"),
    P("int_try_parse", "main() => [int.tryParse('12'), int.tryParse('x')];", "[12, null]"),
    P("double_parse", "main() => [double.parse('1.5'), double.parse('3'), double.tryParse('z')];", "[1.5, 3.0, null]"),
    P("double_parse_error", "main() => double.parse('x1');", "error: FormatException: Invalid double\nx1"),
    P("num_parse", "main() => [num.parse('3'), num.parse('3.5')];", "[3, 3.5]"),
    P("is_nan", "main() => [(0/0).isNaN, 1.0.isNaN, 1.5.isFinite];", "[true, false, true]"),
    P("compare_to", "main() => [1.compareTo(2), 2.0.compareTo(1), 'b'.compareTo('a')];", "[-1, 1, 1]"),
    P("double_declared_coerces", "main() { double x = 1; x += 2; return x; }", "3.0"),
    P("num_stays_int", "main() { num x = 1; return x; }", "1"),
    P("bit_ops", "main() => [5 & 3, 5 | 3, 5 ^ 3, 1 << 4, -16 >> 2, ~0];", "[1, 7, 6, 16, -4, -1]"),
    P("runtime_type", "main() => [1.runtimeType, 1.5.runtimeType, 'a'.runtimeType, true.runtimeType];", "[int, double, String, bool]"),
    P("math", "import 'dart:math';\nmain() => [sqrt(16), pow(2, 10), pow(2.0, 0.5).toStringAsFixed(3), max(3, 7), min(2.5, 1), pi.toStringAsFixed(5)];", "[4.0, 1024, 1.414, 7, 1, 3.14159]"),
    P("math_prefix", "import 'dart:math' as math;\nmain() => [math.max(1, 2), math.sqrt(9), math.log(math.e)];", "[2, 3.0, 1.0]"),
    P("random_seeded", "import 'dart:math';\nmain() { final a = Random(42); final b = Random(42); return a.nextInt(100) == b.nextInt(100) && a.nextDouble() < 1.0; }", "true")
));

INSTANTIATE_TEST_SUITE_P(Strings, DartPrograms, testing::Values(
    P("interpolation", "main() { var x = 3; var name = 'Bo'; return 'x=$x, ${x * 2} and $name.'; }", "x=3, 6 and Bo."),
    P("interpolation_nested_quotes", "main() { final m = {'a': 1}; return \"v: ${m['a']}\"; }", "v: 1"),
    P("raw_string", "main() => r'a\\n$b';", "a\\n$b"),
    P("multiline", "main() => '''\nline1\nline2''';", "line1\nline2"),
    P("adjacent_strings", "main() => 'a' 'b' \"c\";", "abc"),
    P("escapes", "main() => 'tab\\tq\\'\\u0041\\$';", "tab\tq'A$"),
    P("string_methods", "main() => ['Hello'.length, 'a,b,c'.split(','), 'hello'.substring(1, 3), 'abc'.indexOf('c'), '  x '.trim(), 'Ab'.toUpperCase(), 'Ab'.toLowerCase()];", "[5, [a, b, c], el, 2, x, AB, ab]"),
    P("string_more", "main() => ['5'.padLeft(3, '0'), 'a'.padRight(3, '.') + '|', 'banana'.replaceAll('a', 'o'), 'abc'.startsWith('ab'), 'abc'.endsWith('bc'), 'abc'.contains('d'), 'a' * 3];", "[005, a..|, bonono, true, true, false, aaa]"),
    P("string_index", "main() => 'hey'[1];", "e"),
    P("substring_range", "main() => 'abc'.substring(2, 5);", "error: RangeError (end): Invalid value: Not in inclusive range 2..3: 5"),
    P("string_plus_int", "main() { dynamic x = 'a'; return x + 1; }", "error: type 'int' is not a subtype of type 'String' of 'other'"),
    P("utf16_length", "main() => 'héllo'.length;", "5")
));

INSTANTIATE_TEST_SUITE_P(Collections, DartPrograms, testing::Values(
    P("list_print", "main() => [1, 2.0, 'a', null, true];", "[1, 2.0, a, null, true]"),
    P("map_print", "main() => {'a': 1, 'b': [1, 2]};", "{a: 1, b: [1, 2]}"),
    P("set_print", "main() => {1, 2, 2, 3};", "{1, 2, 3}"),
    P("list_ops", "main() { final l = [3, 1, 2]; l.add(5); l.sort(); l.insert(0, 9); l.remove(2); return [l, l.length, l.first, l.last, l.indexOf(5), l.contains(3)]; }", "[[9, 1, 3, 5], 4, 9, 5, 3, true]"),
    P("list_functional", "main() { final l = [1, 2, 3, 4]; return [l.map((x) => x * 2).toList(), l.where((x) => x.isEven).toList(), l.fold(0, (a, b) => a + b), l.reduce((a, b) => a * b), l.any((x) => x > 3), l.every((x) => x > 0)]; }", "[[2, 4, 6, 8], [2, 4], 10, 24, true, true]"),
    P("iterable_print", "main() => [1, 2].map((x) => x + 1);", "(2, 3)"),
    P("list_more", "main() { final l = [1, 2, 3, 4, 5]; l.removeWhere((x) => x == 2); return [l.sublist(1, 3), l.reversed.toList(), l.join('-'), l.expand((x) => [x, x]).length, l.isEmpty, l.isNotEmpty]; }", "[[3, 4], [5, 4, 3, 1], 1-3-4-5, 8, false, true]"),
    P("sort_comparator", "main() { final l = ['bb', 'a', 'ccc']; l.sort((a, b) => b.length.compareTo(a.length)); return l; }", "[ccc, bb, a]"),
    P("list_constructors", "main() => [List.filled(3, 0), List.generate(3, (i) => i * i), List.from([1, 2]), List<int>.empty().length];", "[[0, 0, 0], [0, 1, 4], [1, 2], 0]"),
    P("fixed_list_add", "main() { final l = List.filled(2, 0); l.add(1); return l; }", "error: Unsupported operation: Cannot add to a fixed-length list"),
    P("index_out_of_range", "main() => [1, 2][5];", "error: RangeError (index): Index out of range: index should be less than 2: 5"),
    P("first_of_empty", "main() => [].first;", "error: Bad state: No element"),
    P("map_ops", "main() { final m = <String, int>{'a': 1}; m['b'] = 2; m.putIfAbsent('c', () => 3); m.update('a', (v) => v + 10); m.remove('b'); return [m, m.keys.toList(), m.values.toList(), m.containsKey('c'), m.length, m['zz']]; }", "[{a: 11, c: 3}, [a, c], [11, 3], true, 2, null]"),
    P("map_entries", "main() { final m = {'x': 1, 'y': 2}; var s = 0; for (final e in m.entries) { s += e.value; } m.forEach((k, v) => s += v); return [s, m.entries.first.key]; }", "[6, x]"),
    P("map_from", "main() { final a = {'k': 1}; final b = Map<String, dynamic>.from(a); b['z'] = 'q'; return [a, b]; }", "[{k: 1}, {k: 1, z: q}]"),
    P("set_ops", "main() { final s = <int>{1, 2}; s.add(2); s.add(3); return [s.length, s.contains(3), s.union({9}).toList(), s.intersection({2, 3, 4})]; }", "[3, true, [1, 2, 3, 9], {2, 3}]"),
    P("collection_if_for_spread", "main() { final xs = [1, 2]; final flag = false; return [0, ...xs, if (flag) 99 else 98, for (final x in xs) x * 10, ...?null]; }", "[0, 1, 2, 98, 10, 20]"),
    P("map_collection_for", "main() => {for (var i = 0; i < 3; i++) 'k$i': i};", "{k0: 0, k1: 1, k2: 2}"),
    P("typed_literal_is", "main() { final m = {'a': 1}; final e = {}; Map<String, dynamic> t = {}; return [m is Map<String, dynamic>, e is Map<String, dynamic>, t is Map<String, dynamic>, [1] is List<int>, [1] is List<String>]; }", "[true, false, true, true, false]"),
    P("list_of_maps_type", "main() { final rows = <Map<String, dynamic>>[]; rows.add({'a': 1}); return rows is List<Map<String, dynamic>>; }", "true"),
    P("map_runtime_type", "main() => [<String, dynamic>{}.runtimeType, [1].runtimeType];", "[_Map<String, dynamic>, List<int>]"),
    P("concurrent_modification", "main() { final l = [1, 2]; for (final x in l) { l.add(x); } return l; }", "error: Concurrent modification during iteration")
));

INSTANTIATE_TEST_SUITE_P(Language, DartPrograms, testing::Values(
    P("closures_counter", "Function counter() { var n = 0; return () => ++n; }\nmain() { final c = counter(); c(); c(); return c(); }", "3"),
    P("closure_captures_loop_var", "main() { final fs = <Function>[]; var total = 0; for (final x in [1, 2, 3]) { fs.add(() => x); } for (final f in fs) { total += f(); } return total; }", "6"),
    P("closure_captures_for_var", "main() { final fs = <Function>[]; for (var i = 0; i < 3; i++) { fs.add(() => i); } return fs.map((f) => f()).toList(); }", "[0, 1, 2]"),
    P("named_optional_params", "int f(int a, {int b = 2, required int c}) => a + b + c;\nint g(int a, [int b = 10]) => a + b;\nmain() => [f(1, c: 3), f(1, b: 5, c: 1), g(1), g(1, 2)];", "[6, 7, 11, 3]"),
    P("recursion", "int fib(int n) => n < 2 ? n : fib(n - 1) + fib(n - 2);\nmain() => fib(20);", "6765"),
    P("local_function", "main() { int sq(int x) { return x * x; } return sq(7); }", "49"),
    P("null_aware", "main() { String? s; Map? m; return [s?.length, s ?? 'd', m?['x'], (s ??= 'v'), s]; }", "[null, d, null, v, v]"),
    P("null_check_error", "main() { String? s; return s!.length; }", "error: Null check operator used on a null value"),
    P("method_on_null", "main() { dynamic x; return x.foo(); }", "error: NoSuchMethodError: The method 'foo' was called on null."),
    P("getter_on_null", "main() { dynamic x; return x.length; }", "error: NoSuchMethodError: The getter 'length' was called on null."),
    P("cascade", "main() { final l = <int>[]..add(1)..add(2)..addAll([3]); final m = {}..['a'] = 1; return [l, m]; }", "[[1, 2, 3], {a: 1}]"),
    P("is_as", "main() { dynamic x = 5; return [x is int, x is! String, x is num, (x as int) + 1, x is double]; }", "[true, true, true, 6, false]"),
    P("bad_cast", "main() { dynamic x = 'a'; return x as int; }", "error: type 'String' is not a subtype of type 'int' in type cast"),
    P("control_flow", "main() { var s = 0; for (var i = 0; i < 10; i++) { if (i == 2) continue; if (i == 6) break; s += i; } var j = 0; while (j < 3) j++; do { j--; } while (j > 1); return [s, j]; }", "[13, 1]"),
    P("labels", "main() { var n = 0; outer: for (var i = 0; i < 3; i++) { for (var j = 0; j < 3; j++) { if (j == 1) continue outer; if (i == 2) break outer; n++; } } return n; }", "2"),
    P("switch", "String f(int x) { switch (x) { case 1: case 2: return 'small'; case 3: return 'three'; default: return 'big'; } }\nmain() => [f(1), f(2), f(3), f(9)];", "[small, small, three, big]"),
    P("switch_break", "main() { var r = ''; switch ('b') { case 'a': r = 'A'; break; case 'b': r = 'B'; break; } return r; }", "B"),
    P("try_catch", "main() { try { throw FormatException('bad'); } on FormatException catch (e) { return 'caught ${e.message}'; } }", "caught bad"),
    P("try_finally_order", "main() { final log = []; try { try { log.add(1); throw 'x'; } finally { log.add(2); } } catch (e) { log.add(e); } return log; }", "[1, 2, x]"),
    P("catch_runtime_error", "main() { try { return [1][3]; } on RangeError catch (e) { return 'range'; } }", "range"),
    P("catch_exception_type", "main() { try { int.parse('q'); } on Exception catch (e) { return e.runtimeType; } return 0; }", "FormatException"),
    P("rethrow", "main() { try { try { throw StateError('s'); } catch (e) { rethrow; } } catch (e) { return e.toString(); } }", "Bad state: s"),
    P("uncaught_string", "main() { throw 'boom'; }", "error: Uncaught exception: boom"),
    P("uncaught_exception", "main() { throw Exception('oops'); }", "error: Exception: oops"),
    P("ternary_and_logic", "main() => [true && false, true || false, !true, 1 > 2 ? 'a' : 'b'];", "[false, true, false, b]"),
    P("compound_assign", "main() { var x = 10; x -= 3; x *= 2; x ~/= 3; x %= 3; var y = 1.5; y /= 2; return [x, y]; }", "[1, 0.75]"),
    P("increments", "main() { var i = 0; final a = i++; final b = ++i; final l = [1]; l[0]++; final m = {'a': 1}; m['a'] = m['a']! + 1; return [a, b, i, l, m]; }", "[0, 2, 2, [2], {a: 2}]"),
    P("top_level_vars", "var counter = 0;\nfinal base = 10;\nvoid bump() { counter++; }\nmain() { bump(); bump(); return base + counter; }", "12"),
    P("switch_expression", "String f(int x) => switch (x) { 1 => 'one', 2 => 'two', _ => 'many' };\nmain() => [f(1), f(5)];", "[one, many]"),
    P("generic_function_syntax", "T first<T>(List<T> xs) => xs[0];\nmain() => first<int>([4, 5]);", "4"),
    P("tear_offs", "main() { final out = <int>[]; '1,2,3'.split(',').map(int.parse).forEach(out.add); return out; }", "[1, 2, 3]"),
    P("late_and_const", "late final int z;\nconst limits = [1, 2];\nmain() { late String s; s = 'k'; z = 4; return [s, z, limits, const Duration(days: 1).inHours]; }", "[k, 4, [1, 2], 24]"),
    P("function_typed_params", "int apply(int Function(int) f, int x) => f(x);\nmain() => apply((v) => v + 1, 1);", "2"),
    P("condition_must_be_bool", "main() { dynamic x = 1; if (x) return 1; return 0; }", "error: type 'int' is not a subtype of type 'bool'")
));

INSTANTIATE_TEST_SUITE_P(Classes, DartPrograms, testing::Values(
    P("class_basics", "class P { final int x; int y; P(this.x, [this.y = 0]); int sum() => x + y; }\nmain() { final p = P(1, 2); p.y = 5; return [p.sum(), p.x]; }", "[6, 1]"),
    P("named_ctor_initializers", "class R { final int a; final int b; R.square(int s) : a = s, b = s; R(this.a, this.b); int get area => a * b; }\nmain() => [R.square(3).area, R(2, 5).area];", "[9, 10]"),
    P("getters_setters_static", "class C { static int made = 0; int _v = 0; C() { made++; } int get v => _v; set v(int n) { _v = n * 2; } static String hi() => 'hi'; }\nmain() { final c = C(); C(); c.v = 4; return [c.v, C.made, C.hi()]; }", "[8, 2, hi]"),
    P("to_string_override", "class T { final String n; T(this.n); @override String toString() => 'T($n)'; }\nmain() { final t = T('a'); return ['$t', [t], t.toString()]; }", "[T(a), [T(a)], T(a)]"),
    P("default_to_string", "class Q {}\nmain() => Q().toString();", "Instance of 'Q'"),
    P("inheritance", "class A { String name() => 'A'; String hello() => 'hello ${name()}'; }\nclass B extends A { @override String name() => 'B'; String sup() => super.name(); }\nmain() { final b = B(); return [b.hello(), b.sup(), b is A, A() is B]; }", "[hello B, A, true, false]"),
    P("super_ctor", "class A { final int x; A(this.x); }\nclass B extends A { final int y; B(int x, this.y) : super(x); }\nmain() { final b = B(1, 2); return b.x + b.y; }", "3"),
    P("named_args_ctor", "class O { final int a; final int b; O({required this.a, this.b = 7}); }\nmain() { final o = O(a: 1); return [o.a, o.b]; }", "[1, 7]"),
    P("custom_exception", "class MyErr implements Exception { final String m; MyErr(this.m); String toString() => 'MyErr: $m'; }\nmain() { try { throw MyErr('x'); } on Exception catch (e) { return e.toString(); } }", "MyErr: x"),
    P("operator_overload", "class V { final int x; V(this.x); V operator +(V o) => V(x + o.x); bool operator ==(Object o) => o is V && o.x == x; }\nmain() => [(V(1) + V(2)).x, V(1) == V(1), V(1) == V(2)];", "[3, true, false]"),
    P("enum", "enum Color { red, green }\nmain() => [Color.green, Color.green.index, Color.values.length, Color.red.name];", "[Color.green, 1, 2, red]"),
    P("field_double", "class D { double v = 0; }\nmain() { final d = D(); d.v = 3; return d.v; }", "3.0"),
    P("no_such_method", "class Z {}\nmain() { dynamic z = Z(); return z.nope(); }", "error: NoSuchMethodError: Class 'Z' has no instance method 'nope'.")
));

INSTANTIATE_TEST_SUITE_P(DatesAndDurations, DartPrograms, testing::Values(
    P("utc_date", "main() { final d = DateTime.utc(2024, 1, 31, 10, 5); return [d, d.year, d.month, d.day, d.hour, d.minute, d.weekday]; }", "[2024-01-31 10:05:00.000Z, 2024, 1, 31, 10, 5, 3]"),
    P("date_parse_iso", "main() { final d = DateTime.parse('2024-03-01T12:00:00Z'); return [d.toIso8601String(), d.millisecondsSinceEpoch, d.isUtc]; }", "[2024-03-01T12:00:00.000Z, 1709294400000, true]"),
    P("date_arith", "main() { final a = DateTime.utc(2024, 2, 28); final b = a.add(Duration(days: 2)); return [b, b.difference(a).inHours, a.isBefore(b), b.isAfter(a), b.subtract(Duration(hours: 1))]; }", "[2024-03-01 00:00:00.000Z, 48, true, true, 2024-02-29 23:00:00.000Z]"),
    P("month_overflow", "main() => DateTime.utc(2024, 13, 1);", "2025-01-01 00:00:00.000Z"),
    P("local_date_fields", "main() { final d = DateTime(2024, 6, 15, 8, 30); return [d.year, d.month, d.day, d.hour, d.minute, d.isUtc]; }", "[2024, 6, 15, 8, 30, false]"),
    P("date_parse_error", "main() => DateTime.parse('nope');", "error: FormatException: Invalid date format\nnope"),
    P("durations", "main() { final d = Duration(hours: 1, minutes: 30); return [d, d.inMinutes, d.inSeconds, (d * 2).inHours, d + Duration(minutes: 30) == Duration(hours: 2), Duration(seconds: 5) > Duration(seconds: 3)]; }", "[1:30:00.000000, 90, 5400, 3, true, true]")
));

INSTANTIATE_TEST_SUITE_P(Limits, DartPrograms, testing::Values(
    P("deep_recursion", "int f(int n) => f(n + 1);\nmain() => f(0);", "error: Stack Overflow")
));

}  // namespace

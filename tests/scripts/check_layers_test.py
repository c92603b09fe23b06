#!/usr/bin/env python3
"""Cases of scripts/check-layers over small tables and source trees made here: a table whose
feature edges run in a circle is refused with the circle named, an edge to a feature listed
further down is refused, and includes are held against the table."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, 'scripts', 'check-layers')

LAYERS = '''[layers]
base: utils
feature features: alpha beta gamma
shell: app
[feature edges]
'''

# (name, feature edges, files {path: text}, expected exit status, texts the output must hold)
CASES = [
    ('one order passes', 'alpha ->\nbeta -> alpha\ngamma -> alpha beta\n',
     {'gamma/g.cpp': '#include "beta/b.h"\n#include "alpha/a.h"\n', 'beta/b.h': '#include "alpha/a.h"\n'},
     0, []),
    ('a circle is named', 'alpha -> gamma\nbeta -> alpha\ngamma -> beta\n', {}, 1,
     ['the feature edges run in a circle: alpha -> gamma -> beta -> alpha']),
    ('two features including each other', 'alpha -> beta\nbeta -> alpha\n', {}, 1,
     ['circle: alpha -> beta -> alpha']),
    ('an edge to a feature listed below', 'alpha -> beta\nbeta ->\n', {}, 1,
     ['alpha -> beta: beta is not listed above alpha']),
    ('an include along no edge', 'alpha ->\nbeta -> alpha\ngamma -> alpha\n',
     {'gamma/g.cpp': '#include "beta/b.h"\n', 'beta/b.h': ''}, 1,
     ['gamma/g.cpp:1: includes "beta/b.h": the feature gamma may not include the feature beta']),
    ('a lower layer including a higher one', 'alpha ->\n',
     {'utils/u.h': '#include "app/main_window.h"\n', 'app/main_window.h': ''}, 1,
     ['utils/u.h:1: includes "app/main_window.h": utils (base) is below app (shell)']),
]


class CheckLayers(unittest.TestCase):
    def run_case(self, edges, files):
        with tempfile.TemporaryDirectory() as folder:
            table = os.path.join(folder, 'layers.txt')
            with open(table, 'w', encoding='utf-8') as out:
                out.write(LAYERS + edges)
            src = os.path.join(folder, 'src')
            for unit in ('utils', 'alpha', 'beta', 'gamma', 'app'):
                os.makedirs(os.path.join(src, unit))
            for path, text in files.items():
                with open(os.path.join(src, path), 'w', encoding='utf-8') as out:
                    out.write(text)
            done = subprocess.run([sys.executable, CHECK, '--table', table, '--src', src],
                                  capture_output=True, text=True, check=False)
            return done.returncode, done.stdout + done.stderr

    def test_cases(self):
        for name, edges, files, status, texts in CASES:
            with self.subTest(name):
                code, output = self.run_case(edges, files)
                self.assertEqual(code, status, output)
                for text in texts:
                    self.assertIn(text, output)

    def test_the_project_table_holds(self):
        done = subprocess.run([sys.executable, CHECK], capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == '__main__':
    unittest.main()

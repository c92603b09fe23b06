#!/usr/bin/env python3
"""Collects the copyright files of the Debian packages built into the app into one JSON file.

Usage: licenses_gen.py OUTPUT PATTERN...

Each PATTERN names packages under /usr/share/doc (shell wildcards allowed, e.g. libzip[0-9]*).
Packages with the same copyright text become one entry listing them all, in the order first
met. Each entry is {"packages": [...], "paragraphs": [...]}, the paragraphs being the text
split at blank lines. Packages without a copyright file are skipped with a note on stderr.
"""
import glob
import json
import os
import re
import sys

DOC = "/usr/share/doc"


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    output, patterns = argv[0], argv[1:]
    entries = []   # (text, [packages])
    seen = set()
    for pattern in patterns:
        matches = sorted(glob.glob(os.path.join(DOC, pattern, "copyright")))
        if not matches:
            print(f"licenses_gen: no copyright file for {pattern}", file=sys.stderr)
        for path in matches:
            package = os.path.basename(os.path.dirname(path))
            if package in seen:
                continue
            seen.add(package)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read().strip()
            for entry in entries:
                if entry[0] == text:
                    entry[1].append(package)
                    break
            else:
                entries.append((text, [package]))
    result = []
    for text, packages in entries:
        paragraphs = [p.rstrip() for p in re.split(r"\n[ \t]*\n", text) if p.strip()]
        result.append({"packages": packages, "paragraphs": paragraphs})
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        json.dump(result, f, ensure_ascii=False, indent=1)
    os.replace(output + ".tmp", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

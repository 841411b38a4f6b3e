#!/usr/bin/env python3
"""Writes the link order files of the app's libraries from callgrind profiles.

usage: link_order.py BUILD_DIR PROFILE... (run by scripts/update-link-order.sh)

For each library the host loads at start (bin/libApp.so, bin/libkestrin_shared.so)
it takes the functions the profiles saw run in it and names the input
sections that hold them, from the symbol tables of the library's own object
files (each function in a section of its own): a constructor run under one of
its aliases, a clone (.isra, .constprop, .part) and a cold part (in
.text.unlikely.<parent>) are all found by the name the compiler gave them.
The sections are written one a line, sorted, to the library's order file,
which the linker reads with --section-ordering-file.
"""
import os
import re
import subprocess
import sys

LIBRARIES = [
    # (loaded file, folders of its objects, order file in the source tree)
    ("libApp.so", ["app"], "app/link-order.txt"),
    ("libkestrin_shared.so", ["kestrin_shared"], "kestrin_shared/link-order.txt"),
]


def executed_functions(profiles):
    """{library file name: set of function symbols} seen run in the profiles."""
    seen = {}
    for path in profiles:
        obj = None
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith("ob="):
                    obj = os.path.basename(line[3:].strip())
                elif line.startswith("fn=") and obj:
                    # callgrind marks recursion levels as name'2
                    name = re.sub(r"'\d+$", "", line[3:].strip())
                    seen.setdefault(obj, set()).add(name)
    return seen


def sections_by_symbol(objects):
    """{function symbol: set of the input sections that define it}."""
    table = {}
    for start in range(0, len(objects), 200):
        out = subprocess.run(["objdump", "-tw", *objects[start:start + 200]],
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            # 0000000000000000 l     F .text._ZN...\t0000000000000012 _ZN...
            if "\t" not in line:
                continue
            head, tail = line.split("\t", 1)
            fields = head.split()
            if len(fields) < 3 or "F" not in fields[1:-1]:
                continue
            section = fields[-1]
            if not section.startswith(".text."):
                continue
            parts = tail.split()
            if len(parts) < 2:
                continue
            table.setdefault(parts[-1], set()).add(section)
    return table


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, profiles = sys.argv[1], sys.argv[2:]
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    seen = executed_functions(profiles)
    for library, folders, order_file in LIBRARIES:
        names = seen.get(library, set())
        if not names:
            sys.exit(f"no function of {library} was seen run: is the profile of the app?")
        objects = []
        for folder in folders:
            for root, _dirs, files in os.walk(os.path.join(build, folder)):
                objects += [os.path.join(root, f) for f in files if f.endswith(".o")]
        table = sections_by_symbol(sorted(objects))
        sections = set()
        for name in names:
            sections |= table.get(name, set())
        with open(os.path.join(source, order_file), "w") as out:
            out.writelines(s + "\n" for s in sorted(sections))
        placed = sum(1 for n in names if n in table)
        print(f"{order_file}: {len(sections)} sections for {placed} of the {len(names)} functions run in {library}")


if __name__ == "__main__":
    main()

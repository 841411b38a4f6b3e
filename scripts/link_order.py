#!/usr/bin/env python3
"""Writes the link order files of the app's libraries from callgrind profiles.

usage: link_order.py BUILD_DIR PROFILE... (run by scripts/update-link-order.sh)

For each library the host loads at start (bin/libApp.so, bin/libkestrin_shared.so)
it takes the functions the profiles saw run in it and names the input
sections that hold them, from the symbol tables of the library's own object
files (each function in a section of its own): a constructor run under one of
its aliases, a clone (.isra, .constprop, .part) and a cold part (in
.text.unlikely.<parent>) are all found by the name the compiler gave them.
Beside each function's code go the data only it has (its jump tables in
.rodata.<function>, its exception table in .gcc_except_table.<function>),
the constant data its code refers to (a .rodata.<name> section of its own),
and the compiled form of each QML document whose code the profiles saw run
(.rodata.<...>qmlData). The sections are written one a line, sorted, to the
library's order file, which the linker reads with --section-ordering-file.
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


def symbol_tables(objects):
    """({function symbol: its input sections}, {data symbol: its .rodata.* sections},
    every section name)."""
    functions, data, sections = {}, {}, set()
    for start in range(0, len(objects), 200):
        out = subprocess.run(["objdump", "-tw", *objects[start:start + 200]],
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            # 0000000000000000 l     F .text._ZN...\t0000000000000012 _ZN...
            if "\t" not in line:
                continue
            head, tail = line.split("\t", 1)
            fields = head.split()
            parts = tail.split()
            if len(fields) < 3 or len(parts) < 2:
                continue
            section, flags, name = fields[-1], fields[1:-1], parts[-1]
            if "F" in flags and section.startswith(".text."):
                functions.setdefault(name, set()).add(section)
            elif "O" in flags and section.startswith(".rodata."):
                data.setdefault(name, set()).add(section)
        out = subprocess.run(["objdump", "-hw", *objects[start:start + 200]],
                             capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            # Idx Name Size VMA LMA File-off Algn Flags
            fields = line.split()
            if len(fields) > 2 and fields[0].isdigit():
                sections.add(fields[1])
    return functions, data, sections


def data_referred_to(objects, code_sections, data):
    """The .rodata.* sections that relocations in code_sections refer to."""
    found = set()
    for start in range(0, len(objects), 50):
        proc = subprocess.Popen(["readelf", "-rW", *objects[start:start + 50]],
                                stdout=subprocess.PIPE, text=True, errors="replace")
        wanted = False
        for line in proc.stdout:
            if line.startswith("Relocation section '"):
                wanted = line.split("'")[1][len(".rela"):] in code_sections
                continue
            if not wanted:
                continue
            # offset info type value  symbol + addend
            fields = line.split()
            if len(fields) < 5 or not fields[0][:1].isalnum():
                continue
            symbol = fields[4]
            if symbol.startswith(".rodata.") and not symbol.startswith(".rodata.str") \
                    and not symbol.startswith(".rodata.cst"):
                found.add(symbol)
            else:
                found |= data.get(symbol, set())
        proc.wait()
    return found


def compiled_documents(names):
    """The namespaces (<length><name>) of the QML documents whose code ran."""
    found = set()
    for name in names:
        at = name.find("QmlCacheGeneratedCode")
        if at < 0:
            continue
        rest = name[at + len("QmlCacheGeneratedCode"):]
        digits = len(rest) - len(rest.lstrip("0123456789"))
        if digits:
            length = int(rest[:digits])
            found.add(rest[:digits + length])
    return found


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
        objects.sort()
        table, data, all_sections = symbol_tables(objects)
        code = set()
        for name in names:
            code |= table.get(name, set())
        sections = set(code)
        for section in code:
            function = section.split(".", 3)[-1] if section.startswith((".text.unlikely.", ".text.startup.",
                                                                          ".text.hot.")) else section[len(".text."):]
            for companion in (".rodata." + function, ".gcc_except_table." + function):
                if companion in all_sections:
                    sections.add(companion)
        sections |= data_referred_to(objects, code, data)
        for document in compiled_documents(names):
            sections |= data.get(f"_ZN21QmlCacheGeneratedCode{document}7qmlDataE", set())
        with open(os.path.join(source, order_file), "w") as out:
            out.writelines(s + "\n" for s in sorted(sections))
        placed = sum(1 for n in names if n in table)
        print(f"{order_file}: {len(sections)} sections for {placed} of the {len(names)} functions run in {library}")


if __name__ == "__main__":
    main()

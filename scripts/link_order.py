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
and the compiled form of each QML document whose code the profiles saw run,
of the documents our C++ loads by address, and of the documents these name
(.rodata.<...>qmlData: loading a document loads every document whose type
it uses, shown or not). After them come the library's other named constant
data (metaobject tables and strings, type names, lookup tables): start-up
reads these for most classes, each a few bytes (registering every QML type
reads its metaobject), and grouped they leave the compiled QML documents that
start-up does not load in one stretch nobody touches. The sections are
written one a line to the library's order file, which the linker reads with
--section-ordering-file.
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


def documents_used(seeds, source, documents):
    """The documents (<length><name> of their namespace) that loading the seeds
    loads: those whose type name appears in a loaded document's source."""
    files = {}
    for folder in ("app", "kestrin_shared"):
        for root, _dirs, names in os.walk(os.path.join(source, folder)):
            for name in names:
                if name.endswith(".qml"):
                    files.setdefault(name[:-4], []).append(os.path.join(root, name))
    # namespace -> type name: "_0x5f_Kestrin_Shared_src_widgets_KestrinChip_qml" is KestrinChip
    type_of = {}
    for document in documents:
        for type_name in files:
            if document.endswith("_" + type_name + "_qml"):
                type_of[document] = type_name
    by_type = {}
    for document, type_name in type_of.items():
        by_type.setdefault(type_name, set()).add(document)
    # Documents the C++ loads itself ("qrc:/Kestrin/Shared/src/widgets/KestrinSnackBarView.qml").
    named = set()
    for folder in ("app", "kestrin_shared", "host"):
        for root, _dirs, names in os.walk(os.path.join(source, folder)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(root, name), errors="replace") as f:
                        named |= set(re.findall(r"/(\w+)\.qml\b", f.read()))
    seeds = set(seeds) | {d for d, t in type_of.items() if t in named}
    loaded, pending = set(), [d for d in seeds if d in type_of]
    while pending:
        document = pending.pop()
        if document in loaded:
            continue
        loaded.add(document)
        for path in files[type_of[document]]:
            with open(path, errors="replace") as f:
                words = set(re.findall(r"\b[A-Z]\w*\b", f.read()))
            for word in words & by_type.keys():
                pending += by_type[word]
    return loaded | set(seeds)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, profiles = sys.argv[1], sys.argv[2:]
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    seen = executed_functions(profiles)
    libraries = []
    units = {}  # every library's compiled documents: a document uses other libraries' types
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
        for name, found in data.items():
            if name.startswith("_ZN21QmlCacheGeneratedCode") and name.endswith("7qmlDataE"):
                units[name[len("_ZN21QmlCacheGeneratedCode"):-len("7qmlDataE")]] = found
        libraries.append((library, order_file, names, objects, table, data, all_sections))

    documents = documents_used(compiled_documents(set().union(*seen.values())), source, units)
    for library, order_file, names, objects, table, data, all_sections in libraries:
        code = set()
        for name in names:
            code |= table.get(name, set())
        sections = set(code)
        for section in code:
            prefixed = section.startswith((".text.unlikely.", ".text.startup.", ".text.hot."))
            function = section.split(".", 3)[-1] if prefixed else section[len(".text."):]
            for companion in (".rodata." + function, ".gcc_except_table." + function):
                if companion in all_sections:
                    sections.add(companion)
        sections |= data_referred_to(objects, code, data)
        ours = set().union(*data.values())
        for document in documents:
            sections |= units.get(document, set()) & ours
        constants = set()
        for name, found in data.items():
            if not name.endswith("7qmlDataE") and "qt_resource_" not in name:
                constants |= found
        constants -= sections
        with open(os.path.join(source, order_file), "w") as out:
            out.writelines(s + "\n" for s in sorted(sections))
            out.writelines(s + "\n" for s in sorted(constants))
        placed = sum(1 for n in names if n in table)
        print(f"{order_file}: {len(sections)} sections for {placed} of the {len(names)} functions run "
              f"in {library}, {len(constants)} more of constant data")


if __name__ == "__main__":
    main()

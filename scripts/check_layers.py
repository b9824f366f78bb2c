#!/usr/bin/env python3
"""Checks that no code folder includes or links a folder above it.

Each top-level folder's README.md says what the folder may depend on, in a
sentence that starts with "May depend on". The folder names named there
(plain words, in any order) are the folders it may include and link; "any
folder" marks a folder that is no library (tests, benchmarks, fuzz targets).
The rules must form an order (no two folders may depend on each other, even
through others). Then every #include "folder/..." of every C++ file and
every qx_<folder> library a folder's CMakeLists.txt links must be allowed.

Usage: check_layers.py [source root]. Exit status 0 when all holds, else 1
with one line per breach.
"""
import os
import re
import sys

CODE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([A-Za-z0-9_]+)/[^">]+[">]', re.M)
LINK_CALL = re.compile(r'\b(?:target_link_libraries|qx_core_library)\s*\(([^)]*)\)', re.S)
LIBRARY = re.compile(r'\bqx_([a-z]+)\b')
# The core libraries qx_core stands for.
CORE_GROUP = "qx_core"


def skipped_dir(name):
    return name.startswith(".") or name.startswith("build")


def code_files(folder):
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames[:] = sorted(d for d in dirnames if not skipped_dir(d))
        for f in sorted(filenames):
            if f.endswith(CODE_SUFFIXES):
                yield os.path.join(dirpath, f)


def dependency_text(readme_text):
    """The sentence that starts with "May depend on", or None."""
    m = re.search(r'May depend on\b(.*?)(?:\.(?:\s|\Z)|\n\s*\n|\Z)', readme_text, re.S)
    return m.group(1) if m else None


def read_rules(root):
    """{folder: set of allowed folders or None for any}, and errors."""
    folders = sorted(d for d in os.listdir(root)
                     if os.path.isdir(os.path.join(root, d)) and not skipped_dir(d))
    code = [d for d in folders if next(code_files(os.path.join(root, d)), None)]
    rules, errors, texts = {}, [], {}
    for d in code:
        readme = os.path.join(root, d, "README.md")
        text = None
        if os.path.isfile(readme):
            with open(readme, encoding="utf-8") as f:
                text = dependency_text(f.read())
        if text is None:
            errors.append(f'{d}/README.md: no "May depend on" line')
            continue
        texts[d] = text
    for d, text in texts.items():
        if re.search(r'\bany\s+folder\b', text):
            rules[d] = None
            continue
        words = set(re.findall(r'[A-Za-z0-9_]+', text))
        rules[d] = {w for w in words if w in texts and w != d}
    return rules, errors


def find_cycle(rules):
    """A list of folders that depend on each other in a circle, or None."""
    state = {}

    def visit(d, path):
        state[d] = 1
        for n in sorted(rules.get(d) or ()):
            if rules.get(n) is None:
                continue
            if state.get(n) == 1:
                return path[path.index(n):] + [n]
            if n not in state:
                found = visit(n, path + [n])
                if found:
                    return found
        state[d] = 2
        return None

    for d in sorted(rules):
        if rules[d] is not None and d not in state:
            found = visit(d, [d])
            if found:
                return found
    return None


def layer_order(rules):
    """The library folders from the lowest up (ties by name)."""
    order, placed = [], set()
    libs = {d: r for d, r in rules.items() if r is not None}
    while len(placed) < len(libs):
        ready = sorted(d for d, r in libs.items() if d not in placed and r <= placed)
        if not ready:
            break
        order += ready
        placed |= set(ready)
    return order


def core_folders(root, rules):
    """The folders whose libraries qx_core groups (from its definition)."""
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.isfile(path):
        return set()
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for m in LINK_CALL.finditer(text):
        args = m.group(1).split()
        if args and args[0] == CORE_GROUP:
            return {n for n in LIBRARY.findall(" ".join(args[1:])) if n in rules}
    return set()


def check(root):
    rules, errors = read_rules(root)
    if errors:
        return errors
    cycle = find_cycle(rules)
    if cycle:
        return ["the README rules go round: " + " -> ".join(cycle)]
    core = core_folders(root, rules)
    for d in sorted(rules):
        allowed = rules[d]
        if allowed is None:
            continue
        for path in code_files(os.path.join(root, d)):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            rel = os.path.relpath(path, root)
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if target != d and target in rules and target not in allowed:
                    line = text.count("\n", 0, m.start()) + 1
                    errors.append(f"{rel}:{line}: includes {target}/, which {d}/ may not depend on")
        cmake = os.path.join(root, d, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
        for m in LINK_CALL.finditer(text):
            args = m.group(1).split()
            for lib in LIBRARY.findall(" ".join(args[1:])):
                needed = core if "qx_" + lib == CORE_GROUP else {lib}
                bad = sorted(n for n in needed if n != d and n in rules and n not in allowed)
                if bad:
                    line = text.count("\n", 0, m.start()) + 1
                    errors.append(f"{d}/CMakeLists.txt:{line}: links qx_{lib} ({', '.join(bad)}), "
                                  f"which {d}/ may not depend on")
    return errors


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    errors = check(root)
    for e in errors:
        print(e)
    if errors:
        return 1
    rules, _ = read_rules(root)
    print("layers, lowest first: " + " < ".join(layer_order(rules)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

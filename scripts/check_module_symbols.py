#!/usr/bin/env python3
"""Checks that a module loaded at run time finds every symbol it needs.

Usage: check_module_symbols.py PROGRAM MODULE. Each undefined, non-weak
dynamic symbol of MODULE must be defined by PROGRAM (among its exported
symbols) or by a library MODULE or PROGRAM loads (as ldd lists them).
Exit status 0 when all are found, else 1 with the missing names.
"""
import re
import subprocess
import sys


def dynamic_symbols(path, undefined):
    flag = "--undefined-only" if undefined else "--defined-only"
    out = subprocess.run(["nm", "-D", flag, path], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if not parts:
            continue
        kind, name = parts[-2], parts[-1]
        if undefined and kind in ("w", "v"):
            continue
        names.add(name.split("@")[0])
    return names


def libraries(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    return [m.group(1) for m in re.finditer(r"=>\s+(/\S+)", out)]


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    program, module = argv[1], argv[2]
    defined = dynamic_symbols(program, False)
    for lib in set(libraries(module)) | set(libraries(program)):
        defined |= dynamic_symbols(lib, False)
    missing = sorted(dynamic_symbols(module, True) - defined)
    for name in missing:
        print(f"{module}: {name} is defined by neither {program} nor its libraries")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Fails on an include that points up or sideways between the folders.

The README's layout section has a table of the folders, bottom-up, each with
the folders it may include. Every `#include "folder/..."` in a folder's sources
must name the folder itself or one that its row allows.
usage: include_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

ROW = re.compile(r"^\|\s*`([a-z]+)/`\s*\|([^|]*)\|")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')
SOURCES = {".h", ".cpp", ".c", ".S"}


def layers(readme):
    """{folder: set of folders it may include}, from the layout table."""
    section = readme.split("\n## Layout\n", 1)[1]
    table = section.split("| folder | may include |", 1)[1].split("\n\n", 1)[0]
    allowed = {}
    for line in table.splitlines():
        if match := ROW.match(line):
            allowed[match[1]] = set(re.findall(r"`([a-z]+)/`", match[2]))
    return allowed


def faults(root, allowed):
    for folder, may in allowed.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match[1] in allowed and match[1] != folder and match[1] not in may:
                    yield f"{path.relative_to(root)}:{number}: {folder}/ includes {match[1]}/, which it may not"


def main():
    root = pathlib.Path(sys.argv[1])
    allowed = layers((root / "README.md").read_text(encoding="utf-8"))
    if not allowed:
        sys.exit("README.md: no layout table found")
    found = list(faults(root, allowed))
    print("\n".join(found) or f"every include of {len(allowed)} folders points down")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()

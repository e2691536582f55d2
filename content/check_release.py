#!/usr/bin/env python3
"""Check a built launcher for the facts every launcher a site ships must have.

Usage:
  check_release.py LAUNCHER TUTORIAL_IMAGE SUBMISSION_NOTICE TUTORIAL_NOTES

The last three are the files the build embedded (its assets/staged/ folder).
The facts:
  - a PE32 program for i386 with the Windows GUI subsystem;
  - imports from Windows' own DLLs only, so it runs on a bare system;
  - no manifest and no version resource: Windows runs it as the plain legacy
    program it is, and nothing in it names a version a vendor could mistake
    for another build's;
  - the program icon, the icon group DEFAULT_ICON;
  - the three blocks in the .lesson section, in order, each with marker 1,
    the length of its file and that file's bytes.

Prints nothing and exits 0 when every fact holds. Otherwise prints one line
per failed fact, "LAUNCHER: problem", to stderr and exits 1. Exit 2 means the
command line itself is wrong.
"""
import struct
import sys

import check_asset  # beside this file: the header checks the lesson gets too

# Compared without regard to case: the linker writes "KERNEL32.dll" and
# "ole32.dll" as the import libraries spell them.
WINDOWS_DLLS = frozenset(name.lower() for name in (
    "kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "msvcrt.dll", "advapi32.dll", "comctl32.dll",
    "comdlg32.dll", "shlwapi.dll", "ws2_32.dll", "wininet.dll", "urlmon.dll",
    "winmm.dll", "imm32.dll", "version.dll", "ntdll.dll",
))

IMPORT_DIRECTORY = 1
RESOURCE_DIRECTORY = 2
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
ICON_GROUP = "DEFAULT_ICON"

LESSON_SECTION = ".lesson"
# content/embedded_blocks.S starts each block on a page of its own.
BLOCK_ALIGNMENT = 0x1000
BLOCKS = ("tutorial image", "submission notice", "tutorial notes")

HIGH_BIT = 0x80000000


class Unreadable(Exception):
    """A structure a fact is about lies outside the file."""


class PeImage:
    """The section table and data directories of a PE32 file whose headers
    check_asset.image_problem has passed."""

    def __init__(self, data):
        self.data = data
        coff = self.unpack("<I", 0x3C)[0] + 4
        section_count, optional_size = self.unpack("<H12xH", coff + 2)
        optional = coff + 20
        # PE32: the directory count at 92, the directories from 96.
        room = max(0, (optional_size - 96) // 8)
        directory_count = min(self.unpack("<I", optional + 92)[0], room) if room else 0
        self.directories = [self.unpack("<II", optional + 96 + 8 * i) for i in range(directory_count)]
        table = optional + optional_size
        self.sections = []
        for i in range(section_count):
            name, address, raw_size, raw_pointer = self.unpack("<8s4xIII", table + 40 * i)
            name = name.rstrip(b"\0").decode("latin-1")
            if raw_pointer + raw_size > len(data):
                raise Unreadable(f"section {name} ends at 0x{raw_pointer + raw_size:X}, "
                                 f"past the end of the {len(data)}-byte file")
            self.sections.append((name, address, raw_pointer, raw_size))

    def unpack(self, layout, offset):
        size = struct.calcsize(layout)
        if offset + size > len(self.data):
            raise Unreadable(f"{size} bytes at offset 0x{offset:X} lie past the end of the file")
        return struct.unpack_from(layout, self.data, offset)

    def offset_of(self, rva):
        for _, address, raw_pointer, raw_size in self.sections:
            if 0 <= rva - address < raw_size:
                return raw_pointer + rva - address
        raise Unreadable(f"address 0x{rva:X} lies in no section's data")

    def directory(self, index):
        """File offset of data directory `index`, or None when it is empty."""
        rva = self.directories[index][0] if index < len(self.directories) else 0
        return None if rva == 0 else self.offset_of(rva)

    def section(self, wanted):
        """(file offset, size) of the section's data in the file, or None."""
        for name, _, raw_pointer, raw_size in self.sections:
            if name == wanted:
                return raw_pointer, raw_size
        return None

    def c_string(self, offset):
        end = self.data.find(b"\0", offset)
        if end < 0:
            raise Unreadable(f"the name at offset 0x{offset:X} runs to the end of the file")
        return self.data[offset:end].decode("latin-1")


def imported_dlls(image):
    start = image.directory(IMPORT_DIRECTORY)
    if start is None:
        return []
    names = []
    # Import descriptors of 20 bytes each, up to one whose name and thunk are 0.
    offset = start
    while True:
        name_rva, first_thunk = image.unpack("<12xII", offset)
        if name_rva == 0 and first_thunk == 0:
            return names
        names.append(image.c_string(image.offset_of(name_rva)))
        offset += 20


def import_problems(image):
    foreign = [name for name in imported_dlls(image) if name.lower() not in WINDOWS_DLLS]
    if foreign:
        yield "imports from DLLs that are not Windows' own: " + ", ".join(foreign)


def resource_types(image):
    """{type: [names and ids of its resources]}; a type or name is an int
    (an id) or a str (a name)."""
    root = image.directory(RESOURCE_DIRECTORY)
    if root is None:
        return {}

    def entries(directory):
        named, ids = image.unpack("<12xHH", directory)
        for i in range(named + ids):
            yield image.unpack("<II", directory + 16 + 8 * i)

    def key(value):
        if not value & HIGH_BIT:
            return value
        where = root + (value & ~HIGH_BIT)
        length, = image.unpack("<H", where)
        return image.data[where + 2:where + 2 + 2 * length].decode("utf-16-le", "replace")

    types = {}
    for type_key, target in entries(root):
        names = []
        if target & HIGH_BIT:
            names = [key(name) for name, _ in entries(root + (target & ~HIGH_BIT))]
        types[key(type_key)] = names
    return types


def resource_problems(image):
    types = resource_types(image)
    if RT_MANIFEST in types:
        yield f"has a manifest resource (type {RT_MANIFEST}); a shipped launcher has none"
    if RT_VERSION in types:
        yield f"has a version resource (type {RT_VERSION}); a shipped launcher has none"
    groups = types.get(RT_GROUP_ICON, [])
    if ICON_GROUP not in groups:
        found = ", ".join(map(str, groups)) or "none"
        yield f"has no icon group named {ICON_GROUP} (icon groups found: {found})"


def block_problems(image, assets):
    """`assets`: (label, path, bytes) of each block's file, in BLOCKS order."""
    section = image.section(LESSON_SECTION)
    if section is None:
        yield f"has no {LESSON_SECTION} section, where the three blocks belong"
        return
    start, size = section
    end = start + size
    offset = start
    for label, path, expected in assets:
        if offset + 8 > end:
            yield f"the {label} block is missing: {LESSON_SECTION} ends before it"
            return
        marker, length = image.unpack("<II", offset)
        data = offset + 8
        if marker != 1:
            yield f"the {label} block's marker is {marker}, expected 1"
        if data + length > end:
            yield f"the {label} block's length {length} runs past the end of {LESSON_SECTION}"
            return
        if length != len(expected):
            yield f"the {label} block is {length} bytes, its file {path} is {len(expected)}"
        elif image.data[data:data + length] != expected:
            first = next(i for i in range(length) if image.data[data + i] != expected[i])
            yield f"the {label} block differs from its file {path} at byte {first}"
        offset = start + (data + length - start + BLOCK_ALIGNMENT - 1) // BLOCK_ALIGNMENT * BLOCK_ALIGNMENT


def release_problems(data, assets):
    """Every problem of the launcher `data` (bytes), as a list of texts;
    `assets` as for block_problems."""
    problem = check_asset.image_problem(data, "i386")
    if problem is not None:
        return [problem]
    try:
        image = PeImage(data)
    except Unreadable as e:
        return [f"the section table cannot be read: {e}"]
    facts = (
        ("the imports", lambda: import_problems(image)),
        ("the resources", lambda: resource_problems(image)),
        ("the blocks", lambda: block_problems(image, assets)),
    )
    problems = []
    for fact, check in facts:
        try:
            problems.extend(check())
        except Unreadable as e:
            problems.append(f"{fact} cannot be read: {e}")
    return problems


USAGE = "usage: check_release.py LAUNCHER TUTORIAL_IMAGE SUBMISSION_NOTICE TUTORIAL_NOTES"


def main(argv):
    if len(argv) != 2 + len(BLOCKS):
        print(USAGE, file=sys.stderr)
        return 2
    launcher, *asset_paths = argv[1:]
    contents = {}
    for path in (launcher, *asset_paths):
        data, problem = check_asset.read_file(path)
        if problem is not None:
            print(f"{path}: {problem}", file=sys.stderr)
            return 1
        contents[path] = data
    assets = [(label, path, contents[path]) for label, path in zip(BLOCKS, asset_paths)]
    problems = release_problems(contents[launcher], assets)
    for problem in problems:
        print(f"{launcher}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
